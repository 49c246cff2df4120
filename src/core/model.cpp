#include "core/model.h"

#include "core/text.h"

namespace kivak {

FoodListState FoodListState::fromLayout() {
    FoodListState s;
    s.imageList2.width = s.imageList2.height = 32;
    s.imageList2.designLeft = 456;
    s.imageList2.designTop = 224;
    s.imageList3.width = s.imageList3.height = 16;
    s.imageList3.designLeft = 184;
    s.imageList3.designTop = 200;
    s.listView1 = {"ListView1", 0, 40, 353, 238, {}, {}};
    for (auto [caption, width] : {std::pair{"食品名", 100}, {"購入日", 75}, {"賞味期限", 75}, {"ﾒﾓ", 100}})
        s.listView1.columns.push_back({text::toCp932(caption), width});
    s.listView2 = {"ListView2", 356, 40, 222, 238, {}, {}};
    return s;
}

} // namespace kivak
