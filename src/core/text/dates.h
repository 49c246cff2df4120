#pragma once
// Date values and the user's short date format: reading and writing date texts.
#include <string>
#include <string_view>
#include <vector>

namespace kivak {

// Days since 1899-12-30, the fraction being the time of day.
using DateValue = double;

// The user's short date format in the letters d, dd, m, mm, yy, yyyy and a separator, as read from the
// locale (LC_TIME) at first use; fallback "m/d/yyyy", whose four-digit years keep every date the program
// keeps (two-digit ones would turn a best-before date of 2080 into 1980).
std::string shortDateFormat();
// An empty format goes back to the locale's.
void setShortDateFormat(std::string format);
// A locale's strftime date pattern (D_FMT, e.g. "%d.%m.%Y") in those letters; "m/d/yyyy" when it has no day,
// month and year.
std::string shortDateFormatFromStrftime(std::string_view pattern);

// One piece of a short date format: a run of one field's letters (either case; width is the run's length)
// or literal text between them. Double-byte characters are always literal, whatever their second byte.
struct DateFormatPart {
    enum Kind { Literal, Day, Month, Year } kind;
    int width;        // letters in the run; 0 for literal text
    std::string text; // code page 932 bytes as written in the format
};
std::vector<DateFormatPart> parseShortDateFormat(std::string_view cp932Format);

// Date value -> short date text (the time of day is dropped).
std::string dateToStr(DateValue value);
// Short date text -> date value (time 0): two or three numbers in the format's field order, apart by its
// separator or by its own literals (as in "2002年9月3日"); throws "'%s' は日付ではありません".
DateValue strToDate(std::string_view cp932);
// The same reading without the error, for callers that pass an unreadable text on: whether it is a date.
bool tryStrToDate(std::string_view cp932, DateValue& value);

// Calendar conversions shared by the date code and the ui's date pickers.
DateValue encodeDate(int year, int month, int day);
void decodeDate(DateValue value, int& year, int& month, int& day);

} // namespace kivak
