#pragma once
// An icon's picture as PNG, for an export a person can open: eight bits per channel with alpha, so that every
// pixel, a transparent one's colour included, comes back as it was.
#include <string>
#include <string_view>

#include "core/model.h"

namespace kivak::command {

std::string encodePng(const Image& image);
// Throws std::runtime_error with a plain English reason when the bytes are not a PNG it can read.
Image decodePng(std::string_view png);

} // namespace kivak::command
