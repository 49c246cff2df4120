#include "picture_png.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <png.h>
#include <zlib.h>

#include "failure.h"

namespace kivak::command {

namespace {

// Pixels as the model keeps them, 0xAARRGGBB, are B, G, R, A in memory on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "pictures are laid out for little-endian machines");

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

void appendBigEndian(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

// A chunk whose data has already been appended after its length and type: its CRC covers the type and the data.
void closeChunk(std::string& out, size_t typeAt) {
    const auto* type = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    appendBigEndian(out,
                    static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(out.size() - typeAt))));
}

void appendChunkHeader(std::string& out, uint32_t length, const char (&type)[5]) {
    appendBigEndian(out, length);
    out.append(type, 4);
}

} // namespace

PngWriter::PngWriter() {
    // The fastest level: on filtered icons it packs within a few per cent of the default, in a fraction of the
    // time. A small memory level keeps the hash table that each picture's reset clears small.
    if (deflateInit2(&stream_, 1, Z_DEFLATED, 15, 4, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Failure("a picture could not be written as PNG (no memory for its compressor)");
}

PngWriter::~PngWriter() {
    deflateEnd(&stream_);
}

std::string PngWriter::encode(const Image& image) {
    const auto width = static_cast<size_t>(image.width), height = static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != width * height ||
        width > (std::numeric_limits<uInt>::max() / 4 - 1) / std::max<size_t>(height, 1))
        throw Failure("a picture could not be written as PNG (its size does not match its pixels)");
    // Eight-bit R, G, B, A, each row filtered by the pixel to its left ("Sub"): an icon's flat areas and even
    // gradients become runs that the fastest level finds, where the raw bytes would mostly be literals. One filter
    // for all rows, since trying each for every row would cost more than it saves on pictures this small.
    const size_t rowBytes = 1 + 4 * width;
    rows_.resize(rowBytes * height);
    auto* row = reinterpret_cast<unsigned char*>(rows_.data());
    const uint32_t* pixel = image.pixels.data();
    for (size_t y = 0; y < height; ++y) {
        *row++ = 1;
        uint32_t left = 0;
        for (size_t x = 0; x < width; ++x, ++pixel, row += 4) {
            // Each channel's difference modulo 256, as the filter defines it.
            row[0] = static_cast<unsigned char>((*pixel >> 16) - (left >> 16));
            row[1] = static_cast<unsigned char>((*pixel >> 8) - (left >> 8));
            row[2] = static_cast<unsigned char>(*pixel - left);
            row[3] = static_cast<unsigned char>((*pixel >> 24) - (left >> 24));
            left = *pixel;
        }
    }

    std::string out("\x89PNG\r\n\x1a\n", 8);
    appendChunkHeader(out, 13, "IHDR");
    appendBigEndian(out, static_cast<uint32_t>(width));
    appendBigEndian(out, static_cast<uint32_t>(height));
    out.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, adaptive filtering, not interlaced
    closeChunk(out, 12);

    if (deflateReset(&stream_) != Z_OK) throw Failure("a picture could not be written as PNG (its compressor failed)");
    const size_t lengthAt = out.size();
    const size_t bound = deflateBound(&stream_, static_cast<uLong>(rows_.size()));
    appendChunkHeader(out, 0, "IDAT");
    const size_t dataAt = out.size();
    out.resize(dataAt + bound);
    stream_.next_in = reinterpret_cast<Bytef*>(rows_.data());
    stream_.avail_in = static_cast<uInt>(rows_.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data() + dataAt);
    stream_.avail_out = static_cast<uInt>(bound);
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
        throw Failure("a picture could not be written as PNG (its compressor failed)");
    const size_t dataLength = bound - stream_.avail_out;
    out.resize(dataAt + dataLength);
    for (int i = 0; i < 4; ++i)
        out[lengthAt + static_cast<size_t>(i)] = static_cast<char>(dataLength >> (24 - 8 * i));
    closeChunk(out, lengthAt + 4);

    appendChunkHeader(out, 0, "IEND");
    closeChunk(out, out.size() - 4);
    return out;
}

std::string encodePng(const Image& image) {
    return PngWriter().encode(image);
}

namespace {

// Reads the header: a PNG of the given size, or a plain English reason.
void beginReading(PngImage& png, std::string_view bytes, int32_t width, int32_t height) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        throw Failure("the picture is not a PNG", Failure::Kind::BadData);
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        throw Failure(std::string("the picture is not a readable PNG (") + png.image.message + ")",
                      Failure::Kind::BadData);
    if (png.image.width != static_cast<png_uint_32>(width) || png.image.height != static_cast<png_uint_32>(height))
        throw Failure("the picture is " + std::to_string(png.image.width) + "x" + std::to_string(png.image.height) +
                          ", not " + std::to_string(width) + "x" + std::to_string(height) + " as its list",
                      Failure::Kind::BadData);
}

} // namespace

void checkPngHeader(std::string_view bytes, int32_t width, int32_t height) {
    PngImage png;
    beginReading(png, bytes, width, height);
}

Image decodePng(std::string_view bytes, int32_t width, int32_t height) {
    PngImage png;
    beginReading(png, bytes, width, height);
    png.image.format = PNG_FORMAT_BGRA;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!png_image_finish_read(&png.image, nullptr, image.pixels.data(), 0, nullptr))
        throw Failure(std::string("the picture is not a readable PNG (") + png.image.message + ")",
                      Failure::Kind::BadData);
    return image;
}

} // namespace kivak::command
