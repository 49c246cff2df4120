#pragma once
// Foods from a CSV file (name, purchase, best-before, memo; a header line; UTF-8 or code page 932), checked
// row by row as the entry dialog checks what is typed into it.
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "core/foods.h"

namespace kivak::command {

// Detect: UTF-8 when the bytes are UTF-8, else code page 932 (as a Japanese spreadsheet saves a CSV file).
enum class Encoding { Detect, Utf8, Cp932 };

struct CsvImport {
    std::vector<FoodFields> foods;   // in the file's order, their texts in code page 932
    std::vector<std::string> faults; // "line 10: ...", one per bad row; nothing is to be written when any
    size_t rows = 0;                 // rows of foods read, blank lines apart
    Encoding encoding = Encoding::Utf8;
    // The most bytes a row can take, its fields at their longest and every quote doubled; 0 until a header line
    // has been read.
    size_t longestRow = 0;
};

// Dates are read as ISO 8601 (2026-12-16), in the short date format by the program's rules, or year first; an
// empty purchase date is today, an empty best-before date (or "-----") none; a date before 1899-12-30, which the
// store cannot hold, is a fault. Blank lines are passed over; the foods end where a CSV export's palette table
// begins (a blank line, then "icon,caption"). Stops with a fault once the foods would take more than the store
// the fridge reads.
CsvImport readCsvFoods(std::string_view text, DateValue today, Encoding encoding = Encoding::Detect);

// Whether the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);

} // namespace kivak::command
