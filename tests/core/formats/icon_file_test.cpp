// The icon file reader against small generated icons (tests/data/icons/make_icons.py): every picture there is
// one solid colour with its top-left eighth transparent, so the colour tells which image was taken. PNG images
// are pictured by a stand-in decoder; decoding them for real and scaling belong to the ui.
#include "core/formats/icon_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icon_file_fixtures.h"
#include "icon_fixture_checks.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::icon_fixtures;
using kivak::testing_util::errorOf;

namespace {

const std::string kInvalid = "InvalidIcon";

// What the stand-in decoder paints PNG images with.
constexpr uint32_t kPngColour = 0x3C5A78;

// Pictures PNG images like the fixtures' pictures, and records what it was given.
struct StandInPng {
    enum class Result { Picture, Failure, WrongSize };
    Result result = Result::Picture;
    int calls = 0;
    std::vector<std::string> given;

    icon_file::PngDecoder decoder() {
        return [this](const icon_file::ImageEntry& png) -> std::optional<Image> {
            ++calls;
            given.emplace_back(png.bytes);
            if (result == Result::Failure) return std::nullopt;
            int side = result == Result::WrongSize ? png.width / 2 : png.width;
            Image image{side, png.height, {}};
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    // The transparent corner keeps its colour: the reader is to clear it.
                    image.pixels.push_back((x < side / 8 && y < png.height / 8 ? 0 : 0xFF000000) | kPngColour);
            return image;
        };
    }
};

struct Choice {
    const char* file;
    int largeSide; // of the image the 32x32 cell takes, before scaling
    uint32_t largeColour;
    int smallSide;
    uint32_t smallColour;
    int tolerance;
};

class IconFileChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(IconFileChoice, EachCellTakesTheBestImageWithItsTransparentCorner) {
    const Choice& c = GetParam();
    StandInPng png;
    icon_file::BestImages best = icon_file::readBestImages(iconBytes(c.file), png.decoder());
    expectFixturePicture(best.large, c.largeSide, c.largeColour, c.tolerance);
    expectFixturePicture(best.small, c.smallSide, c.smallColour, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IconFileChoice,
                         ::testing::Values(Choice{"bmp1.ico", 32, kPurple, 32, kPurple, 0},
                                           Choice{"bmp4.ico", 32, kRed, 32, kRed, 0},
                                           Choice{"bmp8.ico", 32, kGreen, 32, kGreen, 0},
                                           Choice{"bmp24.ico", 32, kBlue, 32, kBlue, 0},
                                           Choice{"bmp32.ico", 32, kOrange, 32, kOrange, 0},
                                           // 32-bit colour whose alpha bytes are all zero: the AND mask decides.
                                           Choice{"bmp32_no_alpha.ico", 32, kPurple, 32, kPurple, 0},
                                           Choice{"bmp16.ico", 32, kGreen, 32, kGreen, 8},
                                           Choice{"png.ico", 32, kPngColour, 32, kPngColour, 0},
                                           // 16 (red), 32 at 4 bits (blue) and 32 bits (green), 48 (purple).
                                           Choice{"multi.ico", 32, kGreen, 16, kRed, 0},
                                           // 24 (red) and 48 (blue): each cell takes the nearest larger image.
                                           Choice{"only48.ico", 48, kBlue, 24, kRed, 0},
                                           // a 256x256 PNG and a 16 (red).
                                           Choice{"png256.ico", 256, kPngColour, 16, kRed, 0}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(IconFile, ExactSizesKeepEveryPixel) {
    StandInPng png;
    Image large = icon_file::readBestImages(iconBytes("bmp32.ico"), png.decoder()).large;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t expected = x < 4 && y < 4 ? 0 : (x == 31 && y == 31 ? 0x80000000u : 0xFF000000u) | kOrange;
            ASSERT_EQ(pixel(large, x, y), expected) << x << "," << y;
        }
}

TEST(IconFile, PngImagesAreHandedOutUntouchedAndDecodedOnce) {
    const std::string file = iconBytes("png.ico");
    StandInPng png;
    icon_file::readBestImages(file, png.decoder());
    ASSERT_EQ(png.calls, 1) << "both cells take the one PNG image";
    const std::string image = file.substr(22); // after the header and the one directory entry
    EXPECT_EQ(png.given.at(0), image);

    const std::vector<icon_file::ImageEntry> images = icon_file::readDirectory(file);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].png);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[0].depth, 32);
    EXPECT_EQ(images[0].bytes.data(), file.data() + 22) << "a view into the file, not a copy";
}

TEST(IconFile, InvalidIconsAreRefused) {
    for (const char* name :
         {"truncated.ico", "not_an_icon.ico", "empty.ico", "no_images.ico", "cursor.ico", "huge_width.ico"}) {
        StandInPng png;
        EXPECT_EQ(errorOf([&] { icon_file::readBestImages(iconBytes(name), png.decoder()); }), kInvalid) << name;
    }
    // Cut short anywhere, even inside the last image, a file is refused as a whole.
    const std::string whole = iconBytes("multi.ico");
    for (size_t length = 0; length < whole.size(); length += 97) {
        StandInPng png;
        EXPECT_EQ(errorOf([&] { icon_file::readBestImages(whole.substr(0, length), png.decoder()); }), kInvalid)
            << length;
    }
}

TEST(IconFile, PreferenceOrderIsExactSizeThenSmallestLargerThenLargestSmaller) {
    auto image = [](int side, int depth) { return icon_file::ImageEntry{{}, side, side, depth, false}; };
    // 0: 16@8, 1: 32@4, 2: 48@24, 3: 32@32, 4: 24@8, 5: 64@32, 6: 32@32 again
    const std::vector<icon_file::ImageEntry> images{image(16, 8), image(32, 4),  image(48, 24), image(32, 32),
                                                    image(24, 8), image(64, 32), image(32, 32)};
    EXPECT_EQ(icon_file::preferenceOrder(images, 32), (std::vector<size_t>{3, 6, 1, 2, 5, 4, 0}));
    EXPECT_EQ(icon_file::preferenceOrder(images, 16), (std::vector<size_t>{0, 4, 3, 6, 1, 2, 5}));
}

// ---- Files made to cost: every loop is bounded by the bytes, and only the images a cell takes are decoded.

TEST(IconFileBounds, DirectoryEntriesBeyondTheCapArePassedOverButStillChecked) {
    const std::string red16 = bmpImage(16, 24, kRed), green32 = bmpImage(32, 24, kGreen);
    struct Case {
        size_t greenAt; // the one 32x32 image's entry
        bool lastReachesPastTheEnd;
        std::string expected; // the large cell's colour, or the error
    };
    for (const Case& c :
         {Case{icon_file::kMaxImages - 1, false, "green"}, Case{icon_file::kMaxImages, false, "red"},
          Case{icon_file::kMaxImages + 40, false, "red"}, Case{icon_file::kMaxImages + 40, true, kInvalid}}) {
        SCOPED_TRACE(c.greenAt);
        std::vector<std::string> images(c.greenAt + 1, red16);
        images.back() = green32;
        std::string file = iconFile(images);
        if (c.lastReachesPastTheEnd) file[6 + 16 * c.greenAt + 8 + 3] = '\x7F'; // the length's high byte
        std::string colour;
        std::string error = errorOf([&] {
            StandInPng png;
            Image large = icon_file::readBestImages(file, png.decoder()).large;
            colour = pixel(large, 8, 8) == (0xFF000000 | kGreen) ? "green" : "red";
        });
        if (colour.empty()) colour = error;
        EXPECT_EQ(colour, c.expected);
    }
}

TEST(IconFileBounds, ManyEntriesForOnePictureDecodeItOnce) {
    StandInPng png;
    icon_file::BestImages best = icon_file::readBestImages(iconFile({pngImage(256, 256)}, 65535), png.decoder());
    EXPECT_EQ(png.calls, 1);
    EXPECT_EQ(best.large.width, 256);
    EXPECT_EQ(best.small, best.large);
    EXPECT_EQ(icon_file::readDirectory(iconFile({pngImage(256, 256)}, 65535)).size(), icon_file::kMaxImages);
}

TEST(IconFileBounds, DecodeAttemptsAreCappedPerCell) {
    using Result = StandInPng::Result;
    struct Case {
        Result result;
        size_t failingPngs; // 32x32, before a good 16x16
        const char* expected;
        int calls;
    };
    const int cap = icon_file::kMaxDecodeAttempts;
    const size_t fewerThanTheCap = static_cast<size_t>(cap) - 1;
    for (const Case& c : {Case{Result::Failure, fewerThanTheCap, "(no error)", cap - 1},
                          Case{Result::WrongSize, fewerThanTheCap, "(no error)", cap - 1},
                          Case{Result::Failure, static_cast<size_t>(cap), kInvalid.c_str(), cap},
                          Case{Result::Failure, 100, kInvalid.c_str(), cap}}) {
        SCOPED_TRACE(c.failingPngs);
        std::vector<std::string> images(c.failingPngs, pngImage(32, 32));
        images.push_back(bmpImage(16, 24, kRed));
        StandInPng png;
        png.result = c.result;
        std::string error = errorOf([&] {
            icon_file::BestImages best = icon_file::readBestImages(iconFile(images), png.decoder());
            // The 32x32 cell falls back to the 16x16 image once the PNG images have failed.
            EXPECT_EQ(best.large.width, 16);
            EXPECT_EQ(best.small.width, 16);
        });
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(png.calls, c.calls) << "a failed image is not decoded again for the other cell";
    }
}

TEST(IconFileBounds, ImagesRefusedByTheFullChecksCostNoAttempt) {
    // Headers of 32x32 images whose pixels are missing: described from the header, refused once decoded.
    std::vector<std::string> images(3 * icon_file::kMaxDecodeAttempts, bmpImage(32, 24, kRed).substr(0, 40));
    images.push_back(bmpImage(32, 8, kGreen));
    StandInPng png;
    icon_file::BestImages best = icon_file::readBestImages(iconFile(images), png.decoder());
    EXPECT_TRUE(opaqueNear(pixel(best.large, 8, 8), kGreen, 0));
    EXPECT_TRUE(opaqueNear(pixel(best.small, 8, 8), kGreen, 0));
}

} // namespace
