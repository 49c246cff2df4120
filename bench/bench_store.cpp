// The food store: loading 100,000 foods and 1,000 icons including the sort by name (budget 300 ms), saving
// them to bytes and to the file (150 ms), and loading a store of everyday size (20 foods, 30 icons; 10 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

#include "core/files.h"
#include "core/food_store.h"
#include "core/paths.h"
#include "core/text.h"

using namespace kivak;

namespace {

// Names as a user types them (kana, kanji, half-width katakana, Latin) with dates and icons, saved in no
// particular order; icons with soft edges.
FoodListState makeStore(size_t foodCount, int iconCount) {
    static const char* const stems[] = {"りんご", "リンゴ", "ﾘﾝｺﾞ", "牛乳", "卵", "Egg", "豆腐", "納豆", "ﾁｰｽﾞ"};
    std::mt19937 random(42);
    FoodListState s = FoodListState::fromLayout();
    auto icon = [](int size, int seed) {
        Image image{size, size, {}};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                bool inside = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 5;
                image.pixels.push_back(inside ? 0xC0000000u | static_cast<uint32_t>(seed * 0x010305 + x * 8 + y) : 0);
            }
        return image;
    };
    for (int i = 0; i < iconCount; ++i) {
        s.imageList2.images.push_back(icon(32, i));
        s.imageList3.images.push_back(icon(16, i));
        s.listView2.items.push_back({"icon" + std::to_string(i), {}, i, -1, -1, 0});
    }
    std::vector<std::string> stemTexts;
    for (const char* stem : stems)
        stemTexts.push_back(text::toCp932(stem));
    for (size_t i = 0; i < foodCount; ++i) {
        std::string name = stemTexts[random() % stemTexts.size()] + std::to_string(random() % 100000);
        std::string purchase = "2025/0" + std::to_string(1 + random() % 6) + "/1" + std::to_string(random() % 10);
        std::string bestBefore = i % 5 ? "2025/07/2" + std::to_string(random() % 10) : "-----";
        int status = i % 5 ? static_cast<int>(random() % 3) : -1;
        s.listView1.items.push_back({std::move(name),
                                     {std::move(purchase), std::move(bestBefore), "memo"},
                                     static_cast<int32_t>(random() % static_cast<unsigned>(iconCount + 1)) - 1,
                                     status,
                                     -1,
                                     0});
    }
    return s;
}

void loadStore(benchmark::State& state, size_t foods, int icons) {
    text::setCollationLocale("ja_JP");
    const std::string bytes = writeFoodStore(makeStore(foods, icons));
    for (auto _ : state) {
        FoodListState loaded = FoodListState::fromLayout();
        readFoodStore(bytes, loaded);
        benchmark::DoNotOptimize(loaded.listView1.items.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_LoadLargeStore(benchmark::State& state) {
    loadStore(state, 100000, 1000);
}
BENCHMARK(BM_LoadLargeStore)->Unit(benchmark::kMillisecond);

void BM_LoadEverydayStore(benchmark::State& state) {
    loadStore(state, 20, 30);
}
BENCHMARK(BM_LoadEverydayStore)->Unit(benchmark::kMillisecond);

void BM_SaveLargeStoreToBytes(benchmark::State& state) {
    const FoodListState store = makeStore(100000, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeFoodStore(store).size());
}
BENCHMARK(BM_SaveLargeStoreToBytes)->Unit(benchmark::kMillisecond);

// Bytes and the file, with its flush to disk: what the user waits for at exit.
void BM_SaveLargeStoreToFile(benchmark::State& state) {
    std::string directory = (std::filesystem::temp_directory_path() / "kivak-bench-XXXXXX").string();
    if (!::mkdtemp(directory.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    setExecutableDirectoryForTests(directory + "/");
    const FoodListState store = makeStore(100000, 1000);
    for (auto _ : state)
        saveFoodStoreFile(store);
    setExecutableDirectoryForTests("");
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveLargeStoreToFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
