#include "IconFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "Pixmaps.h"
#include "core/byte_cursor.h"
#include "core/dib.h"
#include "core/error.h"
#include "core/files.h"

// The icon directory is read here and the BMP images by the core's bitmap reader rather than by Qt's ico
// plugin: it drops the AND mask of 24-bit images, cannot read 16-bit ones, turns 32-bit images without alpha
// fully transparent and takes cursors for icons. Doing it ourselves also lets every size be checked against
// the bytes before anything is allocated. PNG images go to Qt's PNG reader once their header has been checked.

namespace kivak::ui {

namespace {

constexpr int kLargeSide = 32;
constexpr int kSmallSide = 16;
constexpr int kMaxSide = dib::kIconImage.maxSide; // PNG images are held to the same bound as BMP ones
// A file whose first few candidates all fail to decode is not worth more work.
constexpr int kMaxDecodeAttempts = 8;

constexpr const char* kInvalidIcon = "アイコンイメージが不正です";

[[noreturn]] void invalidIcon() {
    throw Error(message(kInvalidIcon));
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
    dib::BitmapView bitmap; // BMP images only: headers checked, rows kept in `bytes` until decoded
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

std::optional<Entry> describeBmp(Bytes b) {
    ByteCursor in(std::string_view(reinterpret_cast<const char*>(b.data), b.size), kInvalidIcon);
    Entry entry;
    try {
        entry.bitmap = dib::BitmapView::read(in, dib::kIconImage);
    } catch (const Error&) {
        return std::nullopt; // one image we cannot read; others of the file may do
    }
    entry.bytes = b;
    entry.width = entry.bitmap.width();
    entry.height = entry.bitmap.height();
    entry.depth = entry.bitmap.bitCount();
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
            std::optional<kivak::Image> image = entry.png ? decodePng(entry) : entry.bitmap.toImage();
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
