#pragma once
// The image-list stream: a 28-byte header, a colour BMP and a 1-bit mask BMP.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/model.h"

namespace kivak {

// Appends the stream to `out` in place, 32 bits per pixel so soft edges survive; throws
// "ストリームへの ImageList データの書き込みに失敗しました", `out` then left as it was.
void appendImageListStream(std::string& out, const ImageList& list);
// The length of the stream appendImageListStream writes for `count` pictures of cx by cy pixels.
uint64_t imageListStreamSize(int32_t cx, int32_t cy, size_t count);
// Replaces the list's images and size by the stream's; throws
// "ストリームからの ImageList データの読み込みに失敗しました" on anything malformed (the list is then unchanged).
void readImageListStream(std::string_view bytes, ImageList& list);

} // namespace kivak
