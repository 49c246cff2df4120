#include "shown_text.h"

#include <cstdint>
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/text/text.h"

namespace kivak::command {

std::string utf8(std::string_view cp932) {
    for (char c : cp932)
        if (static_cast<unsigned char>(c) >= 0x80) return text::fromCp932(cp932);
    return std::string(cp932);
}

std::string escaped(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    // Plain text goes out a run at a time, as most texts of a long list hold nothing to escape.
    int32_t plain = 0;
    while (i < length) {
        const int32_t start = i;
        const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
        // Characters a terminal shows as nothing (or that turn the line around) would leave a message about
        // them naming an empty or a different text.
        const bool invisible = c >= 0xA0 && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        if (!control && !invisible) continue;
        out.append(text.substr(static_cast<size_t>(plain), static_cast<size_t>(start - plain)));
        plain = i;
        if (invisible) {
            char code[16];
            std::snprintf(code, sizeof code, c > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
            out += code;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0 || c < 0x100) {
            for (int32_t k = start; k < i; ++k) {
                const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 15];
            }
        } else {
            out += c == 0x2028 ? "\\u2028" : "\\u2029";
        }
    }
    out.append(text.substr(static_cast<size_t>(plain)));
    return out;
}

std::string shown(std::string_view text, size_t most) {
    // Cut at a character's start, before escaping, so that an escape is never cut in half.
    size_t cut = text.size();
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == most) {
            cut = i;
            break;
        }
    }
    std::string out = "\"" + escaped(text.substr(0, cut)) + "\"";
    if (cut < text.size()) out += " (" + std::to_string(text.size()) + " bytes in all)";
    return out;
}

} // namespace kivak::command
