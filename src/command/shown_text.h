#pragma once
// The store's texts as the command shows them: in UTF-8, and safe for a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivak::command {

// Code page 932 -> UTF-8, straight through for plain ASCII.
std::string utf8(std::string_view cp932);
// A text for a terminal: control characters and bytes that are not UTF-8 shown as escapes (\n, \x1b), so that
// nothing read from a file can move the cursor or recolour the terminal.
std::string escaped(std::string_view utf8);
// A short quoted excerpt of a text for a message: escaped and cut to `most` characters.
std::string shown(std::string_view utf8, size_t most = 40);

} // namespace kivak::command
