/*
 * Turns bytes into base64 text and back, with one alphabet string behind both directions: the
 * encoder indexes it, and the decoder builds its reverse table from it on first use. Encoding adds
 * to the end of the caller's string, while decoding gives up on the whole text at the first fault
 * and returns none of what it had read.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace kivak::command::base64 {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void append(std::string& out, std::string_view bytes) {
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kAlphabet[n >> shift & 63];
    }
    // One or two bytes are left and still make four signs. The single byte 0x4D gives n =
    // 0x4D0000, so signs 19 and 16 and then two of padding: "TQ==".
    if (i < bytes.size()) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    static const auto values = [] {
        std::array<int8_t, 256> table;
        table.fill(-1);
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    // Sized as if there were no padding and cut to what was written at the end; empty text gives
    // an empty string, not nullopt.
    std::string out(text.size() / 4 * 3, '\0');
    size_t written = 0;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // A '=' in third place counts only if the fourth is one too. "TQ=A" therefore gets pad 0
        // and fails at the table lookup, where '=' is -1.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            if (k >= 4 - static_cast<size_t>(pad)) {
                n <<= 6;
                continue;
            }
            const int v = values[static_cast<unsigned char>(text[i + k])];
            if (v < 0) return std::nullopt;
            n = n << 6 | static_cast<uint32_t>(v);
        }
        // The bits the padding stands for must be zero, as an encoder leaves them.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
        out[written++] = static_cast<char>(n >> 16);
        if (pad < 2) out[written++] = static_cast<char>(n >> 8 & 0xFF);
        if (pad < 1) out[written++] = static_cast<char>(n & 0xFF);
    }
    out.resize(written);
    return out;
}

} // namespace kivak::command::base64
