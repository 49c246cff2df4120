// The icon file loader against small generated icons (tests/data/icons/make_icons.py): every picture there is
// one solid colour with its top-left eighth transparent, so the colour tells which image was taken. Which
// image a cell takes is the core reader's part (tests/core/icon_file_test.cpp); here Qt decodes the PNG images
// and scales the pictures to their cells.
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "../core/icon_fixture_checks.h"
#include "core/text/error.h"
#include "ui/platform/failure_words.h"
#include "ui/platform/icon_loader.h"

namespace kivak::ui {
namespace {

using namespace kivak::icon_fixtures;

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
    expectFixturePicture(icon.large, 32, c.largeColour, c.tolerance);
    expectFixturePicture(icon.small, 16, c.smallColour, c.tolerance);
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

TEST(IconFile, ReadsFromAFile) {
    LoadedIcon icon = loadIconFile(iconPath("multi.ico"));
    EXPECT_TRUE(opaqueNear(pixel(icon.large, 16, 16), kGreen, 0));
    EXPECT_TRUE(opaqueNear(pixel(icon.small, 8, 8), kRed, 0));
}

TEST(IconFile, APngImageThatDoesNotDecodeIsPassedOver) {
    std::string bytes = iconBytes("png256.ico");
    size_t data = bytes.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    for (size_t i = data + 4; i < data + 24; ++i)
        bytes[i] = '\xA5';
    // The 256x256 PNG (green) is damaged: both cells take the 16 (red).
    LoadedIcon icon = loadIconBytes(bytes);
    EXPECT_TRUE(opaqueNear(pixel(icon.large, 16, 16), kRed, 2));
    EXPECT_TRUE(opaqueNear(pixel(icon.small, 8, 8), kRed, 0));
}

std::string errorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const kivak::Error& e) {
        return fridgeText(e);
    }
    return "(no error)";
}

TEST(IconFile, InvalidIconFilesAreRefused) {
    const std::string invalid = kivak::message("アイコンイメージが不正です");
    for (const char* name :
         {"truncated.ico", "not_an_icon.ico", "empty.ico", "no_images.ico", "cursor.ico", "huge_width.ico"}) {
        EXPECT_EQ(errorOf([&] { loadIconFile(iconPath(name)); }), invalid) << name;
    }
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
