#include "core/formats/imagelist_stream.h"
#include "core/text/error.h"

#include <algorithm>

#include "core/formats/byte_cursor.h"
#include "core/formats/dib.h"

namespace kivak {

namespace {

constexpr ErrorCode kReadFailure = ErrorCode::ImageListRead;
constexpr ErrorCode kWriteFailure = ErrorCode::ImageListWrite;

constexpr uint16_t kVersion = 0x0101;
constexpr int16_t kGrowthStep = 4;
constexpr uint32_t kNoBackground = 0xFFFFFFFF;
constexpr uint16_t kFlagMask = 0x0001;
constexpr uint16_t kDisplayDepthWithMask = 0x00FF;
constexpr int32_t kImagesPerRow = 4;
// Icons, not posters: a larger stored size is a damaged stream, and it would decide the size of every
// picture allocated for the list.
constexpr int32_t kMaxImageSize = 256;

// The pictures are kept decoded at 4 bytes a pixel, which for a stream of few bits per pixel is many times its
// size. Real lists, stored at the display's depth (4 bits and more) with their mask and spare cells, decode to
// at most about 6.4 times their stream; tiny lists of any depth fit under the floor.
constexpr uint64_t kMaxDecodedPerStreamByte = 8;
constexpr uint64_t kDecodedFloor = uint64_t{4} << 20;

constexpr uint32_t kMaskColours[] = {0x000000, 0xFFFFFF}; // bit 0 opaque, bit 1 transparent

// Room as the common controls allocate it: an initial 4 plus one, then growth by 4 (3 images: 5).
int32_t capacityFor(size_t count) {
    size_t capacity = 5;
    if (count > capacity) capacity += (count - capacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    return static_cast<int32_t>(std::min<size_t>(capacity, std::max<size_t>(count, INT16_MAX)));
}

// The stream's bitmaps: every cell of the list's capacity, four to a row, a colour bitmap and a mask.
struct StreamLayout {
    int32_t capacity;
    int64_t width, height;
    size_t colourStride, maskStride;
    StreamLayout(int32_t cx, int32_t cy, size_t count)
        : capacity(capacityFor(count)), width(int64_t{kImagesPerRow} * cx),
          height(int64_t{(capacity + kImagesPerRow - 1) / kImagesPerRow} * cy),
          colourStride(dib::rowStride(static_cast<int32_t>(width), 32)),
          maskStride(dib::rowStride(static_cast<int32_t>(width), 1)) {}
    uint64_t colourBytes() const { return colourStride * static_cast<uint64_t>(height); }
    uint64_t maskBytes() const { return maskStride * static_cast<uint64_t>(height); }
    // The stream's header, and each bitmap's headers (the mask's with its two colours).
    uint64_t size() const { return 28 + 54 + colourBytes() + 62 + maskBytes(); }
};

// Alpha from which a pixel is drawn opaque where only the mask counts.
constexpr uint32_t kHalfOpaque = 128;

bool isTransparentInMask(uint32_t colour) {
    return ((colour >> 16 & 0xFF) + (colour >> 8 & 0xFF) + (colour & 0xFF)) >= 384;
}

} // namespace

void appendImageListStream(std::string& out, const ImageList& list) {
    const int32_t cx = list.width;
    const int32_t cy = list.height;
    const size_t count = list.images.size();
    bool writable = cx >= 1 && cy >= 1 && cx <= INT16_MAX && cy <= INT16_MAX && count <= INT16_MAX;
    for (const Image& image : list.images)
        writable = writable && image.width == cx && image.height == cy &&
                   image.pixels.size() == static_cast<size_t>(cx) * static_cast<size_t>(cy);
    enforce(writable, kWriteFailure);

    const StreamLayout layout(cx, cy, count);
    const int32_t capacity = layout.capacity;
    const int64_t width = layout.width, height = layout.height;
    const size_t colourStride = layout.colourStride, maskStride = layout.maskStride;
    // The food store counts the stream's length in 32 bits.
    enforce(height <= INT32_MAX && (colourStride + maskStride) * static_cast<uint64_t>(height) < INT32_MAX / 2,
            kWriteFailure);
    const size_t colourBytes = layout.colourBytes(), maskBytes = layout.maskBytes();

    out.reserve(out.size() + layout.size());
    out.append("IL");
    appendLittleEndian(out, kVersion);
    appendLittleEndian(out, static_cast<int16_t>(count));
    appendLittleEndian(out, static_cast<int16_t>(capacity));
    appendLittleEndian(out, kGrowthStep);
    appendLittleEndian(out, static_cast<int16_t>(cx));
    appendLittleEndian(out, static_cast<int16_t>(cy));
    appendLittleEndian(out, kNoBackground);
    appendLittleEndian(out, kDisplayDepthWithMask);
    for (int i = 0; i < 4; ++i)
        appendLittleEndian(out, int16_t{-1}); // no overlay images
    dib::appendBitmapHeaders(out, static_cast<int32_t>(width), static_cast<int32_t>(height), 32, {}, colourBytes);
    const size_t colourAt = out.size();
    out.resize(colourAt + colourBytes); // black, the colour of transparent pixels and empty cells
    dib::appendBitmapHeaders(out, static_cast<int32_t>(width), static_cast<int32_t>(height), 1, kMaskColours,
                             maskBytes);
    const size_t maskAt = out.size();
    out.resize(maskAt + maskBytes);

    for (size_t n = 0; n < count; ++n) {
        const Image& image = list.images[n];
        const size_t left = static_cast<size_t>(n % kImagesPerRow) * static_cast<size_t>(cx);
        const int64_t top = static_cast<int64_t>(n / kImagesPerRow) * cy;
        for (int32_t y = 0; y < cy; ++y) {
            const size_t fileRow = static_cast<size_t>(height - 1 - (top + y)); // rows are stored bottom-up
            char* colourRow = out.data() + colourAt + fileRow * colourStride;
            char* maskRow = out.data() + maskAt + fileRow * maskStride;
            const uint32_t* source = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cx);
            for (int32_t x = 0; x < cx; ++x) {
                const uint32_t argb = source[x];
                const size_t column = left + static_cast<size_t>(x);
                char* pixel = colourRow + 4 * column;
                if ((argb >> 24) < kHalfOpaque) {
                    // Windows draws such a list by the mask alone, ORing a masked pixel's colour onto what lies
                    // beneath: under half opacity a pixel is masked and black there, a clean edge. The alpha byte,
                    // which that drawing ignores, keeps a soft shadow's opacity for readers that draw by it.
                    maskRow[column / 8] = static_cast<char>(maskRow[column / 8] | (0x80 >> (column % 8)));
                    pixel[3] = static_cast<char>(argb >> 24);
                    continue;
                }
                pixel[0] = static_cast<char>(argb & 0xFF);
                pixel[1] = static_cast<char>(argb >> 8 & 0xFF);
                pixel[2] = static_cast<char>(argb >> 16 & 0xFF);
                pixel[3] = static_cast<char>(argb >> 24);
            }
        }
    }
}

uint64_t imageListStreamSize(int32_t cx, int32_t cy, size_t count) {
    return StreamLayout(cx, cy, count).size();
}

void readImageListStream(std::string_view bytes, ImageList& list) {
    ByteCursor in(bytes, kReadFailure);
    in.require(in.take(2) == "IL");
    in.require(in.read<uint16_t>() == kVersion);
    const int16_t count = in.read<int16_t>();
    const int16_t capacity = in.read<int16_t>();
    in.skip(2); // growth step
    const int16_t cx = in.read<int16_t>();
    const int16_t cy = in.read<int16_t>();
    in.skip(4); // background colour
    const uint16_t flags = in.read<uint16_t>();
    in.skip(8); // overlay images
    in.require(count >= 0 && capacity >= count && cx >= 1 && cy >= 1 && cx <= kMaxImageSize && cy <= kMaxImageSize);

    const dib::BitmapView colour = dib::BitmapView::read(in);
    const bool hasMask = (flags & kFlagMask) != 0;
    dib::BitmapView mask;
    if (hasMask) {
        mask = dib::BitmapView::read(in);
        in.require(mask.width() == colour.width() && mask.height() == colour.height());
    }
    // Every image must lie inside the picture; this also bounds what is allocated by the bytes read.
    const int32_t perRow = colour.width() / cx;
    const int64_t cells = int64_t{perRow} * (colour.height() / cy);
    in.require(perRow >= 1 && count <= cells);
    const uint64_t decodedBytes = uint64_t{static_cast<uint16_t>(count)} * static_cast<uint64_t>(cx) *
                                  static_cast<uint64_t>(cy) * sizeof(uint32_t);
    in.require(decodedBytes <= std::max(kDecodedFloor, kMaxDecodedPerStreamByte * bytes.size()));

    // 32-bit pictures whose alpha bytes are all 0 carry no alpha: their transparency is the mask's.
    const bool alpha = colour.hasAlpha();
    std::vector<Image> images(static_cast<size_t>(count));
    std::vector<uint32_t> maskRow(static_cast<size_t>(cx));
    for (int32_t n = 0; n < count; ++n) {
        Image& image = images[static_cast<size_t>(n)];
        image.width = cx;
        image.height = cy;
        image.pixels.resize(static_cast<size_t>(cx) * static_cast<size_t>(cy));
        const int32_t left = n % perRow * cx;
        const int32_t top = n / perRow * cy;
        for (int32_t y = 0; y < cy; ++y) {
            uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cx);
            colour.decodeRow(top + y, left, cx, row);
            if (hasMask) mask.decodeRow(top + y, left, cx, maskRow.data());
            for (int32_t x = 0; x < cx; ++x) {
                bool transparent = hasMask && isTransparentInMask(maskRow[static_cast<size_t>(x)]);
                uint32_t& pixel = row[x];
                if (!alpha)
                    pixel = transparent ? 0 : pixel | 0xFF000000;
                else if (transparent && (pixel >> 24) >= kHalfOpaque)
                    pixel = 0;
                else
                    // Under half opacity a shadow's, masked or not: black of its own alpha, as written.
                    pixel = asImageListStreamKeepsIt(pixel);
            }
        }
    }
    list.images = std::move(images);
    list.width = cx;
    list.height = cy;
}

} // namespace kivak
