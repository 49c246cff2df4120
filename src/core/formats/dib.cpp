/*
 * Decodes uncompressed and bit-field bitmaps into 32-bit pixels with alpha in the top byte, and
 * writes matching headers. Reading runs strictly in stream order: info header, colour masks,
 * colour table, pixel rows and an optional mask, each step relying on the depth and size found
 * before it. The rows are kept as views into the input, so those bytes must outlive the view;
 * conversion happens only when rows are decoded. The caller's rules decide which variants are
 * accepted.
 */
#include "core/formats/dib.h"

#include <algorithm>
#include <bit>

namespace kivak::dib {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;

} // namespace

// Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, 12 bytes. The product is formed in 64 bits because it can exceed 32. The width must not
// be negative.
size_t rowStride(int32_t width, int bitCount) {
    return static_cast<size_t>((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4);
}

BitmapView BitmapView::read(ByteCursor& in, const Rules& rules) {
    BitmapView b;
    if (rules.fileHeader) {
        in.require(in.take(2) == "BM");
        in.skip(12); // file size, reserved, pixel offset: image-list streams give both as the header length
    }
    const InfoHeader header = b.readInfoHeader(in, rules);
    // Cannot wrap below zero, since readInfoHeader has refused any size under 40.
    uint32_t headerLeft = header.size - kInfoHeaderSize;
    b.readColourMasks(in, rules, header.compression, headerLeft);
    // Skips header fields that were not used, so that the colour table is read from its true
    // start.
    in.skip(headerLeft);
    b.readColourTable(in, rules, header.coloursUsed);
    b.readRows(in, rules);
    b.findAlpha();
    return b;
}

BitmapView::InfoHeader BitmapView::readInfoHeader(ByteCursor& in, const Rules& rules) {
    InfoHeader header;
    header.size = in.read<uint32_t>();
    in.require(rules.longerInfoHeaders ? header.size >= kInfoHeaderSize : header.size == kInfoHeaderSize);
    width_ = in.read<int32_t>();
    int32_t height = in.read<int32_t>();
    // INT32_MIN is refused because it has no positive counterpart, and the height is negated
    // further down.
    in.require(width_ > 0 && height != 0 && height != INT32_MIN);
    in.require(rules.maxSide == 0 || width_ <= rules.maxSide);
    if (rules.andMask) {
        // Colour rows and mask rows, always bottom-up.
        in.require(height >= 2 && (rules.maxSide == 0 || height <= 2 * rules.maxSide));
        // The stored height counts colour and mask rows together, so 64 means a picture 32 high.
        height /= 2;
    } else {
        in.require(rules.maxSide == 0 || (height <= rules.maxSide && height >= -rules.maxSide));
    }
    bottomUp_ = height > 0;
    height_ = height > 0 ? height : -height;
    uint16_t planes = in.read<uint16_t>();
    in.require(!rules.strictFields || planes == 1);
    bitCount_ = in.read<uint16_t>();
    header.compression = in.read<uint32_t>();
    in.skip(12); // image size, resolution
    header.coloursUsed = in.read<uint32_t>();
    in.skip(4); // important colours

    // Depths outside this list fail here, which is why decodeRow needs no default case.
    switch (bitCount_) {
    case 1:
    case 4:
    case 8:
    case 24:
        in.require(header.compression == kUncompressed);
        break;
    case 16:
    case 32:
        in.require(header.compression == kUncompressed || header.compression == kBitFields);
        break;
    default:
        in.fail();
    }
    return header;
}

// Takes from headerLeft whatever it reads inside the header, so that the caller skips only the
// rest. An uncompressed 32-bit picture gets no masks and is decoded by its byte order instead.
void BitmapView::readColourMasks(ByteCursor& in, const Rules& rules, uint32_t compression, uint32_t& headerLeft) {
    auto channel = [&in, &rules](uint32_t mask) {
        // After shifting out the low zeros, a single run plus one shares no bit with itself: 0x1F
        // & 0x20 is 0, while 0x05 & 0x06 is 4 and fails.
        if (rules.strictFields) {
            // A mask is one run of set bits.
            in.require(mask != 0 && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) == 0);
        }
        // Must come before the shifts: for zero, countr_zero gives 32, and shifting a 32-bit value
        // by 32 is undefined.
        if (mask == 0) return Channel{};
        return Channel{mask, std::countr_zero(mask), mask >> std::countr_zero(mask)};
    };
    roundChannels_ = rules.roundChannels;
    if (compression == kBitFields) {
        masked_ = true;
        // The three colour masks follow a 40-byte header; longer headers carry them, and alpha, inside.
        constexpr uint32_t kColourMasks = 12, kAlphaMask = 4;
        in.require(headerLeft == 0 || headerLeft >= kColourMasks);
        red_ = channel(in.read<uint32_t>());
        green_ = channel(in.read<uint32_t>());
        blue_ = channel(in.read<uint32_t>());
        // The minimum keeps 0 at 0 when the masks lie after the header. A 108-byte header starts
        // with 68 left, has 56 after the colours and 52 after alpha.
        headerLeft -= std::min(headerLeft, kColourMasks);
        if (headerLeft >= kAlphaMask) {
            uint32_t alpha = in.read<uint32_t>();
            headerLeft -= kAlphaMask;
            // Only 32-bit pictures are ever drawn by their alpha.
            if (bitCount_ == 32) alpha_ = channel(alpha);
        }
    } else if (bitCount_ == 16) {
        // Without masks of its own, a 16-bit picture has five bits per channel, with the top bit
        // unused.
        masked_ = true;
        red_ = channel(0x7C00);
        green_ = channel(0x03E0);
        blue_ = channel(0x001F);
    }
}

void BitmapView::readColourTable(ByteCursor& in, const Rules& rules, uint32_t coloursUsed) {
    if (bitCount_ <= 8) {
        // Zero means a full table, such as 16 entries at 4 bits. A shorter table is allowed;
        // decodeRow gives indexes beyond it opaque black.
        uint32_t entries = coloursUsed ? coloursUsed : 1u << bitCount_;
        in.require(entries <= (1u << bitCount_));
        colourTable_.resize(in.count(entries, 4));
        for (uint32_t& colour : colourTable_)
            colour = 0xFF000000 | (in.read<uint32_t>() & 0xFFFFFF);
    } else {
        in.require(coloursUsed <= rules.maxDeepColourTable);
        in.skip(4 * in.count(coloursUsed, 4)); // a table for deeper pictures is only a display hint
    }
}

void BitmapView::readRows(ByteCursor& in, const Rules& rules) {
    stride_ = rowStride(width_, bitCount_);
    // Dividing what is left, rather than multiplying height by stride, means the product below is
    // already known to fit.
    in.require(static_cast<size_t>(height_) <= in.remaining() / stride_);
    rows_ = in.take(stride_ * static_cast<size_t>(height_));

    andMaskRule_ = rules.andMask;
    if (rules.andMask) {
        size_t maskBytes = rowStride(width_, 1) * static_cast<size_t>(height_);
        // A missing mask is tolerated only at 32 bits, where alpha can take its place; maskRows_
        // then stays empty.
        if (in.remaining() >= maskBytes)
            maskRows_ = in.take(maskBytes);
        else
            in.require(bitCount_ == 32);
    }
}

// Many 32-bit pictures leave the fourth byte zero throughout. Only one non-zero alpha value makes
// the picture count as having alpha; otherwise it is drawn opaque instead of vanishing. Rows at
// this depth have no padding, so steps of four bytes meet pixels only.
void BitmapView::findAlpha() {
    if (bitCount_ == 32 && !masked_) {
        for (size_t i = 3; i < rows_.size() && !hasAlpha_; i += 4)
            hasAlpha_ = rows_[i] != 0;
    } else if (bitCount_ == 32 && alpha_.max != 0) {
        for (size_t i = 0; i < rows_.size() && !hasAlpha_; i += 4) {
            auto byte = [this, i](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(rows_[i + k])); };
            uint32_t pixel = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
            hasAlpha_ = alpha_.scaled(pixel, roundChannels_) != 0;
        }
    }
}

// Here y counts from the top whatever the storage order: in a bottom-up picture 10 high, y 0 reads
// stored row 9. Nothing is checked, so the caller must keep y inside the height and x + count
// inside the width.
void BitmapView::decodeRow(int32_t y, int32_t x, int32_t count, uint32_t* out) const {
    size_t row = static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y);
    auto bytes = reinterpret_cast<const uint8_t*>(rows_.data() + row * stride_);
    auto byteAt = [bytes](size_t i) { return static_cast<uint32_t>(bytes[i]); };
    auto fromTable = [this](uint32_t index) { return index < colourTable_.size() ? colourTable_[index] : 0xFF000000; };
    auto fromMasks = [this](uint32_t pixel) {
        uint32_t alpha = hasAlpha_ ? alpha_.scaled(pixel, roundChannels_) << 24 : 0xFF000000;
        return alpha | red_.scaled(pixel, roundChannels_) << 16 | green_.scaled(pixel, roundChannels_) << 8 |
               blue_.scaled(pixel, roundChannels_);
    };
    for (int32_t i = 0; i < count; ++i) {
        auto column = static_cast<size_t>(x + i);
        switch (bitCount_) {
        case 1:
            // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by 5.
            out[i] = fromTable(byteAt(column / 8) >> (7 - column % 8) & 1);
            break;
        case 4:
            // Even columns sit in the high half of the byte, odd ones in the low half.
            out[i] = fromTable(byteAt(column / 2) >> (column % 2 ? 0 : 4) & 0xF);
            break;
        case 8:
            out[i] = fromTable(byteAt(column));
            break;
        case 16:
            out[i] = fromMasks(byteAt(2 * column) | byteAt(2 * column + 1) << 8);
            break;
        case 24:
            out[i] = 0xFF000000 | byteAt(3 * column + 2) << 16 | byteAt(3 * column + 1) << 8 | byteAt(3 * column);
            break;
        case 32: {
            uint32_t pixel = byteAt(4 * column) | byteAt(4 * column + 1) << 8 | byteAt(4 * column + 2) << 16 |
                             byteAt(4 * column + 3) << 24;
            out[i] = masked_ ? fromMasks(pixel) : hasAlpha_ ? pixel : pixel | 0xFF000000;
            break;
        }
        }
    }
}

kivak::Image BitmapView::toImage() const {
    kivak::Image image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y)
        decodeRow(y, 0, width_, image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width_));
    if (!andMaskRule_) return image;

    const size_t maskStride = rowStride(width_, 1);
    for (int32_t y = 0; y < height_; ++y) {
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        // The mask is bottom-up, so its row is counted from the end. With no mask the pointer is
        // never read.
        auto mask = reinterpret_cast<const uint8_t*>(maskRows_.data()) +
                    (maskRows_.empty() ? 0 : static_cast<size_t>(height_ - 1 - y) * maskStride);
        for (int32_t x = 0; x < width_; ++x) {
            // Alpha takes precedence over the mask, which is then ignored. Either way a
            // transparent pixel becomes 0 entirely, leaving no stray colour behind.
            if (hasAlpha_) {
                if ((out[x] >> 24) == 0) out[x] = 0;
            } else if (!maskRows_.empty() && (mask[x / 8] >> (7 - x % 8) & 1)) {
                out[x] = 0;
            }
        }
    }
    return image;
}

void appendBitmapHeaders(std::string& out, int32_t width, int32_t height, uint16_t bitCount,
                         std::span<const uint32_t> colourTable, size_t rowBytes) {
    // With two colours this is 14 + 40 + 8 = 62, written both as the file size and as the pixel
    // offset.
    auto headerLength = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * colourTable.size());
    out.append("BM");
    appendLittleEndian(out, headerLength);
    appendLittleEndian(out, uint32_t{0});
    appendLittleEndian(out, headerLength);
    appendLittleEndian(out, kInfoHeaderSize);
    appendLittleEndian(out, width);
    appendLittleEndian(out, height);
    appendLittleEndian(out, uint16_t{1});
    appendLittleEndian(out, bitCount);
    appendLittleEndian(out, kUncompressed);
    appendLittleEndian(out, static_cast<uint32_t>(rowBytes));
    appendLittleEndian(out, int32_t{0});
    appendLittleEndian(out, int32_t{0});
    appendLittleEndian(out, uint32_t{0}); // colours used: all the depth allows
    appendLittleEndian(out, uint32_t{0});
    // Since the colours-used field is zero, a picture of 8 bits or less needs its full table here,
    // or a reader would take pixel bytes for colours.
    for (uint32_t colour : colourTable)
        appendLittleEndian(out, colour & 0xFFFFFF);
}

} // namespace kivak::dib
