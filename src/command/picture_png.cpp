#include "picture_png.h"

#include <bit>
#include <cstring>
#include <png.h>
#include <stdexcept>

namespace kivak::command {

namespace {

// Pixels as the model keeps them, 0xAARRGGBB, are B, G, R, A in memory on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "pictures are laid out for little-endian machines");

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

} // namespace

std::string encodePng(const Image& image) {
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_BGRA;
    // Into room for the largest PNG these pixels can make, so that they are compressed once, not once to learn
    // the size and again to write. The pictures are icons of a few hundred pixels, which a fast zlib level without
    // filters packs nearly as tightly as its default, in a fraction of the time.
    png.image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("a picture could not be written as PNG (") + png.image.message + ")");
    out.resize(size);
    return out;
}

namespace {

// Reads the header: a PNG of the given size, or a plain English reason.
void beginReading(PngImage& png, std::string_view bytes, int32_t width, int32_t height) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        throw std::runtime_error("the picture is not a PNG");
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        throw std::runtime_error(std::string("the picture is not a readable PNG (") + png.image.message + ")");
    if (png.image.width != static_cast<png_uint_32>(width) || png.image.height != static_cast<png_uint_32>(height))
        throw std::runtime_error("the picture is " + std::to_string(png.image.width) + "x" +
                                 std::to_string(png.image.height) + ", not " + std::to_string(width) + "x" +
                                 std::to_string(height) + " as its list");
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
        throw std::runtime_error(std::string("the picture is not a readable PNG (") + png.image.message + ")");
    return image;
}

} // namespace kivak::command
