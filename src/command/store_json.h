#pragma once
// The whole store as JSON: readable, and read back to the same store byte for byte. Pictures travel as PNG
// in base64; a text that UTF-8 cannot carry unchanged (bytes that are not code page 932) as its hexadecimal
// bytes.
#include <string>
#include <string_view>

#include "core/model/model.h"
#include "core/text/dates.h"

namespace kivak::command {

class Output;
class Source;

void exportJson(const FridgeContents& contents, DateValue today, Output& out);
void exportCsv(const FridgeContents& contents, DateValue today, Output& out);

// Reads an export piece by piece, never holding it whole. Refuses, rather than changes, what the store cannot
// hold as given; a member it would not use is an error. Dates edited in the export (or given without the
// stored texts) are written in the format of the export's own stored dates, else the caller's short date
// format. Throws std::runtime_error naming where and what is wrong; builds nothing partial for the caller.
FridgeContents importJson(Source& source, DateValue today);

} // namespace kivak::command
