#pragma once
// What marks a JSON export of the store, for the writer and the reader alike.
#include <string_view>

namespace kivak::command {

inline constexpr std::string_view kFormat = "zumelto-foods export";
inline constexpr int kVersion = 1;
inline constexpr std::string_view kPngPrefix = "data:image/png;base64,";

} // namespace kivak::command
