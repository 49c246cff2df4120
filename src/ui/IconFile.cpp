#include "IconFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "Pixmaps.h"
#include "core/error.h"
#include "core/files.h"

// The icon directory and the BMP images are read here rather than by Qt's ico plugin: it drops the AND mask
// of 24-bit images, cannot read 16-bit ones, turns 32-bit images without alpha fully transparent and takes
// cursors for icons. Doing it ourselves also lets every size be checked against the bytes before anything is
// allocated. PNG images go to Qt's PNG reader once their header has been checked.

namespace kivak::ui {

namespace {

constexpr int kLargeSide = 32;
constexpr int kSmallSide = 16;
constexpr int kMaxSide = 256;
// A file whose first few candidates all fail to decode is not worth more work.
constexpr int kMaxDecodeAttempts = 8;

[[noreturn]] void invalidIcon() {
    throw Error(message("アイコンイメージが不正です"));
}

// Little- and big-endian reads at positions already checked against the size.
struct Bytes {
    const unsigned char* data;
    size_t size;

    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    uint32_t u32be(size_t at) const {
        return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
               static_cast<uint32_t>(data[at + 2]) << 8 | static_cast<uint32_t>(data[at + 3]);
    }
    Bytes slice(size_t at, size_t length) const { return {data + at, length}; }
};

// One usable image of the file, described from its own header (the directory's sizes are only hints).
struct Entry {
    Bytes bytes{nullptr, 0};
    int width = 0;
    int height = 0;
    int depth = 0; // bits per pixel, for choosing between images of one size
    bool png = false;

    // BMP images only; every offset is relative to `bytes` and already known to lie inside it.
    uint32_t compression = 0;
    size_t paletteOffset = 0;
    int paletteCount = 0;
    size_t pixelOffset = 0;
    size_t pixelStride = 0;
    std::optional<size_t> maskOffset; // missing only for 32-bit images, whose alpha then stands alone
    size_t maskStride = 0;
    uint32_t channelMasks[4] = {}; // red, green, blue, alpha of 16- and 32-bit pixels
};

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(Bytes b) {
    return b.size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, b.data);
}

std::optional<Entry> describePng(Bytes b) {
    // The signature must be followed by the IHDR chunk: length 13, type, width, height, depth, colour type.
    if (b.size < 8 + 8 + 13) return std::nullopt;
    if (b.u32be(8) != 13 || std::string_view(reinterpret_cast<const char*>(b.data + 12), 4) != "IHDR")
        return std::nullopt;
    uint32_t width = b.u32be(16);
    uint32_t height = b.u32be(20);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return std::nullopt;
    int bitDepth = b.data[24];
    int channels = 1;
    switch (b.data[25]) {
    case 0:
        channels = 1;
        break; // grey
    case 2:
        channels = 3;
        break; // RGB
    case 3:
        channels = 1;
        break; // palette
    case 4:
        channels = 2;
        break; // grey + alpha
    case 6:
        channels = 4;
        break; // RGBA
    default:
        return std::nullopt;
    }
    Entry entry;
    entry.bytes = b;
    entry.width = static_cast<int>(width);
    entry.height = static_cast<int>(height);
    entry.depth = std::min(32, bitDepth * channels);
    entry.png = true;
    return entry;
}

size_t rowStride(int width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

std::optional<Entry> describeBmp(Bytes b) {
    constexpr size_t kInfoHeader = 40;
    if (b.size < kInfoHeader) return std::nullopt;
    uint32_t headerSize = b.u32(0);
    if (headerSize < kInfoHeader || headerSize > b.size) return std::nullopt;
    int32_t width = b.i32(4);
    int32_t doubledHeight = b.i32(8); // colour rows and mask rows; icons are always stored bottom-up
    int bpp = b.u16(14);
    uint32_t compression = b.u32(16);
    uint32_t colorsUsed = b.u32(32);
    if (width < 1 || width > kMaxSide || doubledHeight < 2 || doubledHeight > 2 * kMaxSide) return std::nullopt;

    Entry entry;
    entry.bytes = b;
    entry.width = width;
    entry.height = doubledHeight / 2;
    entry.depth = bpp;
    entry.compression = compression;

    constexpr uint32_t kRgb = 0, kBitfields = 3;
    size_t at = headerSize;
    switch (bpp) {
    case 1:
    case 4:
    case 8:
        if (compression != kRgb || colorsUsed > (1u << bpp)) return std::nullopt;
        entry.paletteCount = colorsUsed ? static_cast<int>(colorsUsed) : 1 << bpp;
        break;
    case 16:
    case 32:
        if (compression == kBitfields) {
            // The three colour masks follow a plain info header; larger headers carry them (and alpha) inside.
            if (headerSize == kInfoHeader) {
                if (b.size - at < 12) return std::nullopt;
                at += 12;
            } else if (headerSize < 52) {
                return std::nullopt;
            }
            for (int i = 0; i < 3; ++i)
                entry.channelMasks[i] = b.u32(kInfoHeader + 4 * i);
            if (headerSize >= 56) entry.channelMasks[3] = b.u32(52);
        } else if (compression == kRgb) {
            if (bpp == 16) {
                entry.channelMasks[0] = 0x7C00, entry.channelMasks[1] = 0x03E0, entry.channelMasks[2] = 0x001F;
            } else {
                entry.channelMasks[0] = 0x00FF0000, entry.channelMasks[1] = 0x0000FF00;
                entry.channelMasks[2] = 0x000000FF, entry.channelMasks[3] = 0xFF000000;
            }
        } else {
            return std::nullopt;
        }
        [[fallthrough]];
    case 24:
        if ((bpp == 24 && compression != kRgb) || colorsUsed > 256) return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    // Deeper images may still carry a colour table (a display hint); it only has to be stepped over.
    size_t paletteEntries = bpp <= 8 ? static_cast<size_t>(entry.paletteCount) : colorsUsed;
    if (b.size - at < paletteEntries * 4) return std::nullopt;
    entry.paletteOffset = at;
    at += paletteEntries * 4;

    entry.pixelStride = rowStride(entry.width, bpp);
    size_t pixelBytes = entry.pixelStride * static_cast<size_t>(entry.height);
    if (b.size - at < pixelBytes) return std::nullopt;
    entry.pixelOffset = at;
    at += pixelBytes;

    entry.maskStride = rowStride(entry.width, 1);
    size_t maskBytes = entry.maskStride * static_cast<size_t>(entry.height);
    if (b.size - at >= maskBytes)
        entry.maskOffset = at;
    else if (bpp != 32)
        return std::nullopt;
    return entry;
}

// The usable images of the file. Throws when the file is no icon or is damaged; images in an encoding we do
// not read or larger than 256 are passed over.
std::vector<Entry> readDirectory(Bytes file) {
    constexpr size_t kHeader = 6, kEntry = 16;
    if (file.size < kHeader || file.u16(0) != 0 || file.u16(2) != 1) invalidIcon();
    size_t count = file.u16(4);
    if (count == 0 || (file.size - kHeader) / kEntry < count) invalidIcon();
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        size_t at = kHeader + i * kEntry;
        size_t length = file.u32(at + 8);
        size_t offset = file.u32(at + 12);
        // An image reaching past the end means a damaged file, not merely one image to pass over.
        if (offset > file.size || length > file.size - offset) invalidIcon();
        Bytes image = file.slice(offset, length);
        std::optional<Entry> entry = isPng(image) ? describePng(image) : describeBmp(image);
        if (entry) entries.push_back(*entry);
    }
    if (entries.empty()) invalidIcon();
    return entries;
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    uint32_t bits = mask >> shift;
    uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(value * 255 / bits);
}

kivak::Image decodeBmp(const Entry& entry) {
    const Bytes& b = entry.bytes;
    kivak::Image image;
    image.width = entry.width;
    image.height = entry.height;
    image.pixels.resize(static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height));
    bool anyAlpha = false;
    for (int y = 0; y < entry.height; ++y) {
        size_t row = entry.pixelOffset + static_cast<size_t>(entry.height - 1 - y) * entry.pixelStride;
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(entry.width);
        for (int x = 0; x < entry.width; ++x) {
            uint32_t argb = 0;
            if (entry.depth <= 8) {
                size_t bit = static_cast<size_t>(x) * static_cast<size_t>(entry.depth);
                int shift = 8 - entry.depth - static_cast<int>(bit % 8);
                int index = (b.data[row + bit / 8] >> shift) & ((1 << entry.depth) - 1);
                if (index < entry.paletteCount) {
                    size_t colour = entry.paletteOffset + static_cast<size_t>(index) * 4;
                    argb = 0xFF000000u | b.data[colour + 2] << 16 | b.data[colour + 1] << 8 | b.data[colour];
                } else {
                    argb = 0xFF000000u;
                }
            } else if (entry.depth == 24) {
                const unsigned char* p = b.data + row + static_cast<size_t>(x) * 3;
                argb = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
            } else {
                uint32_t pixel = entry.depth == 16 ? b.u16(row + static_cast<size_t>(x) * 2)
                                                   : b.u32(row + static_cast<size_t>(x) * 4);
                uint8_t alpha = channel(pixel, entry.channelMasks[3]);
                anyAlpha = anyAlpha || alpha != 0;
                argb = static_cast<uint32_t>(alpha) << 24 | channel(pixel, entry.channelMasks[0]) << 16 |
                       channel(pixel, entry.channelMasks[1]) << 8 | channel(pixel, entry.channelMasks[2]);
            }
            out[x] = argb;
        }
    }
    // A 32-bit image with real alpha is drawn by its alpha; any other by its AND mask (1 = transparent).
    bool useMask = !(entry.depth == 32 && anyAlpha);
    for (int y = 0; y < entry.height; ++y) {
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(entry.width);
        size_t row =
            entry.maskOffset ? *entry.maskOffset + static_cast<size_t>(entry.height - 1 - y) * entry.maskStride : 0;
        for (int x = 0; x < entry.width; ++x) {
            if (useMask) {
                bool transparent = entry.maskOffset && (b.data[row + x / 8] >> (7 - x % 8) & 1);
                out[x] = transparent ? 0 : (out[x] | 0xFF000000u);
            } else if ((out[x] >> 24) == 0) {
                out[x] = 0;
            }
        }
    }
    return image;
}

std::optional<kivak::Image> decodePng(const Entry& entry) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(entry.bytes.data),
                                               static_cast<qsizetype>(entry.bytes.size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.width() != entry.width || image.height() != entry.height) return std::nullopt;
    return fromQImage(image);
}

// Transparent pixels carry no colour, so that equal pictures are equal images.
void clearTransparentColours(kivak::Image& image) {
    for (uint32_t& pixel : image.pixels)
        if ((pixel >> 24) == 0) pixel = 0;
}

kivak::Image scaledTo(const kivak::Image& image, int side) {
    if (image.width == side && image.height == side) return image;
    // Icons fill their cell as Windows draws them: stretched, whatever their proportions.
    kivak::Image result =
        fromQImage(toQImage(image).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    clearTransparentColours(result);
    return result;
}

// Images in the order they suit a cell of side x side: the exact size (deepest colour first), then the
// smallest of the larger ones (shrinking keeps detail), then the largest of the smaller ones.
std::vector<size_t> preferenceOrder(const std::vector<Entry>& entries, int side) {
    auto rank = [side](const Entry& e) {
        int64_t area = int64_t{e.width} * e.height;
        if (e.width == side && e.height == side) return std::pair{0, int64_t{0}};
        if (e.width >= side && e.height >= side) return std::pair{1, area};
        return std::pair{2, -area};
    };
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        auto ra = rank(entries[a]), rb = rank(entries[b]);
        if (ra != rb) return ra < rb;
        return entries[a].depth > entries[b].depth;
    });
    return order;
}

class Decoder {
public:
    explicit Decoder(const std::vector<Entry>& entries) : entries_(entries) {}

    // The best image for the cell that decodes, scaled to it.
    kivak::Image bestFor(int side) {
        int attempts = 0;
        for (size_t index : preferenceOrder(entries_, side)) {
            if (attempts++ == kMaxDecodeAttempts) break;
            if (const kivak::Image* image = decoded(index)) return scaledTo(*image, side);
        }
        invalidIcon();
    }

private:
    const kivak::Image* decoded(size_t index) {
        auto found = cache_.find(index);
        if (found == cache_.end()) {
            const Entry& entry = entries_[index];
            std::optional<kivak::Image> image = entry.png ? decodePng(entry) : decodeBmp(entry);
            if (image) clearTransparentColours(*image);
            found = cache_.emplace(index, std::move(image)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    const std::vector<Entry>& entries_;
    std::map<size_t, std::optional<kivak::Image>> cache_;
};

} // namespace

LoadedIcon loadIconBytes(const QByteArray& bytes) {
    Bytes file{reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size())};
    std::vector<Entry> entries = readDirectory(file);
    Decoder decoder(entries);
    LoadedIcon icon;
    icon.large = decoder.bestFor(kLargeSide);
    icon.small = decoder.bestFor(kSmallSide);
    return icon;
}

LoadedIcon loadIconFile(const std::string& nativePath) {
    std::string bytes = readWholeFile(nativePath);
    return loadIconBytes(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace kivak::ui
