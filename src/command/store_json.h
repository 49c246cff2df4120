#pragma once
// The whole store as JSON: readable, and read back to the same store byte for byte. Pictures travel as PNG
// in base64; a text that UTF-8 cannot carry unchanged (bytes that are not code page 932) as its hexadecimal
// bytes.
#include <string>
#include <string_view>

#include "core/dates.h"
#include "core/model.h"

namespace kivak::command {

class Output;

void exportJson(const FridgeContents& contents, DateValue today, Output& out);
void exportCsv(const FridgeContents& contents, DateValue today, Output& out);

// Throws std::runtime_error naming the part of the data that is wrong; builds nothing partial for the caller.
FridgeContents importJson(std::string_view text);

} // namespace kivak::command
