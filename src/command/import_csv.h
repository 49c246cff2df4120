#pragma once
// Foods from a CSV file (name, purchase, best-before, memo; a header line; UTF-8), checked row by row as the
// entry dialog checks what is typed into it.
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "core/model.h"

namespace kivak::command {

struct CsvImport {
    std::vector<Food> foods;         // in the file's order, as the entry dialog makes them
    std::vector<std::string> faults; // "line 10: ...", one per bad row; nothing is to be written when any
};

// Dates are read as ISO 8601 (2026-12-16) or in the short date format by the program's rules; an empty
// purchase date is today, an empty best-before date (or "-----") none. A blank line ends the foods, so the foods
// of a CSV export read as they stand.
CsvImport readCsvFoods(std::string_view text, DateValue today);

} // namespace kivak::command
