// The food list's bulk operations on 100,000 entries: recompute every status (budget 100 ms), sort by name
// (200 ms, and no slower than the ICU collator's order did), delete 50,000 selected entries (100 ms). Beside
// them, the ICU collator that ordered names before Windows' own order, for comparison: one comparison of two
// names, and the sort by name with its keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <unicode/ucol.h>

#include "core/model/foods.h"
#include "core/model/permute.h"
#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "core/text/windows_collation.h"

using namespace kivak;

namespace {

constexpr size_t kEntries = 100000;

// Names as a user types them: kana, kanji, half-width katakana and Latin, with repeats.
// At noon on 15 June 2025, year first.
const DateContext kDates{DateFormat("yyyy/mm/dd"), std::nullopt, [] { return encodeDate(2025, 6, 15) + 0.5; }};

std::vector<Food> makeFoods() {
    static const char* const stems[] = {"りんご", "リンゴ", "ﾘﾝｺﾞ", "牛乳", "ぎゅうにゅう", "卵",        "Egg",
                                        "egg",    "豆腐",   "納豆", "ﾁｰｽﾞ", "Cheese",       "ヨーグルト"};
    std::vector<std::string> encoded;
    for (const char* stem : stems)
        encoded.push_back(text::toCp932(stem));
    std::mt19937 random(42);
    std::vector<Food> foods;
    foods.reserve(kEntries);
    const DateValue today = encodeDate(2025, 6, 15);
    for (size_t i = 0; i < kEntries; ++i) {
        const DateValue bestBefore = i % 5 == 0 ? -1.0 : today - 30 + static_cast<double>(random() % 90);
        foods::addFood(foods, -1,
                       {encoded[random() % encoded.size()] + std::to_string(random() % 1000),
                        today - static_cast<double>(random() % 60), bestBefore, "memo"},
                       kDates);
    }
    return foods;
}

const std::vector<Food>& sampleFoods() {
    static const std::vector<Food> foods = [] {
        text::setCollationLocale("ja_JP");
        return makeFoods();
    }();
    return foods;
}

void BM_RecomputeAll(benchmark::State& state) {
    std::vector<Food> foods = sampleFoods();
    for (auto _ : state) {
        foods::recomputeAll(foods, kDates);
        benchmark::DoNotOptimize(foods.data());
    }
}

// Each food's status today, as the start-up notices read them: beside the recompute's budget.
void BM_StatusesOnToday(benchmark::State& state) {
    const std::vector<Food>& foods = sampleFoods();
    const DateValue today = kDates.now();
    for (auto _ : state) {
        int notices = 0;
        for (const Food& food : foods)
            notices += foods::statusOn(food, today, kDates) > 0;
        benchmark::DoNotOptimize(notices);
    }
}

void BM_SortByName(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Food> foods = sampleFoods();
        state.ResumeTiming();
        foods::sortByColumn(foods, foods::NameColumn);
        benchmark::DoNotOptimize(foods.data());
    }
}

void BM_DeleteHalf(benchmark::State& state) {
    std::vector<size_t> selected;
    for (size_t i = 0; i < kEntries; i += 2)
        selected.push_back(i);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Food> foods = sampleFoods();
        state.ResumeTiming();
        foods::deleteFoods(foods, selected);
        benchmark::DoNotOptimize(foods.data());
    }
}

// The Japanese ICU collator as names were compared with it: identical strength, normalisation on, texts
// converted from code page 932 first.
struct IcuCollator {
    UCollator* collator;
    IcuCollator() {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("ja_JP", &status);
        ucol_setStrength(collator, UCOL_IDENTICAL);
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    ~IcuCollator() { ucol_close(collator); }
    int compare(std::string_view a, std::string_view b) const {
        const std::u16string x = text::cp932ToUtf16(a), y = text::cp932ToUtf16(b);
        return ucol_strcoll(collator, reinterpret_cast<const UChar*>(x.data()), static_cast<int32_t>(x.size()),
                            reinterpret_cast<const UChar*>(y.data()), static_cast<int32_t>(y.size()));
    }
    std::string key(std::string_view cp932) const {
        const std::u16string wide = text::cp932ToUtf16(cp932);
        std::string key(wide.size() * 6 + 16, '\0');
        const int32_t n =
            ucol_getSortKey(collator, reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        key.resize(static_cast<size_t>(std::max(n, 1) - 1));
        return key;
    }
};

// Pairs of names from the sample, compared one pair per iteration.
template <typename Compare> void comparePairs(benchmark::State& state, Compare compare) {
    const std::vector<Food>& foods = sampleFoods();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare(foods[i % kEntries].name, foods[(i * 7 + 1) % kEntries].name));
        ++i;
    }
}

void BM_CompareWindows(benchmark::State& state) {
    comparePairs(state, [](std::string_view a, std::string_view b) { return text::compareText(a, b); });
}

void BM_CompareIcu(benchmark::State& state) {
    const IcuCollator icu;
    comparePairs(state, [&icu](std::string_view a, std::string_view b) { return icu.compare(a, b); });
}

// The sort by name as it went with ICU's keys: a key per food, the keys sorted by their first eight bytes and
// then the rest, the foods moved into place.
void BM_SortByNameIcu(benchmark::State& state) {
    const IcuCollator icu;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Food> foods = sampleFoods();
        state.ResumeTiming();
        std::vector<std::string> keys;
        keys.reserve(foods.size());
        for (const Food& food : foods)
            keys.push_back(icu.key(food.name));
        std::vector<size_t> order(foods.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::vector<uint64_t> prefixes(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            prefixes[i] = text::sortKeyPrefix(keys[i]);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (prefixes[a] != prefixes[b]) return prefixes[a] < prefixes[b];
            const int c = keys[a].compare(keys[b]);
            return c < 0 || (c == 0 && a < b);
        });
        permute(foods, order);
        benchmark::DoNotOptimize(foods.data());
    }
}

} // namespace

BENCHMARK(BM_CompareWindows);
BENCHMARK(BM_CompareIcu);
BENCHMARK(BM_SortByNameIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusesOnToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
