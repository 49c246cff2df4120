#pragma once
// Comma-separated values as spreadsheets write them: a field with a comma, a quote or a line break is quoted,
// and a quote inside doubled.
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace kivak::command::csv {

void appendField(std::string& out, std::string_view field);
void appendRecord(std::string& out, const std::vector<std::string_view>& fields);

// The most bytes a field may hold: far above a name or memo the fridge keeps, so that only a file that is no
// receipt meets it.
inline constexpr size_t kLongestField = size_t{64} << 10;

// Reads one record from `text` at `at` (moved past it and its line end). `line` is the record's first line
// (counted from 1) and is moved on by the lines it takes. Throws a Failure of bad data naming the line for a
// quote that is never closed (Unclosed, cut short), text straight after a closing quote, a field over kLongestField or
// more than `mostFields` fields, before it holds more than that. A quote that is not closed before the text ends: with
// more of the text, the record may yet be whole.
struct Unclosed : Failure {
    explicit Unclosed(const std::string& text) : Failure(text, Kind::CutShort) {}
};
// A record's fields are views of the text read, which must outlive them, except those with a doubled quote, held by
// the record itself; the next record read replaces them all.
struct Record {
    std::vector<std::string_view> fields;
    size_t line = 0;
    bool blank() const { return fields.size() == 1 && fields[0].empty(); }

    // The fields that are not as the text has them (kept where they are as more are added), and how many of those
    // this record holds.
    std::deque<std::string> unquoted;
    size_t unquotedCount = 0;
};
bool readRecord(std::string_view text, size_t& at, size_t& line, Record& record, size_t mostFields);

} // namespace kivak::command::csv
