#include "store_size.h"

#include <algorithm>
#include <utility>

#include "core/formats/food_store.h"
#include "core/formats/food_store_items.h"
#include "core/formats/imagelist_stream.h"

namespace kivak::command {

uint64_t leastStoreSize(const FridgeContents& contents) {
    // What the store takes besides its items: its components, the layout and the image lists' headers, as the
    // writer writes them for no items at all. A list with pictures is counted whole below, its header again.
    FridgeContents frame;
    frame.layout = contents.layout;
    frame.sortColumn = contents.sortColumn;
    for (auto [from, to] :
         {std::pair{&contents.icons32, &frame.icons32}, std::pair{&contents.icons16, &frame.icons16}}) {
        to->width = from->width;
        to->height = from->height;
        to->designLeft = from->designLeft;
        to->designTop = from->designTop;
    }
    uint64_t size = writeFoodStore(frame).size();
    for (const Food& food : contents.foods)
        size += storedSize(food);
    for (const PaletteIcon& icon : contents.palette)
        size += storedSize(icon);
    for (const ImageList* list : {&contents.icons32, &contents.icons16}) {
        if (list->images.empty()) continue;
        const uint64_t header = imageListStreamSize(list->width, list->height, 0);
        size += std::max(imageListStreamSize(list->width, list->height, list->images.size()), header) - header;
    }
    return size;
}

} // namespace kivak::command
