#include "core/formats/food_store.h"
#include "core/text/error.h"

#include <algorithm>

#include "core/formats/component_stream.h"
#include "core/formats/food_store_items.h"
#include "core/formats/imagelist_stream.h"
#include "core/text/text.h"

namespace kivak {

namespace {

using store_items::kRecordFixedSize;
using store_items::kSubTextFixedSize;
using store_items::Record;

// The image lists the list views draw with, as the window's layout names them.
constexpr std::string_view kFoodListSmallImages = "FoodList.ImageList3";
constexpr std::string_view kFoodListStateImages = "FoodList.ImageList1";
constexpr std::string_view kPaletteLargeImages = "FoodList.ImageList2";

// An image list's size when the layout leaves it at its default.
constexpr int32_t kDefaultImageSize = 16;

template <class Item> std::string_view storedCaption(const Item& item) {
    return Record<Item>::caption(item);
}
template <class Item, class Visit> void forEachStoredText(const Item& item, Visit&& visit) {
    const auto named = Record<Item>::namedTexts(item);
    for (size_t i = 0; i < Record<Item>::heldTexts(item); ++i)
        visit(std::string_view(*named[i]));
    for (const std::string& text : item.stored->moreTexts)
        visit(std::string_view(text));
}

template <class Item> size_t itemSize(const Item& item, size_t& textCount) {
    size_t size = kRecordFixedSize + cutToShortString(storedCaption(item)).size();
    forEachStoredText(item, [&](std::string_view text) {
        size += kSubTextFixedSize + cutToShortString(text).size();
        ++textCount;
    });
    return size;
}

// `forEach(visit)` visits each item in the order they are stored; the writer walks it twice.
template <class Item, class ForEach> size_t itemBlockSize(const ForEach& forEach, size_t& textCount, size_t& count) {
    size_t size = 8;
    textCount = 0;
    count = 0;
    forEach([&](const Item& item) {
        size += itemSize(item, textCount);
        ++count;
    });
    return size;
}

template <class Item> auto eachOf(const std::vector<Item>& items) {
    return [&items](const auto& visit) {
        for (const Item& item : items)
            visit(item);
    };
}

template <class Item> size_t itemBlockSize(const std::vector<Item>& items) {
    size_t textCount = 0, count = 0;
    return itemBlockSize<Item>(eachOf(items), textCount, count);
}

template <class Item, class ForEach> void appendItemBlock(std::string& out, const ForEach& forEach) {
    size_t textCount = 0, count = 0;
    const size_t size = itemBlockSize<Item>(forEach, textCount, count);
    enforce(size <= INT32_MAX && count <= INT32_MAX, ErrorCode::StreamWrite);
    // The room reserved for the store is kept for what follows: a walk's block was not counted in it, and a
    // buffer of a quarter of a gigabyte grown as it fills holds its old and its new bytes at once.
    if (out.capacity() - out.size() < size) out.reserve(out.capacity() + size);
    auto shortString = [&out](std::string_view s) {
        s = cutToShortString(s);
        out.push_back(static_cast<char>(s.size()));
        out.append(s);
    };
    appendLittleEndian(out, static_cast<int32_t>(size));
    appendLittleEndian(out, static_cast<int32_t>(count));
    forEach([&](const Item& item) {
        int32_t texts = 0;
        forEachStoredText(item, [&texts](std::string_view) { ++texts; });
        appendLittleEndian(out, Record<Item>::image(item));
        appendLittleEndian(out, Record<Item>::state(item));
        appendLittleEndian(out, item.stored->overlay);
        appendLittleEndian(out, texts);
        appendLittleEndian(out, item.stored->data);
        shortString(storedCaption(item));
        forEachStoredText(item, shortString);
    });
    out.append(2 * textCount, '\xFF');
}

// About the length of an image-list stream: the images plus up to two rows of spare cells. Only a hint for
// reserving, so an odd size is counted as an icon size rather than trusted.
size_t imageListStreamEstimate(const ImageList& list) {
    if (list.images.empty()) return 0;
    auto side = [](int32_t size) { return static_cast<size_t>(std::clamp(size, 0, 256)); };
    size_t cell = side(list.width) * side(list.height);
    return 256 + (list.images.size() + 8) * (cell * 4 + cell / 8 + 4 * side(list.height));
}

void writeImageList(ComponentWriter& w, std::string_view name, const ImageList& list, bool sizeIsStored) {
    w.beginComponent("TImageList", name);
    if (sizeIsStored || list.height != kDefaultImageSize) w.integer("Height", list.height);
    if (sizeIsStored || list.width != kDefaultImageSize) w.integer("Width", list.width);
    if (list.designLeft != 0) w.integer("Left", list.designLeft);
    if (list.designTop != 0) w.integer("Top", list.designTop);
    if (!list.images.empty()) {
        size_t begun = w.beginBinary("Bitmap");
        appendImageListStream(w.bytes(), list);
        w.endBinary(begun);
    }
    w.endComponent();
}

void writeBounds(ComponentWriter& w, const ListGeometry& view) {
    w.integer("Left", view.left);
    w.integer("Top", view.top);
    w.integer("Width", view.width);
    w.integer("Height", view.height);
}

void writeColumns(ComponentWriter& w, const std::vector<ListColumn>& columns) {
    w.beginCollection("Columns");
    for (const ListColumn& column : columns) {
        w.beginItem();
        if (!column.caption.empty()) w.text("Caption", column.caption);
        if (column.width != 50) w.integer("Width", column.width);
        w.endItem();
    }
    w.endCollection();
}

template <class Item, class ForEach> void writeItems(ComponentWriter& w, const ForEach& forEach) {
    bool any = false;
    forEach([&any](const Item&) { any = true; });
    if (!any) return;
    size_t begun = w.beginBinary("Items.Data");
    appendItemBlock<Item>(w.bytes(), forEach);
    w.endBinary(begun);
}

template <class ForEach> void writeFoodList(ComponentWriter& w, const ListGeometry& view, const ForEach& foods) {
    w.beginComponent("TListView", "ListView1");
    writeBounds(w, view);
    w.identifier("Align", "alLeft");
    writeColumns(w, view.columns);
    w.boolean("HideSelection", false);
    w.boolean("IconOptions.AutoArrange", true);
    writeItems<Food>(w, foods);
    w.boolean("MultiSelect", true);
    w.boolean("RowSelect", true);
    w.identifier("SmallImages", kFoodListSmallImages);
    w.identifier("SortType", "stData");
    w.identifier("StateImages", kFoodListStateImages);
    w.integer("TabOrder", 0);
    w.identifier("ViewStyle", "vsReport");
    w.endComponent();
}

void writePalette(ComponentWriter& w, const ListGeometry& view, const std::vector<PaletteIcon>& palette) {
    w.beginComponent("TListView", "ListView2");
    writeBounds(w, view);
    w.identifier("Align", "alClient");
    writeColumns(w, view.columns);
    w.boolean("ColumnClick", false);
    w.identifier("DragMode", "dmAutomatic");
    w.boolean("HideSelection", false);
    w.boolean("IconOptions.AutoArrange", true);
    writeItems<PaletteIcon>(w, eachOf(palette));
    w.identifier("LargeImages", kPaletteLargeImages);
    w.boolean("MultiSelect", true);
    w.integer("TabOrder", 1);
    w.endComponent();
}

// `letGo`, when given, is the same contents, each part of which is emptied once it is written; `partLetGo` then
// runs after each.
// `foods`, when given, walks the foods instead of contents.foods.
std::string writeStore(const FridgeContents& contents, FridgeContents* letGo,
                       const std::function<void()>& partLetGo = {}, const FoodWalk* foods = nullptr) {
    ComponentWriter w;
    // One buffer for the whole store: the large values are written into it in place.
    w.bytes().reserve(4096 + (foods ? 0 : itemBlockSize(contents.foods)) + itemBlockSize(contents.palette) +
                      imageListStreamEstimate(contents.icons32) + imageListStreamEstimate(contents.icons16));
    auto letGoOf = [&partLetGo](auto& part) {
        std::remove_reference_t<decltype(part)>().swap(part);
        if (partLetGo) partLetGo();
    };
    writeImageList(w, "ImageList2", contents.icons32, true);
    if (letGo) letGoOf(letGo->icons32.images);
    writeImageList(w, "ImageList3", contents.icons16, false);
    if (letGo) letGoOf(letGo->icons16.images);
    if (foods)
        writeFoodList(w, contents.layout.foods,
                      [foods](const auto& visit) { (*foods)([&visit](Food&& food) { visit(food); }); });
    else
        writeFoodList(w, contents.layout.foods, eachOf(contents.foods));
    if (letGo) letGoOf(letGo->foods);
    writePalette(w, contents.layout.palette, contents.palette);
    if (letGo) letGoOf(letGo->palette);
    return std::move(w.bytes());
}

} // namespace

size_t storedSize(const Food& food) {
    size_t textCount = 0;
    return itemSize(food, textCount);
}

size_t storedSize(const PaletteIcon& icon) {
    size_t textCount = 0;
    return itemSize(icon, textCount);
}

std::string writeFoodStore(const FridgeContents& contents) {
    return writeStore(contents, nullptr);
}

std::string writeFoodStore(FridgeContents&& contents, const std::function<void()>& partLetGo) {
    return writeStore(contents, &contents, partLetGo);
}

std::string writeFoodStore(FridgeContents&& contents, const FoodWalk& foods, const std::function<void()>& partLetGo) {
    return writeStore(contents, &contents, partLetGo, &foods);
}

} // namespace kivak
