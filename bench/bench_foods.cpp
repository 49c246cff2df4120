// The food list's bulk operations on 100,000 entries: recompute every status (budget 100 ms; and each one's status
// today, as the start-up notices read them), sort by name (200 ms), delete 50,000 selected entries (100 ms).
#include <benchmark/benchmark.h>

#include <random>

#include "core/model/foods.h"
#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/text.h"

using namespace kivak;

namespace {

constexpr size_t kEntries = 100000;

// Names as a user types them: kana, kanji, half-width katakana and Latin, with repeats.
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
                        today - static_cast<double>(random() % 60), bestBefore, "memo"});
    }
    return foods;
}

const std::vector<Food>& sampleFoods() {
    static const std::vector<Food> foods = [] {
        setClockForTests([] { return encodeDate(2025, 6, 15) + 0.5; });
        setShortDateFormat("yyyy/mm/dd");
        text::setCollationLocale("ja_JP");
        return makeFoods();
    }();
    return foods;
}

void BM_RecomputeAll(benchmark::State& state) {
    std::vector<Food> foods = sampleFoods();
    for (auto _ : state) {
        foods::recomputeAll(foods);
        benchmark::DoNotOptimize(foods.data());
    }
}

void BM_StatusesOnToday(benchmark::State& state) {
    const std::vector<Food>& foods = sampleFoods();
    const DateValue today = now();
    for (auto _ : state) {
        int notices = 0;
        for (const Food& food : foods)
            notices += foods::statusOn(food, today) > 0;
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

} // namespace

BENCHMARK(BM_RecomputeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusesOnToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
