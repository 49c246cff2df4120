// The food store: loading 100,000 foods and 1,000 icons including the sort by name (budget 300 ms, and at most
// 3 times the store's size in the whole process at its peak; held_per_store_byte is what the loaded contents
// keep), saving them to bytes and to the file (150 ms), and
// loading a store of everyday size (20 foods, 30 icons; 10 ms).
//
// bench_store --write-store PATH   writes the large store to PATH (e.g. as Foods.kvk beside kivak, for the
//                                  start-up comparison of bench/startup.sh against an empty store)
// bench_store --write-sorted-store PATH   the same foods in name order by the user's locale, as the program
//                                  saves them (sorted by its name column)
// bench_store --load DIRECTORY     loads DIRECTORY/Foods.kvk as the program does, once, and ends: the whole
//                                  process for farm-bench, against a directory without a store
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <random>
#include <unistd.h>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/store/store_file.h"
#include "core/system/files.h"
#include "core/system/paths.h"
#include "core/text/text.h"

using namespace kivak;

namespace {

// Names as a user types them (kana, kanji, half-width katakana, Latin) with dates and icons, saved in no
// particular order; icons with soft edges.
FridgeContents makeStore(size_t foodCount, int iconCount) {
    static const char* const stems[] = {"りんご", "リンゴ", "ﾘﾝｺﾞ", "牛乳", "卵", "Egg", "豆腐", "納豆", "ﾁｰｽﾞ"};
    std::mt19937 random(42);
    FridgeContents s = FridgeContents::fromLayout();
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
        s.icons32.images.push_back(icon(32, i));
        s.icons16.images.push_back(icon(16, i));
        s.palette.push_back({"icon" + std::to_string(i), i, -1, {}});
    }
    std::vector<std::string> stemTexts;
    for (const char* stem : stems)
        stemTexts.push_back(text::toCp932(stem));
    for (size_t i = 0; i < foodCount; ++i) {
        Food food;
        food.name = stemTexts[random() % stemTexts.size()] + std::to_string(random() % 100000);
        food.purchaseText = "2025/0" + std::to_string(1 + random() % 6) + "/1" + std::to_string(random() % 10);
        food.bestBeforeText = i % 5 ? "2025/07/2" + std::to_string(random() % 10) : "-----";
        food.memo = "memo";
        food.status = i % 5 ? static_cast<int>(random() % 3) : status::None;
        food.icon = static_cast<int32_t>(random() % static_cast<unsigned>(iconCount + 1)) - 1;
        s.foods.push_back(std::move(food));
    }
    return s;
}

const std::string& largeStoreBytes() {
    static const std::string bytes = writeFoodStore(makeStore(100000, 1000));
    return bytes;
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void loadStore(benchmark::State& state, const std::string& bytes) {
    text::setCollationLocale("ja_JP");
    size_t heldAfterLoad = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        FridgeContents loaded = FridgeContents::fromLayout();
        readFoodStore(bytes, loaded);
        heldAfterLoad = heapInUse() - before;
        benchmark::DoNotOptimize(loaded.foods.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["held_per_store_byte"] = static_cast<double>(heldAfterLoad) / static_cast<double>(bytes.size());
}

void BM_LoadLargeStore(benchmark::State& state) {
    loadStore(state, largeStoreBytes());
}
BENCHMARK(BM_LoadLargeStore)->Unit(benchmark::kMillisecond);

void BM_LoadEverydayStore(benchmark::State& state) {
    static const std::string bytes = writeFoodStore(makeStore(20, 30));
    loadStore(state, bytes);
}
BENCHMARK(BM_LoadEverydayStore)->Unit(benchmark::kMillisecond);

void BM_SaveLargeStoreToBytes(benchmark::State& state) {
    const FridgeContents store = makeStore(100000, 1000);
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
    const FridgeContents store = makeStore(100000, 1000);
    FoodStoreFile file(foodStorePath(directory + "/"));
    for (auto _ : state)
        file.save(store);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveLargeStoreToFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-store") == 0) {
        writeWholeFile(argv[2], largeStoreBytes());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-sorted-store") == 0) {
        FridgeContents sorted = makeStore(100000, 1000);
        foods::sortByColumn(sorted.foods, sorted.sortColumn);
        writeWholeFile(argv[2], writeFoodStore(sorted));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        text::setCollationLocale("ja_JP");
        FridgeContents loaded = FridgeContents::fromLayout();
        FoodStoreFile(foodStorePath(std::string(argv[2]) + "/")).load(loaded);
        std::cout << loaded.foods.size() << " foods\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
