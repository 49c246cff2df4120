#include "core/text/dates.h"

#include <tuple>

#include <gtest/gtest.h>

#include "core/text/clock.h"
#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;

namespace {

// Fixes the clock and the short date format for one test and puts both back afterwards.
struct DateFixture : testing::Test {
    void SetUp() override {
        setClockForTests([] { return encodeDate(2025, 6, 15) + 0.5; });
        setShortDateFormat("m/d/yy");
    }
    void TearDown() override {
        setClockForTests({});
        setShortDateFormat({});
    }
};

} // namespace

TEST(DateValue, EncodesAndDecodesTheCalendar) {
    struct Case {
        int year, month, day;
        double value;
    } cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1900, 3, 1, 61},        {2000, 2, 29, 36585},
        {2002, 9, 30, 37529}, {2002, 10, 1, 37530}, {1899, 12, 29, -1}, {9999, 12, 31, 2958465}, {1, 1, 1, -693593},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeDate(c.year, c.month, c.day), c.value) << c.year << "-" << c.month << "-" << c.day;
        int y, m, d;
        // The time of day never moves the day: before day 0 the fraction counts away from zero.
        decodeDate(c.value + (c.value < 0 ? -0.75 : 0.75), y, m, d);
        EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{c.year, c.month, c.day})) << c.value;
    }
}

TEST_F(DateFixture, DateToStrFollowsTheFormatLetters) {
    const DateValue date = encodeDate(2002, 9, 3) + 0.99;
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"m/d/yy", "9/3/02"},         {"mm/dd/yyyy", "09/03/2002"}, {"yyyy/mm/dd", "2002/09/03"},
        {"dd.mm.yyyy", "03.09.2002"}, {"d-m-yyyy", "3-9-2002"},     {"yyyy-MM-dd", "2002-09-03"},
    };
    for (const Case& c : cases) {
        setShortDateFormat(c.format);
        EXPECT_EQ(dateToStr(date), c.text) << c.format;
        EXPECT_EQ(strToDate(c.text), encodeDate(2002, 9, 3)) << c.format;
    }
    setShortDateFormat("yyyy/mm/dd");
    EXPECT_EQ(dateToStr(0.0), "1899/12/30");
}

TEST_F(DateFixture, StrToDateReadsInTheFormatsOrderAndSeparator) {
    struct Case {
        const char* format;
        const char* text;
        int year, month, day;
    } cases[] = {
        {"m/d/yy", "10/1/2002", 2002, 10, 1},
        {"m/d/yy", "  10 / 1 / 2002 ", 2002, 10, 1}, // blanks around numbers and at the end
        {"m/d/yy", "10/1/2002/", 2002, 10, 1},       // one trailing separator
        {"m/d/yy", "2/29/2024", 2024, 2, 29},
        {"m/d/yy", "3/4", 2025, 3, 4}, // no year: this year
        {"d/m/yy", "3/4", 2025, 4, 3},
        {"dd.mm.yyyy", "31.12.1999", 1999, 12, 31},
        {"yyyy/mm/dd", "2002/10/01", 2002, 10, 1},
        {"yyyy/mm/dd", "02/10/01", 2002, 10, 1},
        // Two-digit years fall within fifty years of the clock's 2025.
        {"m/d/yy", "1/1/75", 1975, 1, 1},
        {"m/d/yy", "1/1/74", 2074, 1, 1},
        {"m/d/yy", "1/1/00", 2000, 1, 1},
        {"m/d/yy", "1/1/5", 2005, 1, 1},
        {"m/d/yy", "1/1/0", 2000, 1, 1},
        {"m/d/yy", "1/1/099", 99, 1, 1}, // three digits are taken as written
    };
    for (const Case& c : cases) {
        setShortDateFormat(c.format);
        EXPECT_EQ(strToDate(c.text), encodeDate(c.year, c.month, c.day)) << c.format << " " << c.text;
    }
}

TEST(ShortDateFormat, SplitsIntoFieldRunsAndLiterals) {
    using P = DateFormatPart;
    auto describe = [](const std::vector<P>& parts) {
        std::string out;
        for (const P& p : parts)
            out += p.kind == P::Literal ? "'" + text::fromCp932(p.text) + "'"
                                        : std::string(1, "LDMY"[p.kind]) + std::to_string(p.width);
        return out;
    };
    struct Case {
        const char* format;
        const char* parts;
    } cases[] = {
        {"m/d/yy", "M1'/'D1'/'Y2"},       {"yyyy-MM-Dd", "Y4'-'M2'-'D2"},       {"yyymm", "Y3M2"},
        {"d. m. yyyy", "D1'. 'M1'. 'Y4"}, {"yyyy‥m［d【", "Y4'‥'M1'［'D1'【'"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseShortDateFormat(text::toCp932(c.format))), c.parts) << c.format;
    // A lead byte with nothing after it is a byte of its own; the letter before it is still a field.
    EXPECT_EQ(describe(parseShortDateFormat("d\x81")), "D1'" + text::fromCp932("\x81") + "'");
}

// Japanese separators are double-byte characters; '‥', '［' and '【' end in the bytes of 'd', 'm' and 'y'.
TEST_F(DateFixture, DoubleByteSeparatorsAreNoFieldLetters) {
    struct Case {
        const char* format;
        const char* text;     // of 3 September 2002
        const char* thisYear; // of 3 September, typed without the year
    } cases[] = {
        {"yyyy年m月d日", "2002年9月3日", "9月3日"},
        {"yyyy‥mm‥dd", "2002‥09‥03", "09‥03"},
        {"d［m［yy", "3［9［02", "3［9"},
        {"【yyyy】mm/dd", "【2002】09/03", "09/03"},
    };
    for (const Case& c : cases) {
        setShortDateFormat(text::toCp932(c.format));
        const std::string text = dateToStr(encodeDate(2002, 9, 3));
        EXPECT_EQ(text::fromCp932(text), c.text) << c.format;
        EXPECT_EQ(strToDate(text), encodeDate(2002, 9, 3)) << c.format;
        EXPECT_EQ(strToDate(text::toCp932(c.thisYear)), encodeDate(2025, 9, 3)) << c.format;
    }
}

TEST_F(DateFixture, StrToDateRejectsWhatIsNoDate) {
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"m/d/yy", ""},
        {"m/d/yy", "-----"},
        {"m/d/yy", "----"},
        {"m/d/yy", "10"},
        {"m/d/yy", "13/1/2002"},
        {"m/d/yy", "2/30/2002"},
        {"m/d/yy", "2/29/2023"},
        {"m/d/yy", "0/1/2002"},
        {"m/d/yy", "1/1/2002x"},
        {"m/d/yy", "1-1-2002"},
        {"m/d/yy", "1/1/12345"},
        {"m/d/yy", "1//2002"},
        {"dd.mm.yyyy", "1/2/2002"},
        {"yyyy/mm/dd", "2002/13/01"},
    };
    for (const Case& c : cases) {
        setShortDateFormat(c.format);
        EXPECT_EQ(errorOf([&] { strToDate(c.text); }), std::string("'") + c.text + "' は日付ではありません")
            << c.format << " " << c.text;
    }
}

TEST(ShortDateFormat, FallsBackWithoutAChosenLocale) {
    // The test environment runs in the C locale (or one that gives d/m/y letters and a separator).
    const std::string format = shortDateFormat();
    EXPECT_NE(format.find_first_of("dD"), std::string::npos) << format;
    EXPECT_NE(format.find_first_of("mM"), std::string::npos) << format;
    EXPECT_NE(format.find_first_of("yY"), std::string::npos) << format;
    setShortDateFormat("dd.mm.yyyy");
    EXPECT_EQ(shortDateFormat(), "dd.mm.yyyy");
    setShortDateFormat({});
    EXPECT_EQ(shortDateFormat(), format);
}

// The fallback's dates read back as the same day, however far from now; texts written with two-digit years
// before the fallback had four still read, within fifty years of now.
TEST_F(DateFixture, FallbackFormatKeepsTheCentury) {
    setShortDateFormat(shortDateFormatFromStrftime(""));
    EXPECT_EQ(shortDateFormat(), "m/d/yyyy");
    for (const DateValue date :
         {encodeDate(2080, 1, 2), encodeDate(1950, 12, 31), encodeDate(2025, 6, 15), 0.0, encodeDate(9999, 12, 31)}) {
        const std::string text = dateToStr(date);
        EXPECT_EQ(strToDate(text), date) << text;
    }
    EXPECT_EQ(dateToStr(encodeDate(2080, 1, 2)), "1/2/2080");
    EXPECT_EQ(strToDate("1/2/80"), encodeDate(1980, 1, 2));
    EXPECT_EQ(strToDate("1/2/74"), encodeDate(2074, 1, 2));
}

TEST(ShortDateFormat, ReadFromTheLocalesPattern) {
    struct Case {
        const char* pattern;
        const char* format;
    } cases[] = {
        {"%m/%d/%y", "mm/dd/yy"},       // C, en_US
        {"%d.%m.%Y", "dd.mm.yyyy"},     // de_DE
        {"%d/%m/%y", "dd/mm/yy"},       // en_GB
        {"%Y年%m月%d日", "yyyy/mm/dd"}, // ja_JP
        {"%Y-%m-%d", "yyyy-mm-dd"},     // sv_SE
        {"%F", "yyyy-mm-dd"},
        {"%D", "mm/dd/yy"},
        {"%e/%m/%Y", "d/mm/yyyy"},
        {"%a %b %e %Y", "m/d/yyyy"}, // no numeric month: fallback
        {"", "m/d/yyyy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortDateFormatFromStrftime(text::fromCp932(text::toCp932(c.pattern))), c.format) << c.pattern;
}
