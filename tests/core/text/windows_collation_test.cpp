#include "core/text/windows_collation.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/text.h"

using namespace kivak::text;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct Named {
    int place;
    std::string name, key; // code page 932; Wine's sort key without its closing zero
};

// Names as Wine's CompareStringA(0x411, 0) orders them, with their places and LCMapStringA keys.
std::vector<Named> namesInWindowsOrder() {
    std::ifstream in(KIVAK_TEST_DATA "/collation/names_in_windows_order.txt", std::ios::binary);
    std::vector<Named> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("#")) continue;
        const size_t tab = line.find('\t'), lastTab = line.rfind('\t');
        names.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1, lastTab - tab - 1),
                         fromHex(line.substr(lastTab + 1))});
    }
    return names;
}

} // namespace

// Kana type and width, prolonged sound and iteration marks, voiced and small kana, kanji, Latin case, digits,
// Roman and circled numbers, symbols, hyphen and apostrophe words, Greek and Cyrillic: every pair as Windows
// orders it, whatever locale the machine runs in.
TEST(WindowsCollation, OrdersEveryPairOfTheFixtureAsWindowsDoes) {
    const std::vector<Named> names = namesInWindowsOrder();
    ASSERT_GT(names.size(), 400u);
    for (const char* locale : {"C", "ja_JP", "en_US", ""}) {
        SCOPED_TRACE(locale);
        setCollationLocale(locale);
        size_t wrong = 0;
        for (const Named& a : names)
            for (const Named& b : names) {
                const int expected = sign(a.place - b.place);
                if (sign(compareText(a.name, b.name)) == expected) continue;
                if (++wrong <= 20)
                    ADD_FAILURE() << fromCp932(a.name) << " vs " << fromCp932(b.name) << ": Windows says " << expected;
            }
        EXPECT_EQ(wrong, 0u);
    }
    setCollationLocale("");
}

TEST(WindowsCollation, SortKeysAreWindowsOwnByteForByte) {
    for (const Named& n : namesInWindowsOrder())
        EXPECT_EQ(hexOf(sortKey(n.name)), hexOf(n.key)) << fromCp932(n.name);
}

// Bytes that are no character of the code page: a lead byte with nothing or no trail after it reads as the
// platform's default character, the middle dot; bytes the code page leaves out have weights of their own.
TEST(WindowsCollation, ReadsBytesOutsideTheCodePageAsThePlatformDoes) {
    struct Case {
        std::string text, key; // Wine's key
    } cases[] = {
        {"\x81", "0a0e0101030101"},         {"\x81\x7F", "0a0e0101030101"},
        {"\x81\x20", "0a0e0101030101"},     {"\x81\x45", "0a0e0101030101"},
        {"\xA0", "af4a0201010101"},         {"\xFD", "af4a4301010101"},
        {std::string(1, '\0'), "01010101"}, {"\x82\xA0\x81", "22020a0e0101020301ff02ffff01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(sortKey(c.text)), c.key) << hexOf(c.text);
}
