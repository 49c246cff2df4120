#include "core/model/model.h"

namespace kivak {

FridgeContents FridgeContents::fromLayout() {
    FridgeContents s;
    s.icons32.width = s.icons32.height = 32;
    s.icons32.designLeft = 456;
    s.icons32.designTop = 224;
    s.icons16.width = s.icons16.height = 16;
    s.icons16.designLeft = 184;
    s.icons16.designTop = 200;
    // The captions in code page 932 as written: converting them would open the converter before the fridge's
    // first paint, which needs none.
    s.layout.foods = {0,
                      40,
                      353,
                      238,
                      {{"\x90\x48\x95\x69\x96\xBC", 100},        // 食品名
                       {"\x8D\x77\x93\xFC\x93\xFA", 75},         // 購入日
                       {"\x8F\xDC\x96\xA1\x8A\xFA\x8C\xC0", 75}, // 賞味期限
                       {"\xD2\xD3", 100}}};                      // ﾒﾓ
    s.layout.palette = {356, 40, 222, 238, {}};
    return s;
}

} // namespace kivak
