#pragma once
// The fridge's contents as many foods make them, for the benchmarks of the window and of saving as you go: names
// as a user types them, dates around a fixed today, some icons.
#include <random>

#include "core/model/foods.h"
#include "core/model/model.h"
#include "core/text/dates.h"
#include "core/text/text.h"

namespace kivak {

// At noon on 15 June 2025, year first, as a Japanese desktop writes dates.
inline const DateContext kSampleDates{DateFormat("yyyy/mm/dd"), std::nullopt,
                                      [] { return encodeDate(2025, 6, 15) + 0.5; }};

inline FridgeContents sampleState(size_t count, int icons) {
    static const char* const stems[] = {"りんご", "リンゴ", "ﾘﾝｺﾞ", "牛乳", "卵", "Egg", "豆腐", "納豆", "ﾁｰｽﾞ"};
    std::mt19937 random(7);
    FridgeContents state = FridgeContents::fromLayout();
    for (int i = 0; i < icons; ++i) {
        state.icons32.images.push_back({32, 32, std::vector<uint32_t>(32 * 32, 0xFF000000u | uint32_t(i * 0x050301))});
        state.icons16.images.push_back({16, 16, std::vector<uint32_t>(16 * 16, 0xFF000000u | uint32_t(i * 0x050301))});
        state.palette.push_back({"icon" + std::to_string(i), i, -1, {}});
    }
    const DateValue today = encodeDate(2025, 6, 15);
    auto& foods = state.foods;
    foods.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const DateValue bestBefore = i % 5 == 0 ? -1.0 : today - 30 + double(random() % 90);
        foods::addFood(foods, icons ? int(random() % unsigned(icons + 1)) - 1 : -1,
                       {text::toCp932(stems[random() % std::size(stems)]) + std::to_string(random() % 1000),
                        today - double(random() % 60), bestBefore, "memo"},
                       kSampleDates);
    }
    return state;
}

} // namespace kivak
