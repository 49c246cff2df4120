// Reading icon files that were made to hurt: tens of thousands of directory entries that all point at one
// picture. Budget per input megabyte, reported as counters: ms_per_MB and peak_MB_per_MB (heap held at the
// worst moment of one load). The hostile files are to cost no more per megabyte than a normal icon does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "../tests/core/icon_file_fixtures.h"
#include "core/formats/icon_file.h"

using namespace kivak::icon_fixtures;

namespace {

// Heap accounting: every operator new of the program passes here.
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void noteAllocation(size_t size) {
    size_t now = liveBytes.fetch_add(size) + size;
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(size_t size) {
    // The size is kept in front of the block so that delete can take it off the live count.
    auto* block = static_cast<size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) throw std::bad_alloc();
    *block = size;
    noteAllocation(size);
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* pointer) noexcept {
    if (!pointer) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    liveBytes.fetch_sub(*block);
    std::free(block);
}
void operator delete(void* pointer, size_t) noexcept {
    operator delete(pointer);
}

namespace {

// The core's whole share of loading an icon: directory, choice and decoding of both cells' pictures. None of
// these files holds a PNG image, which the ui would decode.
void loadOnce(const std::string& file) {
    kivak::icon_file::BestImages best =
        kivak::icon_file::readBestImages(file, [](const kivak::icon_file::ImageEntry&) { return std::nullopt; });
    benchmark::DoNotOptimize(best.large.pixels.data());
}

void measure(benchmark::State& state, const std::string& file) {
    const double megabytes = static_cast<double>(file.size()) / 1e6;
    double seconds = 0;
    size_t worstPeak = 0;
    for (auto _ : state) {
        size_t before = liveBytes.load();
        peakBytes.store(before);
        auto start = std::chrono::steady_clock::now();
        loadOnce(file);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worstPeak = std::max(worstPeak, peakBytes.load() - before);
    }
    state.counters["input_MB"] = megabytes;
    state.counters["ms_per_MB"] = 1e3 * seconds / static_cast<double>(state.iterations()) / megabytes;
    state.counters["peak_MB_per_MB"] = static_cast<double>(worstPeak) / 1e6 / megabytes;
}

void BM_NormalIcon(benchmark::State& state) {
    static const std::string file = iconFile(
        {bmpImage(16, 8), bmpImage(16, 32), bmpImage(32, 8), bmpImage(32, 32), bmpImage(48, 8), bmpImage(48, 32)}, 6);
    measure(state, file);
}

// 65,535 entries, one 256x256 32-bit picture: 1.3 MB.
void BM_ManyEntriesOnePicture(benchmark::State& state) {
    static const std::string file = iconFile({bmpImage(256, 32)}, 65535);
    measure(state, file);
}

// 65,535 entries, one 32x32 8-bit picture with its colour table: 1 MB.
void BM_ManyEightBitEntries(benchmark::State& state) {
    static const std::string file = iconFile({bmpImage(32, 8)}, 65535);
    measure(state, file);
}

} // namespace

BENCHMARK(BM_NormalIcon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyEntriesOnePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyEightBitEntries)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
