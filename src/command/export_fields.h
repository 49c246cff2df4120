#pragma once
// The members of a JSON export read one value at a time, each checked against what the store holds; a value that
// is not is refused, naming where it stands.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/model/model.h"
#include "json.h"

namespace kivak::command::fields {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min(), kInt32Max = std::numeric_limits<int32_t>::max();
// A stored text's length is one byte.
constexpr size_t kLongestStoredText = 255;

[[noreturn]] void refuse(json::Reader& in, const std::string& what);
[[noreturn]] void unknownMember(json::Reader& in, const std::string& what, const std::string& name);
void require(json::Reader& in, bool present, const std::string& what, std::string_view name);

// A stored text: UTF-8 that code page 932 holds, or its bytes in hexadecimal; at most what the store holds.
std::string textOf(json::Reader& in, const std::string& what, size_t longest = kLongestStoredText);
int32_t int32Of(json::Reader& in, const std::string& what, int64_t lowest = kInt32Min, int64_t highest = kInt32Max);
// A value the store holds whatever it is, but which the fridge would change once it shows it: refused, so that a
// restore is the store the fridge goes on with.
int32_t keptValueOf(json::Reader& in, const std::string& what, int64_t lowest, int64_t highest,
                    const char* fridgeWould);
// What a list item carries beyond the program's fields. `leastTextsHeld`: a food may hold fewer than its three
// texts; a palette icon's are all in moreTexts.
void readStored(json::Reader& in, KeptExtras& kept, int32_t& textsHeld, int32_t leastTextsHeld,
                const std::string& what);

} // namespace kivak::command::fields
