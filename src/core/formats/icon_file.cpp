#include "core/formats/icon_file.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core/formats/byte_cursor.h"
#include "core/formats/dib.h"
#include "core/text/error.h"

// BMP images are read by the core's bitmap reader rather than by a general image library: those drop the
// AND mask of 24-bit images, cannot read 16-bit ones, turn 32-bit images without alpha fully transparent and
// take cursors for icons.

namespace kivak::icon_file {

namespace {

constexpr ErrorCode kInvalidIcon = ErrorCode::InvalidIcon;
static_assert(kMaxSide == dib::kIconImage.maxSide, "PNG images are held to the same bound as BMP ones");

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

bool isPng(std::string_view image) {
    return image.starts_with(kPngSignature);
}

uint32_t bigEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

std::optional<ImageEntry> describePng(std::string_view image) {
    // The signature must be followed by the IHDR chunk: length 13, type, width, height, depth, colour type.
    constexpr size_t kIhdrEnd = 8 + 8 + 13;
    if (image.size() < kIhdrEnd || bigEndian32(image, 8) != 13 || image.substr(12, 4) != "IHDR") return std::nullopt;
    uint32_t width = bigEndian32(image, 16);
    uint32_t height = bigEndian32(image, 20);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return std::nullopt;
    int channels = 0;
    switch (static_cast<uint8_t>(image[25])) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 2: // RGB
        channels = 3;
        break;
    case 6: // RGBA
        channels = 4;
        break;
    default:
        return std::nullopt;
    }
    int bitDepth = static_cast<uint8_t>(image[24]);
    return ImageEntry{image, static_cast<int>(width), static_cast<int>(height), std::min(32, bitDepth * channels),
                      true};
}

// Only the fields that rank the image, held to the bounds the bitmap reader applies to them; the colour
// table, the pixels and the mask wait until the image is a candidate.
std::optional<ImageEntry> describeBmp(std::string_view image) {
    constexpr uint32_t kInfoHeaderSize = 40;
    ByteCursor in(image, kInvalidIcon);
    if (in.remaining() < kInfoHeaderSize) return std::nullopt;
    uint32_t headerSize = in.read<uint32_t>();
    int32_t width = in.read<int32_t>();
    int32_t heightWithMask = in.read<int32_t>();
    in.skip(2); // planes
    uint16_t bitCount = in.read<uint16_t>();
    if (headerSize < kInfoHeaderSize || width < 1 || width > kMaxSide || heightWithMask < 2 ||
        heightWithMask > 2 * kMaxSide)
        return std::nullopt;
    static constexpr uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(kDepths), std::end(kDepths), bitCount) == std::end(kDepths)) return std::nullopt;
    return ImageEntry{image, width, heightWithMask / 2, bitCount, false};
}

std::optional<dib::BitmapView> readBmp(const ImageEntry& entry) {
    ByteCursor in(entry.bytes, kInvalidIcon);
    try {
        return dib::BitmapView::read(in, dib::kIconImage);
    } catch (const Error&) {
        return std::nullopt;
    }
}

[[noreturn]] void invalidIcon() {
    throw Error(kInvalidIcon);
}

// Decodes candidates at most once for both cells and remembers the ones that fail. Every decoded picture is
// taken by a cell, so at most two are held.
class Chooser {
public:
    Chooser(const std::vector<ImageEntry>& images, const PngDecoder& decodePng)
        : images_(images), decodePng_(decodePng), outcome_(images.size(), Outcome::Untried) {}

    kivak::Image bestFor(int side) {
        int attempts = 0;
        for (size_t index : preferenceOrder(images_, side)) {
            const ImageEntry& entry = images_[index];
            // A BMP image is checked in full before it counts as a candidate: one the checks refuse was only
            // described from its header and costs no attempt.
            std::optional<dib::BitmapView> bitmap;
            if (!entry.png && outcome_[index] == Outcome::Untried) {
                bitmap = readBmp(entry);
                if (!bitmap) outcome_[index] = Outcome::Unreadable;
            }
            if (outcome_[index] == Outcome::Unreadable) continue;
            if (attempts++ == kMaxDecodeAttempts) break;
            if (outcome_[index] == Outcome::Untried) decode(index, bitmap);
            if (outcome_[index] == Outcome::Decoded) return decoded_.at(index);
        }
        invalidIcon();
    }

private:
    enum class Outcome { Untried, Unreadable, Failed, Decoded };

    void decode(size_t index, const std::optional<dib::BitmapView>& bitmap) {
        const ImageEntry& entry = images_[index];
        std::optional<kivak::Image> image = bitmap ? bitmap->toImage() : decodePng_(entry);
        if (image && (image->width != entry.width || image->height != entry.height ||
                      image->pixels.size() != static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height)))
            image.reset();
        if (!image) {
            outcome_[index] = Outcome::Failed;
            return;
        }
        clearTransparentColours(*image);
        decoded_.emplace(index, std::move(*image));
        outcome_[index] = Outcome::Decoded;
    }

    const std::vector<ImageEntry>& images_;
    const PngDecoder& decodePng_;
    std::vector<Outcome> outcome_;
    std::map<size_t, kivak::Image> decoded_;
};

} // namespace

std::vector<ImageEntry> readDirectory(std::string_view file) {
    constexpr size_t kHeader = 6, kEntry = 16;
    ByteCursor in(file, kInvalidIcon);
    in.require(file.size() >= kHeader);
    uint16_t reserved = in.read<uint16_t>();
    uint16_t type = in.read<uint16_t>();
    in.require(reserved == 0 && type == 1); // type 2 is a cursor
    size_t count = in.count(in.read<uint16_t>(), kEntry);
    in.require(count > 0);
    std::vector<ImageEntry> images;
    images.reserve(std::min(count, kMaxImages));
    for (size_t i = 0; i < count; ++i) {
        in.skip(8); // width, height, colours, reserved, planes, bit count: only hints
        size_t length = in.read<uint32_t>();
        size_t offset = in.read<uint32_t>();
        // An image reaching past the end means a damaged file, not merely one image to pass over.
        in.require(offset <= file.size() && length <= file.size() - offset);
        if (i >= kMaxImages) continue;
        std::string_view image = file.substr(offset, length);
        std::optional<ImageEntry> entry = isPng(image) ? describePng(image) : describeBmp(image);
        if (entry) images.push_back(*entry);
    }
    in.require(!images.empty());
    return images;
}

std::vector<size_t> preferenceOrder(const std::vector<ImageEntry>& images, int side) {
    auto rank = [side](const ImageEntry& e) {
        int64_t area = int64_t{e.width} * e.height;
        if (e.width == side && e.height == side) return std::pair{0, int64_t{0}};
        if (e.width >= side && e.height >= side) return std::pair{1, area};
        return std::pair{2, -area};
    };
    std::vector<size_t> order(images.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        auto ra = rank(images[a]), rb = rank(images[b]);
        if (ra != rb) return ra < rb;
        return images[a].depth > images[b].depth;
    });
    return order;
}

BestImages readBestImages(std::string_view file, const PngDecoder& decodePng) {
    std::vector<ImageEntry> images = readDirectory(file);
    Chooser chooser(images, decodePng);
    BestImages best;
    best.large = chooser.bestFor(kLargeSide);
    best.small = chooser.bestFor(kSmallSide);
    return best;
}

void clearTransparentColours(kivak::Image& image) {
    for (uint32_t& pixel : image.pixels)
        if ((pixel >> 24) == 0) pixel = 0;
}

} // namespace kivak::icon_file
