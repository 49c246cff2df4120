// The icon file loader against small generated icons (tests/data/icons/make_icons.py): every picture there is
// one solid colour with its top-left eighth transparent, so the colour tells which image was taken.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "IconFile.h"
#include "core/error.h"

namespace kivak::ui {
namespace {

std::string iconPath(const char* name) {
    return std::string(KIVAK_TEST_DATA) + "/icons/" + name;
}

QByteArray iconBytes(const char* name) {
    QFile file(QString::fromStdString(iconPath(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

constexpr uint32_t kRed = 0xC81E1E, kGreen = 0x1EA03C, kBlue = 0x283CD2, kOrange = 0xF08C14, kPurple = 0x7828A0;

uint32_t pixel(const kivak::Image& image, int x, int y) {
    return image.pixels.at(static_cast<size_t>(y) * image.width + x);
}

// Opaque and within `tolerance` per channel of the colour (scaling and 5-bit channels blur a little).
::testing::AssertionResult opaqueNear(uint32_t actual, uint32_t rgb, int tolerance) {
    if ((actual >> 24) != 0xFF) return ::testing::AssertionFailure() << std::hex << actual << " is not opaque";
    for (int shift : {16, 8, 0}) {
        int a = (actual >> shift) & 0xFF, e = (rgb >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << rgb;
    }
    return ::testing::AssertionSuccess();
}

struct GoodIcon {
    const char* file;
    uint32_t largeColour;
    uint32_t smallColour;
    int tolerance;
};

class IconFileLoads : public ::testing::TestWithParam<GoodIcon> {};

TEST_P(IconFileLoads, BothSizesWithTheRightImageAndTransparentCorner) {
    const GoodIcon& c = GetParam();
    LoadedIcon icon = loadIconBytes(iconBytes(c.file));
    for (const auto& [image, side, colour] :
         {std::tuple{&icon.large, 32, c.largeColour}, std::tuple{&icon.small, 16, c.smallColour}}) {
        SCOPED_TRACE(side);
        ASSERT_EQ(image->width, side);
        ASSERT_EQ(image->height, side);
        ASSERT_EQ(image->pixels.size(), static_cast<size_t>(side * side));
        EXPECT_EQ(pixel(*image, 0, 0), 0u) << "the top-left corner is transparent";
        EXPECT_TRUE(opaqueNear(pixel(*image, side / 2, side / 2), colour, c.tolerance));
        // The other three corners are opaque: the picture is neither flipped nor mirrored.
        EXPECT_TRUE(opaqueNear(pixel(*image, side - 1, 0), colour, c.tolerance));
        EXPECT_TRUE(opaqueNear(pixel(*image, 0, side - 1), colour, c.tolerance));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IconFileLoads,
                         ::testing::Values(GoodIcon{"bmp1.ico", kPurple, kPurple, 0},
                                           GoodIcon{"bmp4.ico", kRed, kRed, 0}, GoodIcon{"bmp8.ico", kGreen, kGreen, 0},
                                           GoodIcon{"bmp24.ico", kBlue, kBlue, 0},
                                           GoodIcon{"bmp32.ico", kOrange, kOrange, 2},
                                           // 32-bit colour whose alpha bytes are all zero: the AND mask decides.
                                           GoodIcon{"bmp32_no_alpha.ico", kPurple, kPurple, 0},
                                           GoodIcon{"bmp16.ico", kGreen, kGreen, 8},
                                           GoodIcon{"png.ico", kOrange, kOrange, 0},
                                           // 16 (red), 32 at 4 bits (blue) and 32 bits (green), 48 (purple).
                                           GoodIcon{"multi.ico", kGreen, kRed, 0},
                                           // 24 (red) and 48 (blue): each size shrinks the nearest larger image.
                                           GoodIcon{"only48.ico", kBlue, kRed, 2},
                                           // a 256x256 PNG (green) and a 16 (red).
                                           GoodIcon{"png256.ico", kGreen, kRed, 2}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(IconFile, ExactSizesKeepEveryPixel) {
    LoadedIcon icon = loadIconBytes(iconBytes("bmp32.ico"));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t expected = x < 4 && y < 4 ? 0 : (x == 31 && y == 31 ? 0x80000000u : 0xFF000000u) | kOrange;
            ASSERT_EQ(pixel(icon.large, x, y), expected) << x << "," << y;
        }
}

TEST(IconFile, ReadsFromAFile) {
    LoadedIcon icon = loadIconFile(iconPath("multi.ico"));
    EXPECT_TRUE(opaqueNear(pixel(icon.large, 16, 16), kGreen, 0));
    EXPECT_TRUE(opaqueNear(pixel(icon.small, 8, 8), kRed, 0));
}

std::string errorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const kivak::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(IconFile, InvalidIconsAreRefused) {
    const std::string invalid = kivak::message("アイコンイメージが不正です");
    for (const char* name :
         {"truncated.ico", "not_an_icon.ico", "empty.ico", "no_images.ico", "cursor.ico", "huge_width.ico"}) {
        EXPECT_EQ(errorOf([&] { loadIconBytes(iconBytes(name)); }), invalid) << name;
        EXPECT_EQ(errorOf([&] { loadIconFile(iconPath(name)); }), invalid) << name;
    }
    // Cut short anywhere, even inside the last image, a file is refused as a whole.
    QByteArray whole = iconBytes("multi.ico");
    for (qsizetype length = 0; length < whole.size(); length += 97)
        EXPECT_EQ(errorOf([&] { loadIconBytes(whole.left(length)); }), invalid) << length;
}

TEST(IconFile, AFileThatCannotBeOpenedNamesThePath) {
    QTemporaryDir dir;
    std::string missing = dir.path().toStdString() + "/missing.ico";
    EXPECT_EQ(errorOf([&] { loadIconFile(missing); }), kivak::message("ファイル %s は開けません", missing));
    EXPECT_EQ(errorOf([&] { loadIconFile(dir.path().toStdString()); }),
              kivak::message("ファイル %s は開けません", dir.path().toStdString()));
}

} // namespace
} // namespace kivak::ui
