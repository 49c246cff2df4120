#pragma once
// Date values and short date formats: reading and writing date texts.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivak {

// Days since 1899-12-30, the fraction being the time of day.
using DateValue = double;

// A locale's strftime date pattern (D_FMT, e.g. "%d.%m.%Y") in the letters d, dd, m, mm, yy, yyyy and a
// separator; "m/d/yyyy" when it has no day, month and year.
std::string shortDateFormatFromStrftime(std::string_view pattern);

// One piece of a short date format: a run of one field's letters (either case; width is the run's length)
// or literal text between them. Double-byte characters are always literal, whatever their second byte.
struct DateFormatPart {
    enum Kind { Literal, Day, Month, Year } kind;
    int width;        // letters in the run; 0 for literal text
    std::string text; // code page 932 bytes as written in the format
};
std::vector<DateFormatPart> parseShortDateFormat(std::string_view cp932Format);

// A short date format with what writing and reading need of it, worked out once rather than for each of the
// many dates a list shows. A value: whoever writes or reads a date says in which format.
class DateFormat {
public:
    explicit DateFormat(std::string cp932Format);
    // The user's short date format as the locale (LC_TIME) gives it, read when called; "m/d/yyyy" when no
    // locale is chosen, whose four-digit years keep every date the program keeps (two-digit ones would turn a
    // best-before date of 2080 into 1980).
    static DateFormat ofLocale();
    // The locale's own format; none under the C or POSIX locale or a pattern without day, month and year.
    static std::optional<DateFormat> chosenInLocale();
    // "m/d/yyyy", for when no locale chose one.
    static DateFormat fallback();

    const std::string& text() const { return text_; }
    const std::vector<DateFormatPart>& parts() const { return parts_; }
    // The same order and separators with four-digit years.
    DateFormat withFourDigitYears() const;
    bool operator==(const DateFormat& other) const { return text_ == other.text_; }

private:
    friend bool readDateIn(const DateFormat& format, std::string_view s, int thisYear, DateValue& result);
    enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };
    // The literals that may stand around the numbers of a date text: before the first and after each.
    struct Gaps {
        std::string lead;
        std::string after[3];
    };

    std::string text_;
    std::vector<DateFormatPart> parts_;
    // The date texts' separator: the first character of the format that is no field letter.
    std::string separator_ = "/";
    Order order_ = Order::MonthDayYear; // by the first field
    // A text may also have the format's own literals in its gaps, so that "2002年9月3日" reads back.
    Gaps full_, noYear_;
};

// Date value -> short date text (the time of day is dropped).
std::string dateToStr(DateValue value, const DateFormat& format);
// Short date text -> date value (time 0): two or three numbers in the format's field order, apart by its
// separator or by its own literals (as in "2002年9月3日"); a text without a year is of `thisYear`, two-digit
// years within fifty years of it. Throws "'%s' は日付ではありません".
DateValue strToDate(std::string_view cp932, const DateFormat& format, int thisYear);
// The same reading without the error, for callers that pass an unreadable text on: whether it is a date.
bool tryStrToDate(std::string_view cp932, const DateFormat& format, int thisYear, DateValue& value);
// Year first, four digits, then month and day, apart by one of the separators dates are written with
// ("2026/12/16", "2026-12-16", "2026.12.16"), which no format reads another way.
bool readYearFirst(std::string_view text, DateValue& value);
// "2026-12-16"; and its reading (false for anything else, a day that the month has not included).
std::string isoDate(DateValue value);
bool readIsoDate(std::string_view text, DateValue& value);

// Formats a date text may be written in: its separator and field order kept, each width tried, month first
// before day first; none for a text that does not start with a number and a separator.
std::vector<DateFormat> formatsLike(std::string_view dateText);

// The local date and time as days; a value, so that whoever reads it says which clock (tests give fixed ones).
using Clock = std::function<DateValue()>;

// How dates are written and read where they are used: new dates in `format`, the user's; a stored text read
// in it, else in the store's own format when its dates were written in another, else year first. So a store
// written under another locale (a shell's LANG, an ssh session) keeps its dates readable.
struct DateContext {
    DateFormat format;
    std::optional<DateFormat> storeFormat;
    Clock clock;

    DateValue now() const { return clock(); }
    int thisYear() const;
    std::string write(DateValue value) const { return dateToStr(value, format); }
    bool tryRead(std::string_view cp932, int thisYear, DateValue& value) const;
    // Throws "'%s' は日付ではありません" for a text no form reads.
    DateValue read(std::string_view cp932, int thisYear) const;
};

// The calendar year of the value's day.
int yearOf(DateValue value);
// Calendar conversions shared by the date code and the ui's date pickers.
DateValue encodeDate(int year, int month, int day);
void decodeDate(DateValue value, int& year, int& month, int& day);

} // namespace kivak
