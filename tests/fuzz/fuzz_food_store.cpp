// The food store reader on arbitrary bytes: it may refuse them with the program's error, never crash, and
// whatever it accepts must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/formats/food_store.h"
#include "core/text/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivak;
    FridgeContents state = FridgeContents::fromLayout();
    try {
        readFoodStore({reinterpret_cast<const char*>(data), size}, state);
    } catch (const Error&) {
        return 0;
    }
    FridgeContents again = FridgeContents::fromLayout();
    // A design position of 0 is not stored, so reading it back keeps whatever the list had before.
    for (auto [read, reread] : {std::pair{&state.icons32, &again.icons32}, {&state.icons16, &again.icons16}}) {
        if (read->designLeft == 0) reread->designLeft = 0;
        if (read->designTop == 0) reread->designTop = 0;
    }
    readFoodStore(writeFoodStore(state), again);
    if (!(again == state)) std::abort();
    return 0;
}
