#pragma once
// Device-independent bitmaps as complete BMP files: the colour and mask pictures of an image-list stream.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_cursor.h"

namespace kivak::dib {

// A BMP file read from a cursor: headers checked, pixel rows kept as bytes and decoded on demand, so that
// nothing is allocated for pixels beyond what the caller asks for.
class BitmapView {
public:
    // "BM", a 40-byte information header, uncompressed rows of 1, 4, 8, 16, 24 or 32 bits (16 and 32 also
    // with colour masks), bottom-up or top-down. Anything else throws the cursor's failure.
    static BitmapView read(ByteCursor& in);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // True for 32 bits per pixel without masks where at least one alpha byte is not 0.
    bool hasAlpha() const { return hasAlpha_; }

    // `count` pixels of row `y` (counted from the top) from column `x` on, as 0xAARRGGBB. Alpha is the
    // stored one where hasAlpha(), else 0xFF. An index beyond the colour table gives black.
    void decodeRow(int32_t y, int32_t x, int32_t count, uint32_t* out) const;

private:
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        uint64_t max = 0;
        uint32_t scaled(uint32_t pixel) const {
            return static_cast<uint32_t>((uint64_t{(pixel & mask) >> shift} * 255 + max / 2) / max);
        }
    };

    int32_t width_ = 0;
    int32_t height_ = 0;
    bool bottomUp_ = true;
    int bitCount_ = 0;
    bool masked_ = false; // colours by channel masks
    Channel red_, green_, blue_;
    bool hasAlpha_ = false;
    std::vector<uint32_t> colourTable_;
    std::string_view rows_;
    size_t stride_ = 0;
};

// Bytes per row: whole 32-bit units.
size_t rowStride(int32_t width, int bitCount);

// Appends the headers and colour table of a BMP file whose `rowBytes` of bottom-up rows the caller appends
// next. Its size and offset fields both hold the length of the headers and colour table, as image-list
// streams store them.
void appendBitmapHeaders(std::string& out, int32_t width, int32_t height, uint16_t bitCount,
                         std::span<const uint32_t> colourTable, size_t rowBytes);

} // namespace kivak::dib
