#pragma once
// The image-list stream: a 28-byte header, a colour BMP and a 1-bit mask BMP.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/model.h"

namespace kivak {

// Appends the stream to `out` in place, 32 bits per pixel so soft edges survive: a pixel under half opacity is
// masked and black with its own alpha, as Windows' drawing by the mask wants it; throws
// "ストリームへの ImageList データの書き込みに失敗しました", `out` then left as it was.
void appendImageListStream(std::string& out, const ImageList& list);
// A pixel as the stream keeps it: under half opacity black of its own alpha, any other as it is.
constexpr uint32_t asImageListStreamKeepsIt(uint32_t argb) {
    return (argb >> 24) < 128 ? argb & 0xFF000000u : argb;
}
// The length of the stream appendImageListStream writes for `count` pictures of cx by cy pixels.
uint64_t imageListStreamSize(int32_t cx, int32_t cy, size_t count);
// Replaces the list's images and size by the stream's, pixels under half opacity as the stream keeps them; throws
// "ストリームからの ImageList データの読み込みに失敗しました" on anything malformed (the list is then unchanged).
void readImageListStream(std::string_view bytes, ImageList& list);

} // namespace kivak
