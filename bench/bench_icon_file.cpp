// Reading icon files that were made to hurt: tens of thousands of directory entries that all point at one
// picture. Budget per input megabyte, reported as counters: ms_per_MB and peak_MB_per_MB (heap held at the
// worst moment of one load). The hostile files are to cost no more per megabyte than a normal icon does.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "IconFile.h"
#include "core/byte_cursor.h"
#include "core/dib.h"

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

// A square picture as icon files hold it, all pixels 0: black, and for 32 bits with every alpha byte 0, so
// that a reader looking for alpha has to go through all of it.
std::string bmpImage(int32_t side, uint16_t bitCount) {
    std::string out;
    for (uint32_t field : {40u, static_cast<uint32_t>(side), static_cast<uint32_t>(2 * side)})
        kivak::appendLittleEndian(out, field);
    kivak::appendLittleEndian(out, uint16_t{1});
    kivak::appendLittleEndian(out, bitCount);
    out.append(24, '\0'); // uncompressed, sizes, resolution, colours used and important: 0
    if (bitCount <= 8) out.append(4u << bitCount, '\0');
    out.append(kivak::dib::rowStride(side, bitCount) * side, '\0');
    out.append(kivak::dib::rowStride(side, 1) * side, '\0');
    return out;
}

// `entries` directory entries; entry i points at images[i % images.size()], each image stored once.
std::string iconFile(const std::vector<std::string>& images, size_t entries) {
    std::string out;
    for (uint16_t field : {uint16_t{0}, uint16_t{1}, static_cast<uint16_t>(entries)})
        kivak::appendLittleEndian(out, field);
    std::vector<uint32_t> offsets;
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries);
    for (const std::string& image : images) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(image.size());
    }
    for (size_t i = 0; i < entries; ++i) {
        out.append(8, '\0'); // sizes, colours, planes, bit count: only hints
        kivak::appendLittleEndian(out, static_cast<uint32_t>(images[i % images.size()].size()));
        kivak::appendLittleEndian(out, offsets[i % images.size()]);
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

void loadOnce(const std::string& file) {
    kivak::ui::LoadedIcon icon =
        kivak::ui::loadIconBytes(QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size())));
    benchmark::DoNotOptimize(icon.large.pixels.data());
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
