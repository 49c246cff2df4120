// Food stores built to cost their reader as much as possible, refused or loaded. Budget for each, per input
// megabyte: at most 100 ms, and at most 12 bytes of peak resident memory per input byte (peak_per_input_byte).
// The store of everyday use (bench_store) stays far below both.
#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <string>

#include "core/formats/byte_cursor.h"
#include "core/formats/component_stream.h"
#include "core/formats/dib.h"
#include "core/formats/food_store.h"
#include "core/text/error.h"
#include "core/text/text.h"

using namespace kivak;

namespace {

// The process's resident memory now, and its peak since the last reset, in bytes.
size_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name)) return std::stoul(line.substr(std::string_view(name).size())) * 1024;
    return 0;
}
// What the allocator kept from earlier runs is given back first, so that each run's peak is its own.
void resetPeakResident() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The layout's store with its first image, ImageList2, replaced by `imageList2`.
std::string withImageList2(const std::string& imageList2) {
    const std::string layout = writeFoodStore(FridgeContents::fromLayout());
    return imageList2 + layout.substr(layout.find("TPF0", 4));
}

std::string bitmapFile(int32_t width, int32_t height, uint16_t bitCount, std::string_view rows) {
    std::string out;
    const uint32_t colours[] = {0x000000, 0xFFFFFF};
    dib::appendBitmapHeaders(out, width, height, bitCount, colours, rows.size());
    return out.append(rows);
}

// 2,000 pictures of 256x256 at 1 bit without a mask: 16 MB that decoded at 4 bytes a pixel would be 512 MB.
std::string oneBitPosters() {
    constexpr int16_t count = 2000, side = 256;
    const int32_t width = 4 * side, height = (count + 3) / 4 * side;
    std::string stream = "IL";
    for (int16_t field : {int16_t{0x0101}, count, count, int16_t{4}, side, side})
        appendLittleEndian(stream, field);
    appendLittleEndian(stream, uint32_t{0xFFFFFFFF});
    appendLittleEndian(stream, uint16_t{0x00FE}); // no mask
    for (int i = 0; i < 4; ++i)
        appendLittleEndian(stream, int16_t{-1});
    stream += bitmapFile(width, height, 1, std::string(dib::rowStride(width, 1) * static_cast<size_t>(height), 'U'));
    ComponentWriter w;
    w.beginComponent("TImageList", "ImageList2");
    w.integer("Height", side);
    w.integer("Width", side);
    const size_t bitmap = w.beginBinary("Bitmap");
    w.bytes().append(stream);
    w.endBinary(bitmap);
    w.endComponent();
    return withImageList2(w.bytes());
}

// 200,000 empty columns of the food list, 2 bytes each.
std::string emptyColumns() {
    FridgeContents s = FridgeContents::fromLayout();
    s.layout.foods.columns.assign(200000, ListColumn{"", 50});
    return writeFoodStore(s);
}

// Foods with empty texts: the smallest record a food can have, 30 bytes with its indexes.
std::string emptyFoods() {
    FridgeContents s = FridgeContents::fromLayout();
    s.foods.assign((4 << 20) / 30, Food{});
    return writeFoodStore(s);
}

// Palette icons carrying stored empty texts beyond the named ones, 3 bytes each with their indexes.
std::string emptyExtraTexts() {
    FridgeContents s = FridgeContents::fromLayout();
    PaletteIcon icon;
    icon.stored.edit().moreTexts.assign(4096, "");
    s.palette.assign((4 << 20) / (3 * 4096), icon);
    return writeFoodStore(s);
}

void loadHostile(benchmark::State& state, std::string (*makeStore)()) {
    text::setCollationLocale("ja_JP");
    const std::string bytes = makeStore();
    size_t peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        const size_t before = statusField("VmRSS:");
        {
            FridgeContents loaded = FridgeContents::fromLayout();
            try {
                readFoodStore(bytes, loaded);
            } catch (const Error&) {
            }
            benchmark::DoNotOptimize(loaded.foods.data());
            peak = std::max(peak, statusField("VmHWM:") - std::min(before, statusField("VmHWM:")));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["input_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["peak_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}

BENCHMARK_CAPTURE(loadHostile, one_bit_posters, &oneBitPosters)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadHostile, empty_columns, &emptyColumns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadHostile, empty_foods, &emptyFoods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadHostile, empty_extra_texts, &emptyExtraTexts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
