// Hostile settings files: time and peak memory per megabyte of input for the inputs that cost the reader
// most. A file of nothing but line ends (the most lines per byte) and one long line whose name is the whole
// line (the longest name for every lookup), each read and then asked for the keys the program reads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/formats/settings.h"

namespace {

std::atomic<size_t> allocatedBytes{0};
std::atomic<size_t> peakBytes{0};

void* countedAllocation(size_t size) {
    // The size travels in front of the block so that deleting it knows what to take off.
    void* block = std::malloc(size + sizeof(std::max_align_t));
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t now = allocatedBytes += size;
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void countedRelease(void* pointer) noexcept {
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - sizeof(std::max_align_t);
    allocatedBytes -= *static_cast<size_t*>(block);
    std::free(block);
}

constexpr size_t kMegabyte = 1 << 20;

void readAndLookUp(benchmark::State& state, const std::string& bytes) {
    size_t peakOverInput = 0;
    for (auto _ : state) {
        peakBytes = allocatedBytes.load();
        const size_t before = allocatedBytes;
        kivak::SettingsList settings;
        settings.parse(bytes);
        // What start-up and the entry dialog ask for.
        for (const char* name : {"Left", "Top", "DefFood0", "DefFood1", "DefFood2", "DefFood3", "DefFood4", "DefFood5",
                                 "DefFood6", "DefFood7", "DefFood8", "DefFood9"})
            benchmark::DoNotOptimize(settings.value(name));
        peakOverInput = std::max(peakOverInput, peakBytes - before);
    }
    const double megabytes = static_cast<double>(bytes.size()) / kMegabyte;
    state.counters["peak_bytes_per_input_byte"] =
        static_cast<double>(peakOverInput) / static_cast<double>(bytes.size());
    state.counters["seconds_per_MB"] = benchmark::Counter(megabytes * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void emptyLines(benchmark::State& state) {
    std::string bytes;
    for (size_t i = 0; i < static_cast<size_t>(state.range(0)) * kMegabyte / 2; ++i)
        bytes += "\r\n";
    readAndLookUp(state, bytes);
}

void singleLongName(benchmark::State& state) {
    std::string bytes(static_cast<size_t>(state.range(0)) * kMegabyte - 2, 'x');
    bytes += "=1";
    readAndLookUp(state, bytes);
}

} // namespace

void* operator new(size_t size) {
    return countedAllocation(size);
}
void* operator new[](size_t size) {
    return countedAllocation(size);
}
void operator delete(void* pointer) noexcept {
    countedRelease(pointer);
}
void operator delete[](void* pointer) noexcept {
    countedRelease(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    countedRelease(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    countedRelease(pointer);
}

BENCHMARK(emptyLines)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(singleLongName)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
