/*
 * Turns an Image into PNG bytes and back through libpng's row interface, with memory in place of
 * files on both sides. Pixels are held as 32-bit numbers with alpha in the top byte, then red,
 * green and blue, while PNG rows hold red, green, blue, alpha, so both directions reorder the
 * bytes. A libpng error arrives as a C++ exception from the error handler; each direction catches
 * it only to free libpng's structures, then lets it go on to the caller.
 */
#include "png.h"

#include <cstring>
#include <png.h>
#include <stdexcept>

namespace kivak::command {

namespace {

// The largest picture taken from an import: an icon list's pictures are 32x32 at most, but a person may have
// edited the export; anything this size is surely not an icon and would only cost memory.
constexpr png_uint_32 kLargestSide = 1024;

struct Reader {
    std::string_view bytes;
    size_t at = 0;
};

// libpng requires that an error handler does not return, and the throw keeps to that: code after a
// png_error call is not reached.
[[noreturn]] void fail(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("the picture is not a readable PNG (") + message + ")");
}

void warn(png_structp, png_const_charp) {}

} // namespace

std::string encodePng(const Image& image) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
    if (!png) throw std::runtime_error("out of memory");
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, size_t length) {
                static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
            },
            nullptr);
        // Small pictures: the fastest compression costs a few bytes and saves most of the time.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // The header has to be set before this call, and this call has to come before the first
        // row.
        png_write_info(png, info);
        std::string row(static_cast<size_t>(image.width) * 4, '\0');
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                const uint32_t argb =
                    image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
                char* pixel = &row[static_cast<size_t>(x) * 4];
                // Each cast keeps the low byte of the shifted value: 0x80FF4020 is written as FF
                // 40 20 80.
                pixel[0] = static_cast<char>(argb >> 16);
                pixel[1] = static_cast<char>(argb >> 8);
                pixel[2] = static_cast<char>(argb);
                pixel[3] = static_cast<char>(argb >> 24);
            }
            png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
        }
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

Image decodePng(std::string_view bytes) {
    // This only looks at the signature; the reader still starts at 0, because libpng reads those
    // eight bytes again itself.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        throw std::runtime_error("the picture is not a PNG");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
    if (!png) throw std::runtime_error("out of memory");
    png_infop info = png_create_info_struct(png);
    Reader reader{bytes};
    Image image;
    try {
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, size_t length) {
            auto* r = static_cast<Reader*>(png_get_io_ptr(p));
            // `at` never passes the size, so the subtraction cannot wrap, and a short input stops
            // here before the copy.
            if (length > r->bytes.size() - r->at) png_error(p, "it ends early");
            std::memcpy(data, r->bytes.data() + r->at, length);
            r->at += length;
        });
        // Has to come before png_read_info, which then refuses a larger side from the header,
        // before the pixel buffer is sized from it.
        png_set_user_limits(png, kLargestSide, kLargestSide);
        png_read_info(png, info);
        // Any PNG a person may have saved over an icon becomes eight-bit RGBA.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Only pictures without alpha get the opaque 0xFF; alpha that is there, or that the
        // expansion made from a transparent colour, stays.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        // Applies the conversions to `info`; without it the row size checked below would still be
        // that of the file's own format.
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected pixel layout");
        std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
        // The rows point into `pixels`, which must not be resized until the image is read. All are
        // given at once since an interlaced picture fills them over several passes.
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * 4]);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        image.width = static_cast<int32_t>(width);
        image.height = static_cast<int32_t>(height);
        image.pixels.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(&pixels[i * 4]);
            // The reverse of the writer's order: bytes FF 40 20 80 become 0x80FF4020.
            image.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                              static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

} // namespace kivak::command
