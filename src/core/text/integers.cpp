/*
 * Reads an integer in one pass over blanks, sign, base prefix and digits, and throws with the
 * whole given text at the first thing that does not fit, a trailing blank included.
 */
#include "core/text/integers.h"

#include "core/text/error.h"

namespace kivak {

int32_t strToInt(std::string_view s) {
    auto fail = [&] { return Error(ErrorCode::NotAnInteger, {std::string(s)}); };
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix ("-", "$", "0x") ends here.
    if (i == s.size()) throw fail();
    // Hexadecimal is a 32-bit pattern ($FFFFFFFF is -1); decimal must fit the signed range.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw fail();
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so value stays within 32 bits and the next multiplication
        // cannot overflow 64.
        if (value > limit) throw fail();
    }
    // Negated unsigned, so "-2147483648" needs no signed overflow; "-$FFFFFFFF" gives 1.
    const auto bits =
        static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
    return static_cast<int32_t>(bits);
}

} // namespace kivak
