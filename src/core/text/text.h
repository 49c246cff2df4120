#pragma once
// Code page 932 texts and the user locale's comparisons.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kivak::text {

// UTF-8 -> code page 932. The signs that the JIS and Microsoft tables put at different code points (the wave
// dash U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014, U+00A6, U+00A5, U+203E) become the code
// page's own (U+FF5E ...); any other character code page 932 cannot hold becomes "?", the invisible ones that
// Unicode lets a program ignore (U+200B, U+FEFF, variation selectors...) included.
std::string toCp932(std::string_view utf8);
// The first byte of a double-byte code page 932 character; the byte after it is never a character of its own.
constexpr bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Code page 932 -> UTF-8; bytes that are not valid code page 932 become U+FFFD.
std::string fromCp932(std::string_view cp932);
std::u16string cp932ToUtf16(std::string_view cp932);
std::string utf16ToCp932(std::u16string_view utf16); // as toCp932
// Bytes that are not valid UTF-8 become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Whether utf16ToCp932 keeps every character of the text, the differing signs counting as kept: its bytes read
// back as the same characters.
bool cp932CanHold(std::u16string_view utf16);
// UTF-8 from outside (a file, a terminal) -> code page 932, only when every character is held (the differing
// signs counting as held); false for a character it cannot hold or bytes that are not UTF-8.
bool utf8ToCp932Exactly(std::string_view utf8, std::string& cp932);

// The comparison of two code page 932 texts (<0, 0, >0) that sorting uses: Windows' Japanese order, whatever
// the locale here (windows_collation.h). Case-sensitive; tells hiragana from katakana and full from half width.
int compareText(std::string_view a, std::string_view b);
// A key whose byte order (std::string's operator<) is the order of compareText: one per text per sort.
std::string sortKey(std::string_view cp932);
// Whether the texts already stand in compareText's order, equal neighbours included: one pass, no keys. A list
// the program saved sorted comes back in order, and sorting it again would cost many times this.
// The texts are asked for one at a time (`textAt(i)` for i below `count`), so that a list of millions is not copied
// into a list of views for it.
bool inOrder(size_t count, const std::function<std::string_view(size_t)>& textAt);
// The keys of many texts at once, as sorting a whole list needs them: one lock, few allocations.
class SortKeys {
public:
    explicit SortKeys(const std::vector<std::string_view>& cp932Texts);
    std::string_view operator[](size_t index) const; // equals sortKey(cp932Texts[index])
    size_t size() const { return spans_.size(); }

private:
    // Blocks of fixed capacity: one growing block would hold its old and its new bytes at once while it
    // moves, at the peak of a large list's load.
    struct Span {
        uint32_t block, begin, size;
    };
    std::vector<std::string> blocks_;
    std::vector<Span> spans_;
};
// Locale-aware comparison with letter case ignored, as setting names are matched.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);
// The longest code page 932 text that sameTextIgnoringCase can find the same as one of so many bytes. Texts
// are the same only when their case-folded, decomposed forms are: a byte gives at most one UTF-16 unit and
// two bytes at least one, and folding and decomposing at most double a character of the code page.
constexpr size_t longestTextSameIgnoringCase(size_t cp932Bytes) {
    return 4 * cp932Bytes;
}

// The locale of sameTextIgnoringCase: the user's (LC_ALL/LC_COLLATE/LANG) unless a test sets one, e.g.
// "ja_JP"; an empty name goes back to the user's. The order of compareText follows no locale.
void setCollationLocale(const std::string& icuLocaleName);

} // namespace kivak::text
