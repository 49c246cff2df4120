// The pictures' PNG as written by hand: libpng's own reader takes each back to the very pixels, through one writer
// used for picture after picture as the export uses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>

#include "picture_png.h"

using kivak::Image;
using kivak::command::decodePng;
using kivak::command::encodePng;
using kivak::command::PngWriter;

namespace {

template <typename Pixel> Image picture(int32_t width, int32_t height, Pixel pixel) {
    Image image{width, height, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(pixel(x, y));
    return image;
}

struct Case {
    const char* name;
    Image image;
};

std::vector<Case> cases() {
    std::mt19937 random(7);
    return {
        {"opaque 16x16",
         picture(16, 16, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16); })},
        // Soft edges, and transparent pixels whose colour is kept as it is, not made black.
        {"alpha 32x32", picture(32, 32,
                                [](int x, int y) {
                                    const uint32_t alpha = uint32_t(x + y) * 4;
                                    return alpha << 24 | 0x00123456u | uint32_t(x) << 8;
                                })},
        {"transparent colours 16x16",
         picture(16, 16, [](int x, int y) { return uint32_t(x * 0x010203 + y * 0x030201); })},
        {"all zero 32x32", picture(32, 32, [](int, int) { return 0u; })},
        {"one pixel", picture(1, 1, [](int, int) { return 0x80FF0001u; })},
        {"odd 3x5", picture(3, 5, [](int x, int y) { return 0xFF00FF00u ^ uint32_t(x * 77 + y * 1013); })},
        {"odd 17x9", picture(17, 9, [](int x, int y) { return uint32_t(x) << 24 | uint32_t(y) << 4; })},
        // Noise does not compress: the data chunk is larger than the pixels.
        {"noise 48x48", picture(48, 48, [&random](int, int) { return uint32_t(random()); })},
        {"wide 256x1", picture(256, 1, [](int x, int) { return uint32_t(x) * 0x01010101u; })},
        {"tall 1x256", picture(1, 256, [](int, int y) { return 0xFF000000u | uint32_t(y); })},
    };
}

TEST(PicturePng, LibpngReadsBackEveryPixel) {
    PngWriter writer;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string png = writer.encode(c.image);
        ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(decodePng(png, c.image.width, c.image.height), c.image);
    }
}

// A writer carries nothing from one picture to the next: after any others, a picture's bytes are those a fresh
// writer makes of it.
TEST(PicturePng, OneWriterForManyPicturesCarriesNothingOver) {
    const std::vector<Case> all = cases();
    PngWriter writer;
    for (const Case& c : all)
        writer.encode(c.image);
    for (auto c = all.rbegin(); c != all.rend(); ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(writer.encode(c->image), encodePng(c->image));
    }
}

// A broken header or data chunk is refused by the reader, so the checksums written are the ones it checks.
TEST(PicturePng, ReaderChecksTheWrittenChecksums) {
    const Image image = cases()[1].image;
    const std::string png = encodePng(image);
    for (size_t at : {size_t(8 + 8 + 13), png.size() - 12 - 1}) {
        SCOPED_TRACE(at);
        std::string broken = png;
        broken[at] = static_cast<char>(broken[at] ^ 1);
        EXPECT_THROW(decodePng(broken, image.width, image.height), std::runtime_error);
    }
}

TEST(PicturePng, RefusesPixelsThatDoNotMatchTheSize) {
    for (const Image& image : {Image{2, 2, {1, 2, 3}}, Image{0, 0, {}}, Image{-1, -1, {1}}}) {
        SCOPED_TRACE(image.width);
        EXPECT_THROW(encodePng(image), std::runtime_error);
    }
}

} // namespace
