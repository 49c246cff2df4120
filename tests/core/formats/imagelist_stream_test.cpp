#include "core/formats/imagelist_stream.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "core/formats/byte_cursor.h"
#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;

namespace {

const char* const kReadFailure = "ImageListRead";
const char* const kWriteFailure = "ImageListWrite";

// A BMP file written field by field, independent of the code under test.
struct Dib {
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    std::string rows;
    std::vector<uint32_t> table = {};
    uint32_t compression = 0;
    std::vector<uint32_t> masks = {};

    std::string file() const {
        auto headers = static_cast<uint32_t>(14 + 40 + 4 * (masks.size() + table.size()));
        std::string out = "BM" + le(headers, uint32_t{0}, headers) +                            // file header
                          le(uint32_t{40}, width, height, uint16_t{1}, bitCount, compression) + // information
                          le(static_cast<uint32_t>(rows.size()), 0, 0, static_cast<uint32_t>(table.size()), 0);
        for (uint32_t m : masks)
            out += le(m);
        for (uint32_t c : table)
            out += le(c);
        return out + rows;
    }
};

const Dib kMaskBlackWhite{0, 0, 1, "", {0x000000, 0xFFFFFF}};

std::string header(int16_t count, int16_t capacity, int16_t cx, int16_t cy, uint16_t flags = 0x00FF) {
    return "IL" + le(uint16_t{0x0101}, count, capacity, int16_t{4}, cx, cy, uint32_t{0xFFFFFFFF}, flags) +
           le(int16_t{-1}, int16_t{-1}, int16_t{-1}, int16_t{-1});
}

Image image(int size, const std::function<uint32_t(int x, int y)>& pixel) {
    Image result{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            result.pixels.push_back(pixel(x, y));
    return result;
}

// The status balls: a circle about 13 pixels across, a 2x2 white highlight at its upper left and a darker
// shade along its lower right edge, on a transparent background.
Image ball(uint32_t colour, uint32_t shade) {
    return image(16, [&](int x, int y) -> uint32_t {
        int dx = x - 7, dy = y - 7;
        if (dx * dx + dy * dy > 42) return 0;
        if ((x == 4 || x == 5) && (y == 4 || y == 5)) return 0xFFFFFFFF;
        if (dx + dy >= 6) return shade;
        return colour;
    });
}

uint16_t to555(uint32_t argb) {
    return static_cast<uint16_t>((argb >> 19 & 0x1F) << 10 | (argb >> 11 & 0x1F) << 5 | (argb >> 3 & 0x1F));
}

uint32_t from555(uint32_t argb) {
    if (argb == 0) return 0;
    auto q = [](uint32_t c) { return ((c >> 3) * 255 + 15) / 31; };
    return 0xFF000000 | q(argb >> 16 & 0xFF) << 16 | q(argb >> 8 & 0xFF) << 8 | q(argb & 0xFF);
}

TEST(ImageListStream, ReadsTheStatusBallSampleOfTheLayout) {
    const std::vector<Image> balls = {ball(0xFF00FFFF, 0xFF008383), ball(0xFFFFFF00, 0xFF838300),
                                      ball(0xFFFF0000, 0xFF830000)};
    // A 64x32 picture at 16 bits (5-5-5) with the balls in cells 0 to 2 of the top row, cells 3 to 7 black;
    // the mask sets the bits of transparent pixels and leaves the empty cells 0.
    std::string colourRows, maskRows;
    for (int row = 31; row >= 0; --row) {
        uint64_t maskBits = 0;
        for (int x = 0; x < 64; ++x) {
            uint32_t argb = row < 16 && x < 48
                                ? balls[static_cast<size_t>(x / 16)].pixels[static_cast<size_t>(row * 16 + x % 16)]
                                : 0xFF000000;
            bool transparent = (argb >> 24) == 0;
            colourRows += le(transparent ? uint16_t{0} : to555(argb));
            if (transparent) maskBits |= uint64_t{1} << (63 - x);
        }
        for (int b = 7; b >= 0; --b)
            maskRows.push_back(static_cast<char>(maskBits >> (8 * b)));
    }
    Dib mask = kMaskBlackWhite;
    mask.width = 64;
    mask.height = 32;
    mask.rows = maskRows;
    std::string sample = header(3, 5, 16, 16) + Dib{64, 32, 16, colourRows}.file() + mask.file();
    ASSERT_EQ(colourRows.size(), 4096u);
    ASSERT_EQ(maskRows.size(), 256u);
    ASSERT_EQ(sample.size(), 4496u);

    ImageList list;
    list.width = list.height = 32;
    readImageListStream(sample, list);
    EXPECT_EQ(list.width, 16);
    EXPECT_EQ(list.height, 16);
    ASSERT_EQ(list.images.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Image expected = balls[i];
        for (uint32_t& p : expected.pixels)
            p = from555(p);
        EXPECT_EQ(list.images[i], expected) << i;
    }
    EXPECT_EQ(list.images[0].pixels[7 * 16 + 7], 0xFF00FFFFu); // cyan
    EXPECT_EQ(list.images[2].pixels[0], 0u);                   // transparent corner
}

TEST(ImageListStream, WritesTheLayoutAndReadsItBack) {
    // Six 32x32 images: opaque, soft-edged and transparent pixels, each image told apart by its colour.
    ImageList list;
    list.width = list.height = 32;
    for (uint32_t n = 0; n < 6; ++n)
        list.images.push_back(image(32, [n](int x, int y) -> uint32_t {
            if (x < 4) return 0;                                     // transparent band
            if (x < 6) return 0x40000000u;                           // a shadow, under half opacity
            if (x < 8) return 0x80000000u | (n << 16) | uint32_t(y); // soft edge, half opaque
            return 0xFF000000u | (n << 16) | uint32_t(x << 8) | uint32_t(y);
        }));
    std::string stream = imageListStream(list);
    std::string expectedHeader = "IL" + le(uint16_t{0x0101}) + // magic, version
                                 le(int16_t{6}, int16_t{9}) +  // 6 images, room for 9
                                 le(int16_t{4}) +              // growth step
                                 le(int16_t{32}, int16_t{32}) + le(uint32_t{0xFFFFFFFF}) + le(uint16_t{0x00FF}) +
                                 le(int16_t{-1}, int16_t{-1}, int16_t{-1}, int16_t{-1}); // no overlays
    EXPECT_EQ(stream.substr(0, 28), expectedHeader);
    // 128 x 96 (three rows of four cells) at 32 bits, then the mask at 1 bit, 16 bytes to a row.
    const size_t colourPixels = 128 * 4 * 96, maskPixels = 16 * 96;
    ASSERT_EQ(stream.size(), 28 + 54 + colourPixels + 62 + maskPixels);
    EXPECT_EQ(stream.substr(28, 14), "BM" + le(uint32_t{54}, uint32_t{0}, uint32_t{54}));
    EXPECT_EQ(stream.substr(28 + 54 + colourPixels, 14), "BM" + le(uint32_t{62}, uint32_t{0}, uint32_t{62}));
    EXPECT_EQ(stream.substr(28 + 14, 16), le(uint32_t{40}, int32_t{128}, int32_t{96}, uint16_t{1}, uint16_t{32}));

    // Image 5 stands in column 1 of the second row from the top; rows are stored bottom-up.
    auto colourAt = [&](int x, int yFromTop) {
        size_t at = 28 + 54 + static_cast<size_t>((95 - yFromTop) * 128 + x) * 4;
        return stream.substr(at, 4);
    };
    auto maskBitAt = [&](int x, int yFromTop) {
        size_t at = 28 + 54 + colourPixels + 62 + static_cast<size_t>((95 - yFromTop) * 16 + x / 8);
        return (static_cast<uint8_t>(stream[at]) >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(colourAt(32 + 10, 32 + 3), std::string("\x03\x0A\x05\xFF", 4)); // B G R A of image 5 at (10, 3)
    EXPECT_EQ(colourAt(32 + 1, 32 + 3), std::string(4, '\0'));                // transparent: black
    EXPECT_EQ(maskBitAt(32 + 1, 32 + 3), 1);
    EXPECT_EQ(colourAt(32 + 4, 32 + 3), std::string("\0\0\0\x40", 4)); // a shadow: black, its alpha kept
    EXPECT_EQ(maskBitAt(32 + 4, 32 + 3), 1);                           // and masked
    EXPECT_EQ(colourAt(32 + 6, 32 + 3), std::string("\x03\0\x05\x80", 4));
    EXPECT_EQ(maskBitAt(32 + 6, 32 + 3), 0);                   // a half opaque soft edge is not masked
    EXPECT_EQ(colourAt(64 + 9, 32 + 9), std::string(4, '\0')); // empty cell: black, mask 0
    EXPECT_EQ(maskBitAt(64 + 9, 32 + 9), 0);

    ImageList read;
    readImageListStream(stream, read);
    EXPECT_EQ(read.images, list.images);
    EXPECT_EQ(read.width, 32);
}

// A white box with a soft drop shadow, as an icon made elsewhere brings it: Windows' drawing by the mask shows
// pixels under half opacity as the background and the others opaque; read back here, the shadow keeps its alpha.
TEST(ImageListStream, ASoftShadowIsMaskedUnderHalfOpacityAndKeepsItsAlpha) {
    const Image box = image(32, [](int x, int y) -> uint32_t {
        if (x >= 4 && x < 24 && y >= 4 && y < 24) return 0xFFFFFFFF;
        // The shadow fades from 3 pixels right and below the box outwards.
        const int dx = std::max(0, x - 23), dy = std::max(0, y - 23);
        const int far = std::max(dx, dy);
        if (x < 7 || y < 7 || far == 0 || far > 6) return 0;
        return static_cast<uint32_t>(255 - 40 * far) << 24;
    });
    ImageList list;
    list.width = list.height = 32;
    list.images = {box};
    const std::string stream = imageListStream(list);
    // Four cells to a row, as many rows as the capacity needs; the image in the top left cell.
    const auto height =
        static_cast<size_t>(ByteCursor(stream.substr(28 + 14 + 8, 4), ErrorCode::ImageListRead).read<int32_t>());
    const size_t colourBytes = 128 * 4 * height;
    int masked = 0, softMasked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t argb = box.pixels[static_cast<size_t>(y * 32 + x)];
            const size_t row = height - 1 - static_cast<size_t>(y);
            const auto maskByte = static_cast<uint8_t>(stream[28 + 54 + colourBytes + 62 + row * 16 + x / 8]);
            const bool maskBit = (maskByte >> (7 - x % 8)) & 1;
            const std::string colour = stream.substr(28 + 54 + (row * 128 + static_cast<size_t>(x)) * 4, 4);
            SCOPED_TRACE(testing::Message() << x << "," << y << " alpha " << (argb >> 24));
            EXPECT_EQ(maskBit, (argb >> 24) < 128);
            if ((argb >> 24) < 128) {
                EXPECT_EQ(colour, std::string("\0\0\0", 3) + static_cast<char>(argb >> 24));
                ++masked;
                softMasked += (argb >> 24) > 0;
            } else {
                EXPECT_EQ(colour, le(argb));
            }
        }
    EXPECT_GT(softMasked, 0);
    EXPECT_LT(softMasked, masked);
    ImageList read;
    readImageListStream(stream, read);
    ASSERT_EQ(read.images.size(), 1u);
    EXPECT_EQ(read.images[0], box); // the shadow is black already, so nothing of it is lost
}

TEST(ImageListStream, ReadsEveryColourDepth) {
    // One 2x2 image whose picture is 2x2: top-left red, top-right green, bottom-left blue, bottom-right
    // white; the mask makes the top-right pixel transparent.
    const std::vector<uint32_t> expected = {0xFFFF0000, 0, 0xFF0000FF, 0xFFFFFFFF};
    const std::vector<uint32_t> palette = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFFFF};
    struct Case {
        const char* what;
        Dib colour;
        std::vector<uint32_t> expected;
    } cases[] = {
        // rows bottom-up, each padded to 4 bytes
        {"1 bit",
         Dib{2, 2, 1, std::string("\0\0\0\0\x80\0\0\0", 8), {0x000000, 0xFF0000}},
         {0xFFFF0000, 0, 0xFF000000, 0xFF000000}},
        {"4 bits", Dib{2, 2, 4, std::string("\x03\0\0\0\x12\0\0\0", 8), palette}, expected},
        {"8 bits", Dib{2, 2, 8, std::string("\x00\x03\0\0\x01\x02\0\0", 8), palette}, expected},
        {"8 bits, index past the table",
         Dib{2, 2, 8, std::string("\x00\x09\0\0\x01\x02\0\0", 8), palette},
         {0xFFFF0000, 0, 0xFF0000FF, 0xFF000000}},
        {"16 bits 5-5-5", Dib{2, 2, 16, le(uint16_t{0x001F}, uint16_t{0x7FFF}, uint16_t{0x7C00}, uint16_t{0x03E0})},
         expected},
        {"16 bits 5-6-5",
         Dib{2,
             2,
             16,
             le(uint16_t{0x001F}, uint16_t{0xFFFF}, uint16_t{0xF800}, uint16_t{0x07E0}),
             {},
             3,
             {0xF800, 0x07E0, 0x001F}},
         expected},
        {"24 bits", Dib{2, 2, 24, std::string("\xFF\0\0\xFF\xFF\xFF\0\0\0\0\xFF\0\xFF\0\0\0", 16)}, expected},
        {"32 bits, alpha all 0: the mask decides",
         Dib{2, 2, 32, le(0x000000FFu, 0x00FFFFFFu, 0x00FF0000u, 0x0000FF00u)}, expected},
        {"32 bits with alpha",
         Dib{2, 2, 32, le(0x800000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0x0000FF00u)},
         {0xFFFF0000, 0, 0x800000FF, 0xFFFFFFFF}},
        // As an older writer left a soft edge, unmasked and coloured: under half opacity it is a shadow's.
        {"32 bits with alpha under half opacity",
         Dib{2, 2, 32, le(0x400000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0x7F00FF00u)},
         {0xFFFF0000, 0x7F000000, 0x40000000, 0xFFFFFFFF}},
        {"32 bits with masks",
         Dib{2,
             2,
             32,
             le(0x000000FFu, 0x00FFFFFFu, 0x00FF0000u, 0x0000FF00u),
             {},
             3,
             {0x00FF0000, 0x0000FF00, 0x000000FF}},
         expected},
        {"top-down rows", Dib{2, -2, 24, std::string("\0\0\xFF\0\xFF\0\0\0\xFF\0\0\xFF\xFF\xFF\0\0", 16)}, expected},
    };
    Dib mask = kMaskBlackWhite;
    mask.width = mask.height = 2;
    mask.rows = std::string("\0\0\0\0\x40\0\0\0", 8); // bottom row none, top row the right pixel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib colourMask = mask;
        if (c.colour.height < 0) colourMask.height = -2, colourMask.rows = std::string("\x40\0\0\0\0\0\0\0", 8);
        ImageList list;
        readImageListStream(header(1, 1, 2, 2) + c.colour.file() + colourMask.file(), list);
        ASSERT_EQ(list.images.size(), 1u);
        EXPECT_EQ(list.images[0].pixels, c.expected);
    }
    // Without the mask flag there is no mask picture and every pixel is opaque.
    ImageList list;
    readImageListStream(header(1, 1, 2, 2, 0x00FE) + cases[6].colour.file(), list);
    EXPECT_EQ(list.images[0].pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
}

TEST(ImageListStream, RejectsMalformedStreamsAndLeavesTheListAlone) {
    Dib colour{8, 2, 32, std::string(64, '\0')};
    Dib mask = kMaskBlackWhite;
    mask.width = 8;
    mask.height = 2;
    mask.rows = std::string(8, '\0');
    const std::string good = header(4, 4, 2, 2) + colour.file() + mask.file();
    auto with = [&](auto change) {
        Dib c = colour, m = mask;
        std::string h = header(4, 4, 2, 2);
        change(h, c, m);
        return h + c.file() + m.file();
    };
    std::string cases[] = {
        "IX" + good.substr(2),                                              // magic
        with([](std::string& h, Dib&, Dib&) { h[2] = 2; }),                 // version
        with([](std::string& h, Dib&, Dib&) { h = header(5, 4, 2, 2); }),   // more images than room
        with([](std::string& h, Dib&, Dib&) { h = header(-1, 4, 2, 2); }),  // negative count
        with([](std::string& h, Dib&, Dib&) { h = header(4, 4, 0, 2); }),   // no width
        with([](std::string& h, Dib&, Dib&) { h = header(4, 4, 2, 300); }), // not an icon size
        with([](std::string& h, Dib&, Dib&) { h = header(4, 8, 4, 2); }),   // 2 cells for 4 images
        with([](std::string&, Dib& c, Dib&) { c.bitCount = 2; }),           // no such depth
        with([](std::string&, Dib& c, Dib&) { c.compression = 1; }),        // run-length coded
        with([](std::string&, Dib& c, Dib&) {
            c.compression = 3, c.masks = {0x0F0F, 1, 2};
        }),                                                                           // split mask
        with([](std::string&, Dib&, Dib& m) { m.height = 4, m.rows += m.rows; }),     // mask of another size
        with([](std::string&, Dib&, Dib& m) { m.table = std::vector<uint32_t>(3); }), // table past the depth
        with([](std::string&, Dib& c, Dib&) { c.width = c.height = 0x7FFFFFFF; }),    // huge, and no bytes for it
        with([](std::string&, Dib& c, Dib&) { c.height = INT32_MIN; }),               //
        good.substr(0, 28) + "BN" + good.substr(30),                                  // not a BMP
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ImageList list;
        list.images.push_back(Image{16, 16, std::vector<uint32_t>(256, 0xFF123456)});
        const ImageList before = list;
        EXPECT_EQ(errorOf([&] { readImageListStream(cases[i], list); }), kReadFailure) << i;
        EXPECT_EQ(list, before) << i;
    }
    // Every cut of a valid stream fails the same way.
    for (size_t length = 0; length < good.size(); ++length) {
        ImageList list;
        EXPECT_EQ(errorOf([&] { readImageListStream(good.substr(0, length), list); }), kReadFailure) << length;
    }
    ImageList list;
    readImageListStream(good, list);
    EXPECT_EQ(list.images.size(), 4u);
}

// The pictures are kept at 4 bytes a pixel, so a stream of few bits per pixel could make its reader hold
// many times its size: real lists (the display's depth, 4 bits and up, with a mask) load however many icons
// they hold, small lists load at any depth, and a large stream of 1-bit pictures is refused before anything
// is allocated for it.
TEST(ImageListStream, DecodedPicturesStayASmallMultipleOfTheStream) {
    struct Case {
        int16_t count;
        int16_t side;
        uint16_t bitCount;
        bool mask;
        bool accepted;
    } cases[] = {
        {3000, 32, 4, true, true},   // thousands of icons at 16 colours: 6.4 times the stream
        {3000, 16, 8, true, true},   // 256 colours
        {200, 32, 1, true, true},    // a small monochrome list
        {100, 256, 1, false, false}, // 800 KB of 1-bit posters would take 26 MB
        {2000, 32, 1, false, false}, // 256 KB of 1-bit icons would take 8 MB
    };
    for (const Case& c : cases) {
        const int32_t width = 4 * c.side, height = (c.count + 3) / 4 * c.side;
        auto rows = [&](uint16_t bitCount) {
            return std::string(static_cast<size_t>((width * bitCount + 31) / 32 * 4) * static_cast<size_t>(height), 0);
        };
        std::vector<uint32_t> table(size_t{1} << c.bitCount, 0x808080);
        std::string stream = header(c.count, c.count, c.side, c.side, c.mask ? 0x00FF : 0x00FE) +
                             Dib{width, height, c.bitCount, rows(c.bitCount), table}.file();
        if (c.mask) stream += Dib{width, height, 1, rows(1), {0x000000, 0xFFFFFF}}.file();
        ImageList list;
        const std::string error = errorOf([&] { readImageListStream(stream, list); });
        if (c.accepted) {
            EXPECT_EQ(error, "(no error)") << c.count << " at " << c.bitCount << " bits";
            EXPECT_EQ(list.images.size(), static_cast<size_t>(c.count));
        } else {
            EXPECT_EQ(error, kReadFailure) << c.count << " at " << c.bitCount << " bits";
            EXPECT_TRUE(list.images.empty());
        }
    }
}

// What an import counts a list as before it decodes a picture: the size the stream then takes.
TEST(ImageListStream, SizeIsKnownFromTheCountAndThePictureSize) {
    const struct {
        int32_t cx, cy;
        size_t count;
    } cases[] = {{16, 16, 0}, {16, 16, 5}, {16, 16, 6}, {32, 32, 9}, {1, 1, 3}, {7, 3, 13}, {256, 256, 21}};
    for (const auto& c : cases) {
        ImageList list;
        list.width = c.cx;
        list.height = c.cy;
        Image image;
        image.width = c.cx;
        image.height = c.cy;
        image.pixels.assign(static_cast<size_t>(c.cx) * static_cast<size_t>(c.cy), 0xFF102030u);
        list.images.assign(c.count, image);
        std::string out = "before";
        appendImageListStream(out, list);
        EXPECT_EQ(out.size() - 6, imageListStreamSize(c.cx, c.cy, c.count)) << c.cx << "x" << c.cy << " x" << c.count;
    }
}

TEST(ImageListStream, RefusesToWriteWhatItCannotRepresent) {
    auto listOf = [](int32_t size, std::vector<Image> images) {
        ImageList l;
        l.width = l.height = size;
        l.images = std::move(images);
        return l;
    };
    const Image square16{16, 16, std::vector<uint32_t>(256, 0xFF000000)};
    ImageList cases[] = {
        listOf(32, {square16}),                                  // an image of another size
        listOf(16, {Image{16, 16, std::vector<uint32_t>(255)}}), // pixels missing
        listOf(0, {}),                                           // no size
        listOf(1, std::vector<Image>(32768, Image{1, 1, {0}})),  // more images than the header can count
    };
    for (const ImageList& list : cases)
        EXPECT_EQ(errorOf([&] { imageListStream(list); }), kWriteFailure);
    EXPECT_EQ(imageListStream(listOf(16, {})).size(), 28 + 54 + 64 * 4 * 32 + 62 + 8 * 32); // room for 5
}

} // namespace
