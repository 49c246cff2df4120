// Icon files as the user picks them: any bytes must end in an icon's two pictures or in the program's
// error, never in a crash or in work and memory the bytes do not justify.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/formats/icon_file.h"
#include "core/text/error.h"

namespace {

// PNG decoding belongs to the ui; in its place a PNG gives a plain picture of its header's size, unless its
// last byte is 0, which stands for a damaged one, so that candidates that fail are exercised too.
std::optional<kivak::Image> stubPng(const kivak::icon_file::ImageEntry& png) {
    if (png.bytes.back() == 0) return std::nullopt;
    kivak::Image image{png.width, png.height, {}};
    image.pixels.assign(static_cast<size_t>(png.width) * static_cast<size_t>(png.height), 0xFF000000);
    return image;
}

bool plausible(const kivak::Image& image) {
    return image.width >= 1 && image.width <= kivak::icon_file::kMaxSide && image.height >= 1 &&
           image.height <= kivak::icon_file::kMaxSide &&
           image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        kivak::icon_file::BestImages best =
            kivak::icon_file::readBestImages(std::string_view(reinterpret_cast<const char*>(data), size), stubPng);
        if (!plausible(best.large) || !plausible(best.small)) __builtin_trap();
    } catch (const kivak::Error&) {
    }
    return 0;
}
