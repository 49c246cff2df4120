#pragma once
// An icon's picture as PNG, for an export a person can open: eight bits per channel with alpha, so that every
// pixel, a transparent one's colour included, comes back as it was. Written by hand over zlib (a picture is one
// header, one data chunk and the end); read through libpng's simplified interface, which reports failures as
// values: nothing is thrown through libpng's C code.
#include <cstdint>
#include <string>
#include <string_view>
#include <zlib.h>

#include "core/model/model.h"

namespace kivak::command {

// Writes pictures one after another through one compressor, which is set up once rather than for each: most of
// the cost of an icon's PNG would otherwise be that set-up.
class PngWriter {
public:
    PngWriter();
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    std::string encode(const Image& image);

private:
    z_stream stream_{};
    std::string rows_;
};

std::string encodePng(const Image& image);
// Reads a picture of the given size; any other size is refused from the header, before anything is decoded.
// Throws a Failure with a plain English reason (of bad data for a picture that does not read).
Image decodePng(std::string_view png, int32_t width, int32_t height);
// Only the header, as decodePng checks it: so that a picture is known to be a PNG of the size before any is
// decoded.
void checkPngHeader(std::string_view png, int32_t width, int32_t height);

} // namespace kivak::command
