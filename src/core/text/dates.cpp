/*
 * Converts between calendar dates, a day count with the time as its fraction, and text in many
 * formats. parseShortDateFormat splits a format into parts, from which the DateFormat constructor
 * derives the separator, field order and gaps that readDateIn needs; dateToStr walks the same
 * parts to write. DateContext tries its formats in turn and then a year-first reading. Both
 * directions meet in encodeDate and decodeDate, which rest on the civil calendar functions.
 */
#include "core/text/dates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil calendar algorithms).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last: 2024-02-29 gets day of year 365.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1 as its year 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The fraction adds up the uneven month lengths counted from March. For December 30 the month
    // index is 9, giving 275 + 29 = 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil: the same eras of 146097 days and years starting in March, with the
// year moved on again for January and February at the end.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term keeps the final day of an era,
    // 146096, in year 399 instead of starting year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Day 0 of the date value, 1899-12-30, counted from 1970-01-01. Constant, so that dates encoded while other
// files' statics are initialized are right.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30);

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; readDateIn checks it before calling.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

const char* const kFallbackDateFormat = "m/d/yyyy";

// A pattern whose separator is no ASCII punctuation (ja_JP's "%Y年%m月%d日") keeps its field order and
// takes "/", as dates are written on such systems. None when it has no day, month and year.
std::optional<std::string> formatOfStrftime(std::string_view pattern) {
    // The shorthands %D and %F are spelled out first, so that the second pass meets single fields
    // only. The modifiers E and O are dropped: "%Ey" becomes "%y".
    std::string expanded;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            expanded += pattern[i];
            continue;
        }
        char c = pattern[++i];
        if ((c == 'E' || c == 'O') && i + 1 < pattern.size()) c = pattern[++i];
        switch (c) {
        case 'D':
            expanded += "%m/%d/%y";
            break;
        case 'F':
            expanded += "%Y-%m-%d";
            break;
        default:
            expanded += '%';
            expanded += c;
        }
    }
    std::string fields[3];
    int count = 0;
    char separator = 0;
    bool sawLiteralAfterField = false;
    for (size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] == '%' && i + 1 < expanded.size()) {
            const char* field = nullptr;
            switch (expanded[++i]) {
            case 'd':
                field = "dd";
                break;
            case 'e':
                field = "d";
                break;
            case 'm':
                field = "mm";
                break;
            case 'y':
                field = "yy";
                break;
            case 'Y':
            case 'G':
                field = "yyyy";
                break;
            default:
                break;
            }
            // Fields after the third are ignored, and other conversions such as %b are no field:
            // "%d %b %Y" counts two and gives no format.
            if (field && count < 3) fields[count++] = field;
            sawLiteralAfterField = false;
            continue;
        }
        // Only the first byte after the first field decides, and it then stands in both gaps:
        // "%d.%m.%Y" becomes "dd.mm.yyyy". A space is no punctuation and becomes "/".
        if (count == 1 && !sawLiteralAfterField && separator == 0) {
            const unsigned char c = static_cast<unsigned char>(expanded[i]);
            separator = c < 0x80 && std::ispunct(c) && c != '%' ? static_cast<char>(c) : '/';
            sawLiteralAfterField = true;
        }
    }
    if (count != 3) return std::nullopt;
    if (separator == 0) separator = '/';
    return fields[0] + separator + fields[1] + separator + fields[2];
}

// The C locale stands for "no locale chosen".
std::optional<std::string> shortDateFormatOfLocale() {
    // The empty name takes the locale from the environment without changing the program's own
    // locale.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return std::nullopt;
    std::optional<std::string> format;
    const char* name = nullptr;
#ifdef _NL_LOCALE_NAME
    name = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale);
#endif
    const std::string localeName = name ? name : "";
    // Cuts off the encoding and modifier, so "C.UTF-8" counts as C too. Where the name cannot be
    // asked for, it stays empty and no format is chosen.
    const std::string language = localeName.substr(0, localeName.find_first_of(".@"));
    if (!language.empty() && language != "C" && language != "POSIX") {
        // The pattern belongs to the locale object, so it must be turned into a string of our own
        // before freelocale.
        if (const char* pattern = nl_langinfo_l(D_FMT, locale); pattern && *pattern) format = formatOfStrftime(pattern);
    }
    freelocale(locale);
    return format;
}

std::string withoutBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The sign does not count towards the minimum width: -5 with four digits is written "-0005".
void appendNumber(std::string& out, long long value, int minimumDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (static_cast<int>(digits.size()) < minimumDigits)
        out.append(static_cast<size_t>(minimumDigits) - digits.size(), '0');
    out += digits;
}

void skipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// Stops once the number reaches 1000, so it cannot overflow: "20245" gives 2024 and leaves "5".
// The digit count includes leading zeros, which lets readDateIn tell the year "0024" from "24". On
// failure only blanks have been skipped.
bool scanNumber(std::string_view s, size_t& pos, int& number, int& digitCount) {
    skipBlanks(s, pos);
    size_t i = pos;
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000)
        n = n * 10 + (s[i++] - '0');
    if (i == pos) return false;
    digitCount = static_cast<int>(i - pos);
    number = n;
    pos = i;
    return true;
}

// An empty text is never found.
bool scanText(std::string_view s, size_t& pos, std::string_view text) {
    skipBlanks(s, pos);
    if (text.empty() || s.substr(pos).substr(0, text.size()) != text) return false;
    pos += text.size();
    return true;
}

} // namespace

std::string shortDateFormatFromStrftime(std::string_view pattern) {
    return formatOfStrftime(pattern).value_or(kFallbackDateFormat);
}

DateFormat::DateFormat(std::string format) : text_(std::move(format)), parts_(parseShortDateFormat(text_)) {
    for (const DateFormatPart& part : parts_) {
        if (part.kind == DateFormatPart::Literal) {
            const auto first = static_cast<unsigned char>(part.text[0]);
            // A separator may be a two-byte CP932 character, which must not be cut in half.
            separator_ = part.text.substr(0, text::isLeadByte(first) && part.text.size() > 1 ? 2 : 1);
            break;
        }
    }
    for (const DateFormatPart& part : parts_) {
        if (part.kind == DateFormatPart::Literal) continue;
        // The first field alone settles the order: a format starting with the day is read as day,
        // month, year.
        order_ = part.kind == DateFormatPart::Year  ? Order::YearMonthDay
                 : part.kind == DateFormatPart::Day ? Order::DayMonthYear
                                                    : Order::MonthDayYear;
        break;
    }
    // Collects the literals around the fields, once for a full date and once as if the year were
    // left out. "yyyy/m/d" has no lead with the year, but "/" without it, because that literal
    // stands before the month.
    auto gapsAround = [this](bool withYear) {
        Gaps gaps;
        int field = 0;
        for (size_t i = 0; i < parts_.size() && field < (withYear ? 3 : 2); ++i) {
            if (parts_[i].kind == DateFormatPart::Literal || (!withYear && parts_[i].kind == DateFormatPart::Year))
                continue;
            const bool literalBefore = i > 0 && parts_[i - 1].kind == DateFormatPart::Literal;
            const bool literalAfter = i + 1 < parts_.size() && parts_[i + 1].kind == DateFormatPart::Literal;
            if (field == 0 && literalBefore) gaps.lead = withoutBlanks(parts_[i - 1].text);
            if (literalAfter) gaps.after[field] = withoutBlanks(parts_[i + 1].text);
            ++field;
        }
        return gaps;
    };
    full_ = gapsAround(true);
    noYear_ = gapsAround(false);
}

DateFormat DateFormat::ofLocale() {
    return chosenInLocale().value_or(fallback());
}

DateFormat DateFormat::fallback() {
    return DateFormat(kFallbackDateFormat);
}

std::optional<DateFormat> DateFormat::chosenInLocale() {
    if (std::optional<std::string> format = shortDateFormatOfLocale()) return DateFormat(std::move(*format));
    return std::nullopt;
}

// Two-digit years would turn a best-before date of 2080 into 1980 when read back; four digits read in the same
// format and keep every date.
DateFormat DateFormat::withFourDigitYears() const {
    std::string out;
    for (const DateFormatPart& part : parts_)
        out += part.kind == DateFormatPart::Year && part.width <= 2 ? "yyyy" : part.text;
    // Parsing the new text again rebuilds the separator and gaps along with the parts.
    return DateFormat(std::move(out));
}

// Reads numbers and gaps from left to right and gives them meaning only afterwards, by the
// format's order. The format's separator is accepted in every gap beside the gap's own literal.
// `result` is written only on success.
bool readDateIn(const DateFormat& format, std::string_view s, int thisYear, DateValue& result) {
    using Order = DateFormat::Order;
    const Order order = format.order_;
    auto scanGap = [&](size_t& pos, std::string_view own, std::string_view other = {}) {
        return scanText(s, pos, format.separator_) || scanText(s, pos, own) || scanText(s, pos, other);
    };
    size_t pos = 0;
    // The lead may be missing; a failed scan moves past blanks only.
    if (!scanText(s, pos, format.full_.lead)) scanText(s, pos, format.noYear_.lead);
    int n1, n2, n3, l1, l2, l3;
    // It is not known yet whether a year was typed, so the first gap may be either form's. In
    // "yyyy年m月d日", "2024年5月6日" matches 年 here and "5月6日" matches 月.
    if (!(scanNumber(s, pos, n1, l1) && scanGap(pos, format.full_.after[0], format.noYear_.after[0]) &&
          scanNumber(s, pos, n2, l2)))
        return false;
    int year, month, day;
    // A second gap means a third number must follow, so "5/6/" is refused while "5/6" takes the
    // current year. This depends on scanText never finding an empty literal.
    if (scanGap(pos, format.full_.after[1])) {
        if (!scanNumber(s, pos, n3, l3)) return false;
        scanGap(pos, format.full_.after[2]);
        int yearDigits;
        switch (order) {
        case Order::MonthDayYear:
            year = n3, yearDigits = l3, month = n1, day = n2;
            break;
        case Order::DayMonthYear:
            year = n3, yearDigits = l3, month = n2, day = n1;
            break;
        default:
            year = n1, yearDigits = l1, month = n2, day = n3;
            break;
        }
        if (yearDigits <= 2) {
            // Two-digit years fall within fifty years either side of now.
            const int centuryBase = thisYear - 50;
            // With thisYear 2024 the base is 1974: 80 becomes 1980 and stays, while 24 becomes
            // 1924, lies below the base and moves to 2024. The window is 1974 to 2073.
            year += centuryBase / 100 * 100;
            if (year < centuryBase) year += 100;
        }
    } else {
        year = thisYear;
        if (order == Order::DayMonthYear)
            day = n1, month = n2;
        else
            month = n1, day = n2;
        // Takes a closing literal such as the 日 of "5月6日".
        scanGap(pos, format.noYear_.after[1]);
    }
    skipBlanks(s, pos);
    // The whole text must be used up; "5/6/2024x" is no date.
    if (pos != s.size()) return false;
    // The month is checked before daysInMonth uses it as an index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
    result = encodeDate(year, month, day);
    return true;
}

// Splits a format into runs of d, m or y, in either case, and the literals between them.
// "m/d/yyyy" gives Month 1, "/", Day 1, "/", Year 4. Neighbouring literal characters join into one
// part, which the gaps in DateFormat rely on: they look only one part to each side.
std::vector<DateFormatPart> parseShortDateFormat(std::string_view format) {
    std::vector<DateFormatPart> parts;
    auto appendLiteral = [&](std::string_view bytes) {
        if (parts.empty() || parts.back().kind != DateFormatPart::Literal)
            parts.push_back({DateFormatPart::Literal, 0, {}});
        parts.back().text += bytes;
    };
    for (size_t i = 0; i < format.size();) {
        const auto byte = static_cast<unsigned char>(format[i]);
        // The second byte of a CP932 character can equal an ASCII letter, so both bytes are taken
        // together before any test for d, m or y.
        if (text::isLeadByte(byte) && i + 1 < format.size()) {
            appendLiteral(format.substr(i, 2));
            i += 2;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(byte));
        if (letter != 'd' && letter != 'm' && letter != 'y') {
            appendLiteral(format.substr(i++, 1));
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == letter)
            ++run;
        const auto kind = letter == 'd'   ? DateFormatPart::Day
                          : letter == 'm' ? DateFormatPart::Month
                                          : DateFormatPart::Year;
        parts.push_back({kind, static_cast<int>(run), std::string(format.substr(i, run))});
        i += run;
    }
    return parts;
}

std::string dateToStr(DateValue value, const DateFormat& format) {
    int year, month, day;
    decodeDate(value, year, month, day);
    std::string out;
    for (const DateFormatPart& part : format.parts()) {
        switch (part.kind) {
        case DateFormatPart::Literal:
            out += part.text;
            break;
        case DateFormatPart::Day:
            appendNumber(out, day, part.width >= 2 ? 2 : 1);
            break;
        case DateFormatPart::Month:
            appendNumber(out, month, part.width >= 2 ? 2 : 1);
            break;
        // One or two letters write the last two digits, kept positive for years below zero: -1
        // gives 99. Longer runs write at least four digits.
        case DateFormatPart::Year:
            if (part.width <= 2)
                appendNumber(out, ((year % 100) + 100) % 100, 2);
            else
                appendNumber(out, year, 4);
            break;
        }
    }
    return out;
}

bool tryStrToDate(std::string_view s, const DateFormat& format, int thisYear, DateValue& value) {
    return readDateIn(format, s, thisYear, value);
}

namespace {

[[noreturn]] void notADate(std::string_view s) {
    throw Error(ErrorCode::NotADate, {std::string(s)});
}

} // namespace

// The throwing form of tryStrToDate; the error carries the text as it was given.
DateValue strToDate(std::string_view s, const DateFormat& format, int thisYear) {
    DateValue value;
    if (!readDateIn(format, s, thisYear, value)) notADate(s);
    return value;
}

// Reads a four-digit year, then month and day of one or two digits, whatever the user's format.
// Blanks at either end are allowed, none inside.
bool readYearFirst(std::string_view text, DateValue& value) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    int parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        const size_t begin = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 4)
            parts[p] = parts[p] * 10 + (text[at++] - '0');
        const size_t digits = at - begin;
        if (p == 0 ? digits != 4 : (digits < 1 || digits > 2)) return false;
        if (p < 2) {
            if (at >= text.size() || std::string_view("/-.").find(text[at]) == std::string_view::npos) return false;
            if (p == 1 && text[at] != text[begin - 1]) return false; // one separator throughout
            ++at;
        }
    }
    if (at != text.size()) return false;
    const int year = parts[0], month = parts[1], day = parts[2];
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    // The day has no upper check above; the way back finds it out. 2023-02-30 encodes to the day
    // that decodes as 2023-03-02, so it is refused. `value` is already written by then, so callers
    // must go by the result.
    value = encodeDate(year, month, day);
    int y, m, d;
    decodeDate(value, y, m, d);
    return y == year && m == month && d == day;
}

std::string isoDate(DateValue value) {
    int year, month, day;
    decodeDate(value, year, month, day);
    // By hand for the years of a calendar, as a long list writes one or two dates a food.
    if (year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        const char digits[] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '-',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '-',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        // The array has no terminating zero, so its length is passed.
        return std::string(digits, sizeof digits);
    }
    // decodeDate limits the day number, so years have at most seven digits and a sign: 14
    // characters and the terminator fit.
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

bool readIsoDate(std::string_view text, DateValue& value) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    return readYearFirst(text, value) && text[5] != ' ' && text[8] != ' ';
}

// Lists the formats a sample date could have been written in: four for a year-first text,
// otherwise sixteen. "2024-5-6" has its first separator at 4 and gives "yyyy-m-d" and its padded
// forms. A text without a separator, or starting with one, gives none.
std::vector<DateFormat> formatsLike(std::string_view text) {
    std::vector<DateFormat> formats;
    const size_t separatorAt = text.find_first_not_of("0123456789");
    if (separatorAt == std::string_view::npos || separatorAt == 0) return formats;
    const std::string separator(1, text[separatorAt]);
    const bool yearFirst = separatorAt == 4;
    for (const char* month : {"m", "mm"})
        for (const char* day : {"d", "dd"}) {
            const std::string m = month, d = day, s = separator;
            if (yearFirst) {
                formats.emplace_back("yyyy" + s + m + s + d);
            } else {
                for (const char* year : {"yyyy", "yy"}) {
                    // Month-first comes before day-first and long years before short ones, which
                    // matters to a caller that takes the first match.
                    formats.emplace_back(m + s + d + s + year);
                    formats.emplace_back(d + s + m + s + year);
                }
            }
        }
    return formats;
}

int yearOf(DateValue value) {
    int year, month, day;
    decodeDate(value, year, month, day);
    return year;
}

int DateContext::thisYear() const {
    return yearOf(now());
}

// The order decides ambiguous texts: "05/06/2024" goes to the user's format if that can read it,
// and the store's is asked only when it cannot.
bool DateContext::tryRead(std::string_view s, int year, DateValue& value) const {
    return readDateIn(format, s, year, value) || (storeFormat && readDateIn(*storeFormat, s, year, value)) ||
           readYearFirst(s, value);
}

DateValue DateContext::read(std::string_view s, int year) const {
    DateValue value;
    if (!tryRead(s, year, value)) notADate(s);
    return value;
}

// Gives whole days: 1970-01-01 becomes 25569. The day is not checked against the month and runs
// over into the next one, which readYearFirst makes use of.
DateValue encodeDate(int year, int month, int day) {
    return static_cast<DateValue>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                  kEpochOffset);
}

// The inverse of encodeDate for whole days. Below zero the time still counts forward from the
// day's start: -1.25 is 06:00 on 1899-12-29.
void decodeDate(DateValue value, int& year, int& month, int& day) {
    // The day number is the value truncated toward zero; the fraction is the time of that day.
    const double whole = std::trunc(value);
    // Infinite, NaN or huge values become day 0, 1899-12-30, since casting them could be undefined
    // and the year must fit an int.
    const long long dayNumber = std::isfinite(whole) && std::fabs(whole) < 1e9 ? static_cast<long long>(whole) : 0;
    long long y;
    unsigned m, d;
    civilFromDays(dayNumber + kEpochOffset, y, m, d);
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

} // namespace kivak
