// JSON import: any bytes are refused with a reason or give contents whose store the checks take or refuse
// with a reason of their own; nothing else is thrown and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "core/store/store_check_error.h"
#include "core/store/store_file.h"
#include "source.h"
#include "store_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kivak::command::Source source(bytes, "fuzz");
    kivak::FridgeContents contents;
    try {
        contents = kivak::command::importJson(source, 46000, std::nullopt);
    } catch (const std::runtime_error&) {
        return 0;
    }
    // Whatever was taken holds only what the store holds: a text's length fits its length byte.
    for (const kivak::Food& food : contents.foods)
        if (food.name.size() > 255 || food.memo.size() > 255 || food.textsHeld < 0 || food.textsHeld > 3) std::abort();
    try {
        kivak::FoodStoreFile::checkedBytes(std::move(contents));
    } catch (const kivak::StoreCheckError&) {
    }
    return 0;
}
