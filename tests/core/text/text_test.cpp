#include "core/text/text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <vector>

using namespace kivak::text;

namespace {

struct JapaneseCollation : testing::Test {
    void SetUp() override { setCollationLocale("ja_JP"); }
    void TearDown() override { setCollationLocale(""); }
};

int sign(int v) {
    return (v > 0) - (v < 0);
}

std::u16string icuString(char32_t c) {
    UChar units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, c);
    return std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(length));
}

std::string fromUtf16(const std::u16string& wide) {
    std::string out(wide.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, reinterpret_cast<const UChar*>(wide.data()),
                static_cast<int32_t>(wide.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return out;
}

} // namespace

TEST(Cp932, RoundTripsTheCharactersThatDifferBetweenTables) {
    // Half-width katakana, and the characters whose Unicode mapping differs between code page 932 and plain
    // Shift-JIS: a table mix-up shows as "?" or as a different character after the round trip.
    struct Case {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"ｱｲｺﾝ｡", "\xB1\xB2\xBA\xDD\xA1"},
        {"～", "\x81\x60"},
        {"－", "\x81\x7C"},
        {"①", "\x87\x40"},
        {"冷蔵庫", "\x97\xE2\x91\xA0\x8C\xC9"},
        {"a=b", "a=b"},
        // Control characters are their own bytes, also the three that ICU's table moves about.
        {"\x1A\x1C\x7F\x01", "\x1A\x1C\x7F\x01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCp932(c.utf8), c.cp932) << c.utf8;
        EXPECT_EQ(fromCp932(c.cp932), c.utf8) << c.utf8;
    }
}

TEST(Cp932, UnencodableCharacterBecomesQuestionMark) {
    EXPECT_EQ(toCp932("a\xF0\x9F\x8D\x8E"
                      "b"),
              "a?b");                    // an apple emoji
    EXPECT_EQ(toCp932("\xC3\xA9"), "?"); // e with acute accent
}

// Input methods on Linux type these signs at their JIS code points; the file holds them where code page 932
// has them, and they read back as the code page's own signs.
TEST(Cp932, SignsTypedByTheJisTableAreStoredAsTheCodePageHoldsThem) {
    struct Case {
        const char* typed;
        std::string cp932;
        const char* readBack;
    } cases[] = {
        {"\u301C", "\x81\x60", "\uFF5E"}, // wave dash
        {"\u2016", "\x81\x61", "\u2225"}, // double vertical line
        {"\u2212", "\x81\x7C", "\uFF0D"}, // minus sign
        {"\u00A2", "\x81\x91", "\uFFE0"}, // cent
        {"\u00A3", "\x81\x92", "\uFFE1"}, // pound
        {"\u00AC", "\x81\xCA", "\uFFE2"}, // not sign
        {"\u2014", "\x81\x5C", "\u2015"}, // dash
        {"\u00A6", "\xFA\x55", "\uFFE4"}, // broken bar
        {"\u00A5", "\x81\x8F", "\uFFE5"}, // yen sign: not the backslash 0x5C
        {"\u203E", "\x81\x50", "\uFFE3"}, // overline: not the tilde 0x7E
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCp932(c.typed), c.cp932) << c.typed;
        EXPECT_EQ(fromCp932(c.cp932), c.readBack) << c.typed;
        EXPECT_TRUE(cp932CanHold(cp932ToUtf16(c.cp932)));
    }
    EXPECT_EQ(fromCp932(toCp932("ハム\u301Cチーズ")), "ハム\uFF5Eチーズ");
    const std::u16string typed = u"ハム\u301Cチーズ \u2212 5\u00A3";
    EXPECT_TRUE(cp932CanHold(typed));
    EXPECT_EQ(utf16ToCp932(typed).size(), 2 * 8 + 3u); // the mapped signs take two bytes each, as stored
}

TEST(Cp932, TellsWhatTheCodePageCannotHold) {
    struct Case {
        std::u16string text;
        bool held;
    } cases[] = {
        {u"", true},
        {u"冷蔵庫 ｱｲｺﾝ ① ～ ? a=b", true},
        {u"caf\u00E9", false},              // e with acute accent
        {u"\U0001F34E", false},             // an apple emoji
        {u"a\U0001F34Eb", false},           // among characters that are held
        {u"\u00A0", false},                 // no-break space
        {u"\u00B5", false},                 // micro sign
        {u"\u30FB\u00B7", false},           // the katakana middle dot is held, the Latin one is not
        {std::u16string(1, 0xD83C), false}, // a lone surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp932CanHold(c.text), c.held) << fromCp932(utf16ToCp932(c.text));
}

// Characters that Unicode lets a program ignore are still characters: code page 932 holds none of them, and a
// text that holds one is not held whole (ICU's own callbacks would drop them without a word).
TEST(Cp932, DefaultIgnorableCharactersAreNotHeldAndNeverVanish) {
    const char32_t ignorable[] = {
        0x00AD,  // soft hyphen
        0x034F,  // combining grapheme joiner
        0x061C,  // Arabic letter mark
        0x115F,  // Hangul choseong filler
        0x180B,  // Mongolian free variation selector
        0x200B,  // zero width space
        0x200C,  // zero width non-joiner
        0x200D,  // zero width joiner
        0x200E,  // left-to-right mark
        0x202E,  // right-to-left override
        0x2060,  // word joiner
        0x2064,  // invisible plus
        0x206F,  // nominal digit shapes
        0x3164,  // Hangul filler
        0xFE00,  // variation selector 1
        0xFE0F,  // variation selector 16
        0xFEFF,  // zero width no-break space, the byte-order mark
        0xFFA0,  // halfwidth Hangul filler
        0x1D173, // musical symbol begin beam
        0xE0001, // language tag
        0xE0041, // tag Latin capital letter A
        0xE007F, // cancel tag
        0xE0100, // variation selector 17
        0xE01EF, // variation selector 256
        0xE0FFF, // the last one
    };
    for (const char32_t c : ignorable) {
        EXPECT_TRUE(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            << std::hex << uint32_t(c);
        const std::u16string alone = icuString(c);
        const std::u16string among = u"牛" + alone + u"乳";
        EXPECT_FALSE(cp932CanHold(alone)) << std::hex << uint32_t(c);
        EXPECT_FALSE(cp932CanHold(among)) << std::hex << uint32_t(c);
        // Where it is not refused it is shown, as any other character the code page cannot hold.
        EXPECT_EQ(utf16ToCp932(among), toCp932("牛?乳")) << std::hex << uint32_t(c);
        std::string out = "left over";
        EXPECT_FALSE(utf8ToCp932Exactly(fromUtf16(among), out)) << std::hex << uint32_t(c);
        EXPECT_EQ(out, "") << std::hex << uint32_t(c);
    }
    // And every other one Unicode names so.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            ASSERT_FALSE(cp932CanHold(icuString(static_cast<char32_t>(c)))) << std::hex << c;
        }
    }
}

TEST(Cp932, TakesUtf8FromOutsideOnlyWhenEveryCharacterIsHeld) {
    struct Case {
        std::string utf8;
        bool held;
        std::string cp932;
    } cases[] = {
        {"", true, ""},
        {"牛乳 ﾐﾙｸ", true, "\x8B\x8D\x93\xFB \xD0\xD9\xB8"},
        // As Linux types the wave dash and the minus sign: code page 932's own signs.
        {"ハム\u301C\u2212", true, "\x83\x6E\x83\x80\x81\x60\x81\x7C"},
        {"caf\u00E9", false, ""},
        {"\xF0\x9F\x8D\x8E", false, ""}, // an apple emoji
        {"a\xFF"
         "b",
         false, ""},             // not UTF-8
        {"\xE7\x89", false, ""}, // cut inside a character
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        EXPECT_EQ(utf8ToCp932Exactly(c.utf8, out), c.held) << c.utf8;
        if (c.held) {
            EXPECT_EQ(out, c.cp932) << c.utf8;
        }
    }
}

TEST_F(JapaneseCollation, TellsKanaTypeWidthAndCaseApart) {
    const char* distinct[][2] = {
        {"あ", "ア"}, // hiragana, katakana
        {"ア", "ｱ"},  // full, half width
        {"A", "a"},   {"A", "Ａ"}, {"りんご", "リンゴ"},
    };
    for (auto& pair : distinct) {
        std::string a = toCp932(pair[0]), b = toCp932(pair[1]);
        EXPECT_NE(compareText(a, b), 0) << pair[0] << " " << pair[1];
        EXPECT_EQ(compareText(a, b), -compareText(b, a));
        EXPECT_NE(sortKey(a), sortKey(b));
    }
    EXPECT_EQ(compareText(toCp932("食品"), toCp932("食品")), 0);
    EXPECT_EQ(sortKey(toCp932("食品")), sortKey(toCp932("食品")));
}

TEST_F(JapaneseCollation, SortKeyOrderIsTheComparisonOrder) {
    std::vector<std::string> words;
    for (const char* w : {"りんご", "リンゴ", "ﾘﾝｺﾞ", "apple", "Apple", "APPLE", "ａｐｐｌｅ", "10/1/2002", "9/30/2002",
                          "-----", "", "牛乳", "ぎゅうにゅう", "ｷﾞｭｳﾆｭｳ", "卵", "b", "B", "2", "10"})
        words.push_back(toCp932(w));
    const SortKeys keys(std::vector<std::string_view>(words.begin(), words.end()));
    ASSERT_EQ(keys.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(keys[i], sortKey(words[i])) << fromCp932(words[i]);
    for (const std::string& a : words)
        for (const std::string& b : words) {
            int byKey = sign(sortKey(a).compare(sortKey(b)));
            EXPECT_EQ(byKey, sign(compareText(a, b))) << fromCp932(a) << " vs " << fromCp932(b);
        }
}

TEST_F(JapaneseCollation, OrdersLikeADictionaryNotByBytes) {
    // Bytes put "B" (0x42) before "a" (0x61) and katakana before hiragana's kanji neighbours; the
    // locale's order puts letters together regardless of case.
    EXPECT_LT(compareText("a", "B"), 0);
    EXPECT_LT(compareText("apple", "Banana"), 0);
    EXPECT_LT(compareText("10/1/2002", "9/30/2002"), 0);
    EXPECT_LT(compareText("", "a"), 0);
}

// Names in the order the list shows them, each before the next, in Windows' word sort: hyphens and apostrophes
// count only after everything else (of two names apart only by them, the one without comes first, then the one
// whose sign stands later); other punctuation keeps its place; case, width and kana type still tell texts apart.
// No locale changes it.
TEST(Collation, SortsNamesAsAWordSort) {
    const std::vector<std::vector<const char*>> orders = {
        {"", "-----", "a", "B"},
        {"apple", "Banana", "cherry"},
        {"1/5/2003", "10/1/2002", "9/30/2002"}, // dates compare as texts, slashes and all
        {"coop", "co-op", "cooperation"},       // a hyphen does not split a word from its kin
        {"w", "x", "-x", "y"},
        {"co op", "coop"}, // a blank is no hyphen
        {"cant", "can't", "canto"},
        {"a b", "ab", "abc"},
        {"a", "A", "Ａ"},
        {"ｱ", "ア", "あ"},
        {"リンゴ", "りんご", "ﾘﾝｺﾞ"}, // a separate voiced mark weighs more than a voiced kana
        {"とうふ", "とう-ふ", "とうふう"},
        {"とうふ", "とう－ふ"}, // the full-width hyphen too
    };
    for (const char* locale : {"ja_JP", "en_US", "C"}) {
        SCOPED_TRACE(locale);
        setCollationLocale(locale);
        for (const auto& order : orders)
            for (size_t i = 0; i + 1 < order.size(); ++i) {
                const std::string a = toCp932(order[i]), b = toCp932(order[i + 1]);
                EXPECT_LT(compareText(a, b), 0) << order[i] << " < " << order[i + 1];
                EXPECT_GT(compareText(b, a), 0) << order[i + 1] << " > " << order[i];
                EXPECT_LT(sortKey(a), sortKey(b)) << order[i] << " < " << order[i + 1];
            }
    }
    setCollationLocale("");
}

TEST_F(JapaneseCollation, IgnoringCaseKeepsWidthAndKanaType) {
    EXPECT_TRUE(sameTextIgnoringCase("Left", "left"));
    EXPECT_TRUE(sameTextIgnoringCase("LEFT", "lEfT"));
    EXPECT_TRUE(sameTextIgnoringCase(toCp932("ＬＥＦＴ"), toCp932("ｌｅｆｔ")));
    EXPECT_TRUE(sameTextIgnoringCase("", ""));
    EXPECT_FALSE(sameTextIgnoringCase("Left", "Lef"));
    EXPECT_FALSE(sameTextIgnoringCase("Left", "Left "));
    EXPECT_FALSE(sameTextIgnoringCase(toCp932("Left"), toCp932("Ｌｅｆｔ")));
    EXPECT_FALSE(sameTextIgnoringCase(toCp932("あ"), toCp932("ア")));
    EXPECT_FALSE(sameTextIgnoringCase(toCp932("ア"), toCp932("ｱ")));
}

// The bound that lets a long setting name be told apart without converting it: no character of the code page
// grows beyond two UTF-16 units by folding its case and decomposing it.
TEST(Collation, NoCharacterOfTheCodePageMoreThanDoublesWhenFoldedAndDecomposed) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto check = [&](const std::string& bytes) {
        const std::u16string wide = cp932ToUtf16(bytes);
        ASSERT_LE(wide.size(), bytes.size());
        ASSERT_GE(wide.size() * 2, bytes.size());
        UChar folded[16], decomposed[32];
        status = U_ZERO_ERROR;
        const int32_t foldedLength = u_strFoldCase(folded, 16, reinterpret_cast<const UChar*>(wide.data()),
                                                   static_cast<int32_t>(wide.size()), U_FOLD_CASE_DEFAULT, &status);
        const int32_t length = unorm2_normalize(nfd, folded, foldedLength, decomposed, 32, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_LE(static_cast<size_t>(length), 2 * wide.size()) << fromCp932(bytes);
    };
    for (int lead = 0; lead < 0x100; ++lead) {
        check(std::string(1, static_cast<char>(lead)));
        if (isLeadByte(static_cast<unsigned char>(lead)))
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    EXPECT_TRUE(sameTextIgnoringCase(toCp932("ＬＥＦＴ"), toCp932("ｌｅｆｔ")));
    EXPECT_FALSE(sameTextIgnoringCase(std::string(longestTextSameIgnoringCase(4) + 1, 'x'), "xxxx"));
}

TEST(Collation, WorksWithoutAJapaneseLocale) {
    setCollationLocale("C");
    EXPECT_NE(compareText(toCp932("あ"), toCp932("ア")), 0);
    EXPECT_NE(compareText(toCp932("ア"), toCp932("ｱ")), 0);
    EXPECT_TRUE(sameTextIgnoringCase("DefFood0", "deffood0"));
    setCollationLocale("");
}
