#pragma once
// Integers as the settings file and the entry dialog write them.
#include <cstdint>
#include <string_view>

namespace kivak {

// Leading blanks, optional sign, decimal digits, or hexadecimal after "$" / "0x" / "0X"; anything else,
// an empty text or a value outside 32 bits throws "'%s' は整数ではありません".
int32_t strToInt(std::string_view cp932);

} // namespace kivak
