#pragma once
// Device-independent bitmaps: complete BMP files (the colour and mask pictures of an image-list stream) and
// the headerless ones with an AND mask that icon files hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/byte_cursor.h"
#include "core/model/model.h"

namespace kivak::dib {

// What a reader accepts and how it turns colour masks into 8-bit channels. Image-list streams come from one
// writer and are held to the plain format; icon files come from many editors over the years and are read
// the way Windows reads them.
struct Rules {
    bool fileHeader = true; // "BM" and the rest of the 14-byte file header come first
    // The information header may be longer than 40 bytes (version 4 and 5 headers, which carry the colour
    // masks and an alpha mask inside); otherwise it is exactly 40 bytes.
    bool longerInfoHeaders = false;
    // Planes must be 1 and each colour mask one run of set bits; otherwise neither is looked at (an empty
    // mask gives 0).
    bool strictFields = true;
    int32_t maxSide = 0; // widest and tallest picture accepted; 0 for no limit beyond the bytes
    // The height counts colour and mask rows (bottom-up only), and a 1-bit AND mask follows the pixels. Only
    // 32-bit pictures may lack it; their alpha then stands alone.
    bool andMask = false;
    uint32_t maxDeepColourTable = UINT32_MAX; // colour-table entries a 16-, 24- or 32-bit picture may carry
    bool roundChannels = true;                // round a masked channel to 8 bits; otherwise truncate
};

// A complete BMP file, as image-list streams hold them.
inline constexpr Rules kBmpFile{};
// A picture inside an icon file: information header, colour table, pixels and AND mask.
inline constexpr Rules kIconImage{.fileHeader = false,
                                  .longerInfoHeaders = true,
                                  .strictFields = false,
                                  .maxSide = 256,
                                  .andMask = true,
                                  .maxDeepColourTable = 256,
                                  .roundChannels = false};

// A BMP file read from a cursor: headers checked, pixel rows kept as bytes and decoded on demand, so that
// nothing is allocated for pixels beyond what the caller asks for.
class BitmapView {
public:
    // "BM" (as `rules` say), an information header, uncompressed rows of 1, 4, 8, 16, 24 or 32 bits (16 and
    // 32 also with colour masks), bottom-up or top-down, and an AND mask (as `rules` say). Anything else
    // throws the cursor's failure.
    static BitmapView read(ByteCursor& in, const Rules& rules = kBmpFile);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; } // of the picture, without its AND mask rows
    int bitCount() const { return bitCount_; }
    // True for 32 bits per pixel with an alpha channel (stored plainly, or by an alpha mask) where at least
    // one pixel's alpha is not 0.
    bool hasAlpha() const { return hasAlpha_; }

    // `count` pixels of row `y` (counted from the top) from column `x` on, as 0xAARRGGBB. Alpha is the
    // stored one where hasAlpha(), else 0xFF. An index beyond the colour table gives black.
    void decodeRow(int32_t y, int32_t x, int32_t count, uint32_t* out) const;

    // The whole picture, non-premultiplied. Where the rules read an AND mask it is applied as Windows draws
    // icons: a picture with alpha is drawn by its alpha (alpha 0 giving 0), any other by its mask (a set bit
    // giving 0, the rest opaque); a 32-bit picture without mask or alpha is wholly opaque.
    kivak::Image toImage() const;

private:
    // The info header's fields that the later parts need; the picture's size and depth go into the view.
    struct InfoHeader {
        uint32_t size = 0;
        uint32_t compression = 0;
        uint32_t coloursUsed = 0;
    };
    // The parts of the bitmap in the order they are stored; `headerLeft` is what the info header has beyond its
    // first 40 bytes, less the masks read from it.
    InfoHeader readInfoHeader(ByteCursor& in, const Rules& rules);
    void readColourMasks(ByteCursor& in, const Rules& rules, uint32_t compression, uint32_t& headerLeft);
    void readColourTable(ByteCursor& in, const Rules& rules, uint32_t coloursUsed);
    void readRows(ByteCursor& in, const Rules& rules);
    // Whether a 32-bit picture is drawn by its alpha: any pixel not wholly transparent in it.
    void findAlpha();

    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        uint64_t max = 0; // the mask's bits shifted down
        uint32_t scaled(uint32_t pixel, bool round) const {
            if (max == 0) return 0;
            uint64_t value = uint64_t{(pixel & mask) >> shift} * 255;
            return static_cast<uint32_t>((round ? value + max / 2 : value) / max);
        }
    };

    int32_t width_ = 0;
    int32_t height_ = 0;
    bool bottomUp_ = true;
    int bitCount_ = 0;
    bool masked_ = false; // colours by channel masks
    bool roundChannels_ = true;
    Channel red_, green_, blue_, alpha_;
    bool hasAlpha_ = false;
    std::vector<uint32_t> colourTable_;
    std::string_view rows_;
    size_t stride_ = 0;
    bool andMaskRule_ = false;
    std::string_view maskRows_; // bottom-up; empty where there is no AND mask
};

// Bytes per row: whole 32-bit units.
size_t rowStride(int32_t width, int bitCount);

// Appends the headers and colour table of a BMP file whose `rowBytes` of bottom-up rows the caller appends
// next. Its size and offset fields both hold the length of the headers and colour table, as image-list
// streams store them.
void appendBitmapHeaders(std::string& out, int32_t width, int32_t height, uint16_t bitCount,
                         std::span<const uint32_t> colourTable, size_t rowBytes);

} // namespace kivak::dib
