/*
 * Checks how bitmaps are decoded, chiefly the form found in icons, where one-bit mask rows follow
 * the colour rows. Pictures are described as an IconDib, turned into bytes by its bytes() and read
 * back through dib::BitmapView, so a case can vary one field and leave the rest consistent. The
 * tests cover the scaling of colour channels, the choice between alpha and mask, and the inputs
 * that must end in the InvalidIcon error.
 */
#include "core/formats/dib.h"

#include <gtest/gtest.h>

#include "core/formats/byte_cursor.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;

namespace {

const char* const kInvalidIcon = "InvalidIcon";
constexpr ErrorCode kInvalidIconFailure = ErrorCode::InvalidIcon;

// A picture as icon files hold it, written field by field: information header (masks inside it when it is
// longer than 40 bytes, else after it), colour table, rows and AND mask rows.
struct IconDib {
    int32_t width;
    int32_t heightField; // colour and mask rows
    uint16_t bitCount;
    std::string rows;
    std::string maskRows = {};
    std::vector<uint32_t> table = {};
    uint32_t compression = 0;
    std::vector<uint32_t> masks = {};
    uint32_t headerSize = 40;

    std::string bytes() const {
        std::string out = le(headerSize, width, heightField, uint16_t{1}, bitCount, compression) +
                          le(uint32_t{0}, 0, 0, static_cast<uint32_t>(table.size()), 0);
        for (uint32_t m : masks)
            out += le(m);
        // The fields above fill 40 bytes. Four masks with headerSize 56 end exactly at 56 and so
        // lie inside the header. Three masks reach 52, past a declared 44, which one of the
        // refused cases relies on.
        out.resize(std::max<size_t>(out.size(), headerSize), '\0');
        for (uint32_t c : table)
            out += le(c);
        return out + rows + maskRows;
    }
};

Image iconImage(const IconDib& dib) {
    std::string bytes = dib.bytes();
    ByteCursor in(bytes, kInvalidIconFailure);
    return dib::BitmapView::read(in, dib::kIconImage).toImage();
}

// One mask row of a picture up to 32 pixels wide: the high bit is the leftmost pixel.
std::string maskRow(uint8_t bits) {
    return bytes({bits, 0, 0, 0});
}

TEST(Dib, MaskedChannelsRoundInBmpFilesAndTruncateInIcons) {
    // 5-bit red 16 of 31 is 131.6 in 8 bits; blue 31 is 255.
    const std::string pixel = le(uint16_t{16 << 10 | 31}, uint16_t{0});
    // The height field 2 stands for one colour row and one mask row. 131.6 truncates to 131, 0x83,
    // here and rounds to 132, 0x84, in the file below.
    IconDib icon{1, 2, 16, pixel, maskRow(0)};
    EXPECT_EQ(iconImage(icon).pixels, std::vector<uint32_t>{0xFF8300FF});

    std::string file = "BM" + le(uint32_t{54}, uint32_t{0}, uint32_t{54}) + IconDib{1, 1, 16, pixel}.bytes();
    ByteCursor in(file, kInvalidIconFailure);
    uint32_t decoded = 0;
    dib::BitmapView::read(in).decodeRow(0, 0, 1, &decoded);
    EXPECT_EQ(decoded, 0xFF8400FF);
}

TEST(Dib, IconImagesAreDrawnByAlphaOrElseByTheirMask) {
    const uint32_t kColour = 0x112233;
    const std::string bgr = bytes({0x33, 0x22, 0x11});
    auto bgra = [&](int alpha) { return bgr + bytes({alpha}); };
    struct Case {
        const char* what;
        IconDib dib;
        std::vector<uint32_t> pixels; // left to right
    };
    // Rows are padded to four bytes, so two 24-bit pixels carry two extra zeros. Mask 0x40 hides
    // the right pixel alone. 0xC0 covers both, so a visible left pixel shows that alpha won. In
    // the last case the height field 3 halves to one row.
    const Case cases[] = {
        {"24 bits: the mask's set bit is transparent",
         {2, 2, 24, bgr + bgr + bytes({0, 0}), maskRow(0x40)},
         {0xFF000000 | kColour, 0}},
        {"32 bits, no alpha: opaque and masked",
         {2, 2, 32, bgra(0) + bgra(0), maskRow(0x40)},
         {0xFF000000 | kColour, 0}},
        {"32 bits with alpha: the mask is ignored",
         {2, 2, 32, bgra(0x80) + bgra(0), maskRow(0xC0)},
         {0x80000000 | kColour, 0}},
        {"32 bits, no alpha and no mask: opaque",
         {2, 2, 32, bgra(0) + bgra(0)},
         {0xFF000000 | kColour, 0xFF000000 | kColour}},
        {"32 bits, alpha mask inside a longer header",
         {2, 2, 32, bgra(0xFF) + bgra(0), maskRow(0xC0), {}, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 56},
         {0xFF000000 | kColour, 0}},
        {"8 bits, odd height field, an index beyond the table is black",
         {2, 3, 8, bytes({0, 1, 0, 0}), maskRow(0), {kColour}},
         {0xFF000000 | kColour, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = iconImage(c.dib);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

TEST(Dib, DamagedOrOversizedIconImagesAreRefused) {
    const std::string row = bytes({0, 0, 0, 0});
    struct Case {
        const char* what;
        IconDib dib;
    };
    // The 257 pixel picture has complete 36-byte rows, leaving its width as the reason for
    // refusal. 513 halves to 256, so the second refusal depends on the undivided field. The last
    // case needs three colour and three mask rows, 24 bytes, and has 8.
    const Case cases[] = {
        {"wider than 256", {257, 2, 1, std::string(36, '\0'), std::string(36, '\0')}},
        {"taller than 256", {1, 513, 1, std::string(4 * 256, '\0'), std::string(4 * 256, '\0')}},
        {"no mask rows in the height", {1, 1, 1, row, row}},
        {"top-down", {1, -2, 1, row, row}},
        {"no mask below 32 bits", {1, 2, 24, row}},
        {"header too short for its colour masks", {1, 2, 16, row, row, {}, 3, {0x7C00, 0x3E0, 0x1F}, 44}},
        {"rows cut short", {1, 6, 24, row, row}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { iconImage(c.dib); }), kInvalidIcon);
    }
}

} // namespace
