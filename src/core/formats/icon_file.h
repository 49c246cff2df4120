#pragma once
// Icon files (.ico): the directory, the images' own headers and the choice of the image that suits a cell
// best. BMP images are decoded here; PNG images are handed out as they stand, for a PNG reader to decode.
//
// Files come from anywhere, so the work done for one is bounded by its bytes and by what a cell can use:
// images are described from their headers alone, and only the images that are candidates for a cell are
// checked in full and decoded.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/model.h"

namespace kivak::icon_file {

inline constexpr int kLargeSide = 32; // the palette's cells
inline constexpr int kSmallSide = 16; // the food list's rows
// The widest and tallest image read, PNG or BMP, as Windows' own icon format allows.
inline constexpr int kMaxSide = 256;
// Directory entries looked at. Icon editors write a few dozen images at most; the entries beyond are still
// checked against the file's size, so a cut-off file is refused whatever its length, but not described.
inline constexpr size_t kMaxImages = 256;
// A cell whose first few candidates all fail to decode is not worth more work.
inline constexpr int kMaxDecodeAttempts = 8;

// One image of the file as its own header describes it (the directory's sizes are only hints). The rest of
// the image is checked only when it is decoded.
struct ImageEntry {
    std::string_view bytes; // inside the file's bytes
    int width = 0;
    int height = 0;
    int depth = 0; // bits per pixel, for choosing between images of one size
    bool png = false;
};

// The images among the first kMaxImages whose header can be read; images in an encoding we do not read or
// larger than kMaxSide are passed over. Throws "アイコンイメージが不正です" when the bytes are no icon, the
// directory or any of its images reaches past the end, or no image is left.
std::vector<ImageEntry> readDirectory(std::string_view file);

// Indexes into `images` in the order they suit a cell of side x side: the exact size (deepest colour
// first), then the smallest of the larger ones (shrinking keeps detail), then the largest of the smaller
// ones. Ties keep the file's order.
std::vector<size_t> preferenceOrder(const std::vector<ImageEntry>& images, int side);

// Turns a PNG image into a picture; nothing when its bytes do not decode.
using PngDecoder = std::function<std::optional<kivak::Image>(const ImageEntry& png)>;

// The picture each cell takes from the file, as the file holds it (the caller scales it to the cell).
struct BestImages {
    kivak::Image large; // for kLargeSide
    kivak::Image small; // for kSmallSide
};

// Decodes, for each cell, the first image in preference order that decodes; an image that the checks in
// full refuse is passed over, and after kMaxDecodeAttempts images that do not decode the file is refused.
// The pictures are non-premultiplied with the colour of transparent pixels cleared; a PNG picture that is
// not of its header's size counts as not decoded. Throws "アイコンイメージが不正です" as readDirectory
// does and when a cell finds no picture.
BestImages readBestImages(std::string_view file, const PngDecoder& decodePng);

// Transparent pixels carry no colour, so that equal pictures are equal images.
void clearTransparentColours(kivak::Image& image);

} // namespace kivak::icon_file
