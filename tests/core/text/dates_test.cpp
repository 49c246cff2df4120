#include "core/text/dates.h"

#include <tuple>

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;

namespace {

// The year the readings take for a text without one, and around which two-digit years fall.
constexpr int kThisYear = 2025;

std::string written(DateValue value, const std::string& format) {
    return dateToStr(value, DateFormat(format));
}
DateValue read(std::string_view text, const std::string& format) {
    return strToDate(text, DateFormat(format), kThisYear);
}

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

TEST(ShortDates, DateToStrFollowsTheFormatLetters) {
    const DateValue date = encodeDate(2002, 9, 3) + 0.99;
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"m/d/yy", "9/3/02"},         {"mm/dd/yyyy", "09/03/2002"}, {"yyyy/mm/dd", "2002/09/03"},
        {"dd.mm.yyyy", "03.09.2002"}, {"d-m-yyyy", "3-9-2002"},     {"yyyy-MM-dd", "2002-09-03"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(date, c.format), c.text) << c.format;
        EXPECT_EQ(read(c.text, c.format), encodeDate(2002, 9, 3)) << c.format;
    }
    EXPECT_EQ(written(0.0, "yyyy/mm/dd"), "1899/12/30");
}

TEST(ShortDates, StrToDateReadsInTheFormatsOrderAndSeparator) {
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
        EXPECT_EQ(read(c.text, c.format), encodeDate(c.year, c.month, c.day)) << c.format << " " << c.text;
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
TEST(ShortDates, DoubleByteSeparatorsAreNoFieldLetters) {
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
        const std::string format = text::toCp932(c.format);
        const std::string text = written(encodeDate(2002, 9, 3), format);
        EXPECT_EQ(text::fromCp932(text), c.text) << c.format;
        EXPECT_EQ(read(text, format), encodeDate(2002, 9, 3)) << c.format;
        EXPECT_EQ(read(text::toCp932(c.thisYear), format), encodeDate(2025, 9, 3)) << c.format;
    }
}

TEST(ShortDates, StrToDateRejectsWhatIsNoDate) {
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
        EXPECT_EQ(errorOf([&] { read(c.text, c.format); }), std::string("NotADate(") + c.text + ")")
            << c.format << " " << c.text;
    }
}

TEST(ShortDateFormat, FallsBackWithoutAChosenLocale) {
    // The test environment runs in the C locale (or one that gives d/m/y letters and a separator).
    const std::string format = DateFormat::ofLocale().text();
    EXPECT_NE(format.find_first_of("dD"), std::string::npos) << format;
    EXPECT_NE(format.find_first_of("mM"), std::string::npos) << format;
    EXPECT_NE(format.find_first_of("yY"), std::string::npos) << format;
    EXPECT_EQ(DateFormat::chosenInLocale().value_or(DateFormat::fallback()).text(), format);
    EXPECT_EQ(DateFormat::fallback().text(), "m/d/yyyy");
    EXPECT_EQ(DateFormat("m/d/yy").withFourDigitYears().text(), "m/d/yyyy");
    EXPECT_EQ(DateFormat("dd.mm.y").withFourDigitYears().text(), "dd.mm.yyyy");
    EXPECT_EQ(DateFormat("yyyy/mm/dd").withFourDigitYears().text(), "yyyy/mm/dd");
}

// The fallback's dates read back as the same day, however far from now; texts written with two-digit years
// before the fallback had four still read, within fifty years of now.
TEST(ShortDates, FallbackFormatKeepsTheCentury) {
    const std::string format = shortDateFormatFromStrftime("");
    EXPECT_EQ(format, "m/d/yyyy");
    for (const DateValue date :
         {encodeDate(2080, 1, 2), encodeDate(1950, 12, 31), encodeDate(2025, 6, 15), 0.0, encodeDate(9999, 12, 31)}) {
        const std::string text = written(date, format);
        EXPECT_EQ(read(text, format), date) << text;
    }
    EXPECT_EQ(written(encodeDate(2080, 1, 2), format), "1/2/2080");
    EXPECT_EQ(read("1/2/80", format), encodeDate(1980, 1, 2));
    EXPECT_EQ(read("1/2/74", format), encodeDate(2074, 1, 2));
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

// A stored text is read in the user's format, else in the store's own, else year first; the first form that
// reads it wins, so an ambiguous text is the user's.
TEST(DateContext, ReadsStoredTextsInTheUsersTheStoresOwnOrAYearFirstForm) {
    const DateContext ja{DateFormat("yyyy/mm/dd"), DateFormat("m/d/yyyy"), [] { return encodeDate(2026, 12, 19); }};
    const DateContext us{DateFormat("m/d/yyyy"), std::nullopt, [] { return encodeDate(2026, 12, 19); }};
    struct Case {
        const DateContext& dates;
        const char* text;
        double value; // -1 for no date
    } cases[] = {
        {ja, "2026/12/19", encodeDate(2026, 12, 19)},
        {ja, "12/19/2026", encodeDate(2026, 12, 19)}, // the store's own format
        {ja, "12/19", encodeDate(2026, 12, 19)},      // the user's format without a year: month and day
        {ja, "19/12/2026", -1},                       // neither
        {us, "2026-12-19", encodeDate(2026, 12, 19)}, // year first, whatever the separator
        {us, "2026.1.5", encodeDate(2026, 1, 5)},
        {us, "2026/12-19", -1}, // one separator throughout
        {us, "26/12/19", -1},   // a year first needs its four digits
        {us, "2026/2/29", -1},
        {us, "", -1},
    };
    for (const Case& c : cases) {
        DateValue value = -1;
        EXPECT_EQ(c.dates.tryRead(c.text, 2026, value), c.value >= 0) << c.text;
        if (c.value >= 0)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(errorOf([&] { c.dates.read(c.text, 2026); }), std::string("NotADate(") + c.text + ")");
    }
    EXPECT_EQ(ja.write(encodeDate(2026, 12, 19)), "2026/12/19");
    EXPECT_EQ(ja.thisYear(), 2026);
}

TEST(DateFormat, LikeADateTextKeepsItsSeparatorAndOrderMonthFirst) {
    auto texts = [](std::string_view text) {
        std::string out;
        for (const DateFormat& format : formatsLike(text))
            out += format.text() + " ";
        return out;
    };
    EXPECT_EQ(texts("12/19/2026"), "m/d/yyyy d/m/yyyy m/d/yy d/m/yy m/dd/yyyy dd/m/yyyy m/dd/yy dd/m/yy mm/d/yyyy "
                                   "d/mm/yyyy mm/d/yy d/mm/yy mm/dd/yyyy dd/mm/yyyy mm/dd/yy dd/mm/yy ");
    EXPECT_EQ(texts("2026-01-05"), "yyyy-m-d yyyy-m-dd yyyy-mm-d yyyy-mm-dd ");
    EXPECT_EQ(texts("-----"), "");
    EXPECT_EQ(texts("2026"), "");
}
