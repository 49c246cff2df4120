#pragma once
// Base64 (RFC 4648, the standard alphabet) for pictures in an export: written with padding, and read only as
// written: padding where it belongs and nothing after it.
#include <optional>
#include <string>
#include <string_view>

namespace kivak::command::base64 {

void append(std::string& out, std::string_view bytes);
// The bytes, or nothing for text that is not strict base64 (a sign outside the alphabet, a length that is not a
// multiple of four, padding anywhere but the end, or bits left over in the last sign).
std::optional<std::string> decode(std::string_view text);

} // namespace kivak::command::base64
