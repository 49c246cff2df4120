#pragma once
// Comma-separated values as spreadsheets write them: a field with a comma, a quote or a line break is quoted,
// and a quote inside doubled.
#include <string>
#include <string_view>
#include <vector>

namespace kivak::command::csv {

void appendField(std::string& out, std::string_view field);
void appendRecord(std::string& out, const std::vector<std::string_view>& fields);

// Reads one record from `text` at `at` (moved past it and its line end). `line` is the record's first line
// (counted from 1) and is moved on by the lines it takes. Throws std::runtime_error naming the line for a
// quote that is never closed or text straight after a closing quote.
struct Record {
    std::vector<std::string> fields;
    size_t line = 0;
};
bool readRecord(std::string_view text, size_t& at, size_t& line, Record& record);

} // namespace kivak::command::csv
