#pragma once
// The little JSON the command reads and writes: UTF-8 text, numbers that are whole, nothing else unusual.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivak::command::json {

// Appends the text as a JSON string, quotes included. Bytes that are not UTF-8 are the caller's business.
void appendString(std::string& out, std::string_view utf8);

struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
    std::variant<std::nullptr_t, bool, int64_t, std::string, Array, Object> data;

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(data); }
    // The member of that name, or nullptr (also when this is no object).
    const Value* find(std::string_view name) const;
};

// Throws std::runtime_error("line N: ...") for text that is not JSON, a number with a fraction or beyond
// 64 bits, or nesting deeper than a store's export ever goes.
Value parse(std::string_view text);

// What an import expects of a value, each throwing std::runtime_error naming `what` when it is not so.
const Object& object(const Value& value, std::string_view what);
const Array& array(const Value& value, std::string_view what);
const std::string& string(const Value& value, std::string_view what);
int64_t integer(const Value& value, std::string_view what, int64_t lowest, int64_t highest);
// The member, which must be there.
const Value& member(const Value& object, std::string_view name, std::string_view what);

} // namespace kivak::command::json
