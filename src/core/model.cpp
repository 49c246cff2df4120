/*
 * Builds the starting contents from fixed layout values, with both icon lists given their sizes
 * but no images.
 */
#include "core/model.h"

#include "core/text.h"

namespace kivak {

FridgeContents FridgeContents::fromLayout() {
    FridgeContents s;
    s.icons32.width = s.icons32.height = 32;
    s.icons32.designLeft = 456;
    s.icons32.designTop = 224;
    s.icons16.width = s.icons16.height = 16;
    s.icons16.designLeft = 184;
    s.icons16.designTop = 200;
    s.layout.foods = {0, 40, 353, 238, {}};
    // The first entry must spell out std::pair: the list's element type is deduced from it, and
    // the bare braces convert to that.
    for (auto [caption, width] : {std::pair{"食品名", 100}, {"購入日", 75}, {"賞味期限", 75}, {"ﾒﾓ", 100}})
        s.layout.foods.columns.push_back({text::toCp932(caption), width});
    s.layout.palette = {356, 40, 222, 238, {}};
    return s;
}

} // namespace kivak
