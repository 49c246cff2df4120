#pragma once
// Checks shared by the tests of the icon file reader and of the ui's icon loader, against the generated icons
// of tests/data/icons/make_icons.py: every picture there is one solid colour with its top-left eighth
// transparent, so the colour tells which image was taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/model/model.h"
#include "core/system/files.h"

namespace kivak::icon_fixtures {

constexpr uint32_t kRed = 0xC81E1E, kGreen = 0x1EA03C, kBlue = 0x283CD2, kOrange = 0xF08C14, kPurple = 0x7828A0;

inline std::string iconPath(const char* name) {
    return std::string(KIVAK_TEST_DATA) + "/icons/" + name;
}

inline std::string iconBytes(const char* name) {
    return readWholeFile(iconPath(name));
}

inline uint32_t pixel(const Image& image, int x, int y) {
    return image.pixels.at(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
}

// Opaque and within `tolerance` per channel of the colour (scaling and 5-bit channels blur a little).
inline ::testing::AssertionResult opaqueNear(uint32_t actual, uint32_t rgb, int tolerance) {
    if ((actual >> 24) != 0xFF) return ::testing::AssertionFailure() << std::hex << actual << " is not opaque";
    for (int shift : {16, 8, 0}) {
        int a = (actual >> shift) & 0xFF, e = (rgb >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << rgb;
    }
    return ::testing::AssertionSuccess();
}

// A side x side picture of the colour with its top-left corner transparent, neither flipped nor mirrored.
inline void expectFixturePicture(const Image& image, int side, uint32_t colour, int tolerance) {
    SCOPED_TRACE(side);
    ASSERT_EQ(image.width, side);
    ASSERT_EQ(image.height, side);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(side * side));
    EXPECT_EQ(pixel(image, 0, 0), 0u) << "the top-left corner is transparent";
    EXPECT_TRUE(opaqueNear(pixel(image, side / 2, side / 2), colour, tolerance));
    // The other three corners are opaque: the picture is neither flipped nor mirrored.
    EXPECT_TRUE(opaqueNear(pixel(image, side - 1, 0), colour, tolerance));
    EXPECT_TRUE(opaqueNear(pixel(image, 0, side - 1), colour, tolerance));
}

} // namespace kivak::icon_fixtures
