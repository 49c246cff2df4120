#pragma once
// The order of Windows' Japanese locale (0x411) for code page 932 texts: the word sort that CompareStringA
// applies with no flags, whatever locale this machine runs in, since a code page 932 text only means something
// there.
#include <cstdint>
#include <string>
#include <string_view>

namespace kivak::text {

// Appends Windows' sort key of the text (LCMapStringA(0x411, LCMAP_SORTKEY), without its closing zero): the byte
// order of two keys (std::string's operator<) is CompareStringA(0x411, 0)'s order of the texts. Levels in turn:
// the letters, their diacritics, case and width, the kana's size, sound marks, type and width, and last the
// places of hyphens and apostrophes, which count only where the rest is equal.
void appendWindowsSortKey(std::string_view cp932, std::string& key);
// A key's first eight bytes as one number, most significant first and zero-padded: numbers in the keys' byte
// order, since a key holds no zero byte in its first eight. Most comparisons of two keys end there, in a few
// instructions and no lookup.
inline uint64_t sortKeyPrefix(std::string_view key) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}
// CompareStringA(0x411, 0, a, b) - 2: <0, 0, >0.
int compareWindows(std::string_view a, std::string_view b);

} // namespace kivak::text
