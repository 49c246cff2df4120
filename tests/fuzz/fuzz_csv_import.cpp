// CSV import: any bytes give foods the entry dialog could have made, or faults naming their lines; never both,
// and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/model/foods.h"
#include "import_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (auto encoding : {kivak::command::Encoding::Detect, kivak::command::Encoding::Utf8}) {
        const auto imported = kivak::command::readCsvFoods(bytes, 46000, encoding);
        if (!imported.faults.empty() && !imported.foods.empty()) std::abort();
        if (imported.foods.size() > imported.rows) std::abort();
        for (const kivak::FoodFields& food : imported.foods) {
            if (food.name.empty() || food.name.size() > kivak::foods::kMaxTextBytes ||
                food.memo.size() > kivak::foods::kMaxTextBytes || food.purchase < 0)
                std::abort();
        }
        for (const std::string& fault : imported.faults)
            if (fault.rfind("line ", 0) != 0) std::abort();
    }
    return 0;
}
