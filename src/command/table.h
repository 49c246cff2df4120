#pragma once
// The foods' rows on standard output: aligned columns for a terminal, a notification's lines, JSON or CSV.
#include <cstddef>
#include <functional>

#include "food_rows.h"

namespace kivak::command {

// Aligned: a table with a header for a terminal; Lines: one line per food for a notification in the fridge's own
// words ("牛乳の賞味期限が近づいています｡  2026-12-22"), no header.
enum class Format { Aligned, Lines, Json, Csv };
// Writes the rows for which `keep` says yes (every one when empty) to standard output; returns how many.
size_t printRows(const FoodRows& rows, Format format, const std::function<bool(const FoodRow&)>& keep = {});

} // namespace kivak::command
