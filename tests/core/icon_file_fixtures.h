#pragma once
// Icon files built in memory, for the tests and the benchmark of the icon file reader: directories far
// longer than a file on disk should hold, and pictures that are cheap to write but dear to read.
#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/byte_cursor.h"
#include "core/formats/dib.h"

namespace kivak::icon_fixtures {

// A square picture as icon files hold it, one colour (0xRRGGBB) all over with a clear AND mask. At 32 bits
// every alpha byte is 0, so that a reader looking for alpha has to go through all of it.
inline std::string bmpImage(int32_t side, uint16_t bitCount, uint32_t colour = 0) {
    std::string out;
    for (uint32_t field : {40u, static_cast<uint32_t>(side), static_cast<uint32_t>(2 * side)})
        appendLittleEndian(out, field);
    appendLittleEndian(out, uint16_t{1});
    appendLittleEndian(out, bitCount);
    out.append(24, '\0'); // uncompressed, sizes, resolution, colours used and important: 0
    const size_t stride = dib::rowStride(side, bitCount);
    std::string row(stride, '\0');
    if (bitCount <= 8) {
        // Entry 0 the colour, so that zero rows paint it.
        appendLittleEndian(out, colour);
        out.append(4 * ((1u << bitCount) - 1), '\0');
    } else {
        for (int32_t x = 0; x < side; ++x)
            for (int byte = 0; byte < bitCount / 8; ++byte)
                row[static_cast<size_t>(x * bitCount / 8 + byte)] = static_cast<char>(colour >> (8 * byte) & 0xFF);
    }
    for (int32_t y = 0; y < side; ++y)
        out += row;
    out.append(dib::rowStride(side, 1) * static_cast<size_t>(side), '\0');
    return out;
}

// The signature and IHDR chunk of a PNG image (8-bit RGBA) and a little filler: enough for the reader to
// describe it, and only a stand-in PNG decoder can picture it.
inline std::string pngImage(uint32_t width, uint32_t height) {
    std::string out("\x89PNG\r\n\x1A\n", 8);
    for (uint32_t field : {13u, 0x49484452u /* IHDR */, width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(field >> shift & 0xFF));
    out += std::string("\x08\x06\x00\x00\x00", 5);
    out.append(16, '\x55');
    return out;
}

// `entries` directory entries; entry i points at images[i % images.size()], each image stored once.
inline std::string iconFile(const std::vector<std::string>& images, size_t entries) {
    std::string out;
    for (uint16_t field : {uint16_t{0}, uint16_t{1}, static_cast<uint16_t>(entries)})
        appendLittleEndian(out, field);
    std::vector<uint32_t> offsets;
    auto offset = static_cast<uint32_t>(6 + 16 * entries);
    for (const std::string& image : images) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(image.size());
    }
    for (size_t i = 0; i < entries; ++i) {
        out.append(8, '\0'); // sizes, colours, planes, bit count: only hints
        appendLittleEndian(out, static_cast<uint32_t>(images[i % images.size()].size()));
        appendLittleEndian(out, offsets[i % images.size()]);
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

inline std::string iconFile(const std::vector<std::string>& images) {
    return iconFile(images, images.size());
}

} // namespace kivak::icon_fixtures
