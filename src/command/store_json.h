#pragma once
// The whole store as JSON: readable, and read back to the same store byte for byte. Pictures travel as PNG
// in base64; a text that UTF-8 cannot carry unchanged (bytes that are not code page 932) as its hexadecimal
// bytes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/food_store.h"
#include "core/model/model.h"
#include "core/text/dates.h"
#include "packed_store_foods.h"
#include "store_dates.h"

namespace kivak::command {

class Output;
class Source;

// Dates read as `dates` read stored texts, statuses as of its clock.
void exportJson(const FridgeContents& contents, const DateContext& dates, Output& out);
void exportCsv(const FridgeContents& contents, const DateContext& dates, Output& out);

// Reads an export piece by piece, never holding it whole. Refuses, rather than changes, what the store cannot
// hold as given; a member it would not use is an error. Dates edited in the export (or given without the
// stored texts) are written in the format of the export's own stored dates, else the short date format of the
// caller's `locale` (year first without one: see newDatesFormat); `written`, when given, hears which, when any
// date was written. Throws a Failure of bad data naming where and what is wrong; builds nothing partial for the
// caller.
FridgeContents importJson(Source& source, DateValue today, const std::optional<DateFormat>& locale,
                          std::optional<NewDates>* written = nullptr);

struct JsonRestore {
    FridgeContents contents; // without its foods
    PackedStoreFoods foods;
};
// importJson's reading, the foods kept packed.
JsonRestore importJsonPacked(Source& source, DateValue today, const std::optional<DateFormat>& locale,
                             std::optional<NewDates>* written = nullptr);

} // namespace kivak::command
