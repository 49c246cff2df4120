#pragma once
// JSON as it is defined (RFC 8259) and nothing looser: numbers by its grammar, strings of valid UTF-8, no member
// named twice, bounded nesting and lengths. Read piece by piece, so that an export of any size is never held
// whole; written piece by piece the same way.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace kivak::command {
class Source;
class Output;
} // namespace kivak::command

namespace kivak::command::json {

// Appends the text as a JSON string, quotes included; control characters escaped.
void appendString(std::string& out, std::string_view utf8);

// A fault in the data, with where it is.
struct ParseError : Failure {
    explicit ParseError(const std::string& text) : Failure(text, Kind::BadData) {}
};

inline constexpr int kDeepest = 16;
// A string's bytes: far above an icon's picture as a data address.
inline constexpr size_t kLongestString = size_t{4} << 20;

class Reader {
public:
    enum class Kind { Object, Array, String, Number, True, False, Null, End };

    explicit Reader(Source& source);

    // What comes next, after blanks (a byte-order mark before the data is passed over).
    Kind next();
    // Reads an object member by member: `beginObject` takes the '{'; `nextMember` each name and its ':', false
    // (taking the '}') at the end; a name seen twice in the object is an error.
    void beginObject(std::string_view what);
    bool nextMember(std::string& name);
    void beginArray(std::string_view what);
    bool nextItem();
    std::string string(std::string_view what);
    // A whole number within the bounds; a number by JSON's grammar with a fraction or exponent is "not whole".
    int64_t integer(std::string_view what, int64_t lowest, int64_t highest);
    void null(std::string_view what);
    bool isNull() { return next() == Kind::Null; }
    // Passes over a value of any kind (checked as strictly).
    void skip();
    // Nothing but blanks after the data.
    void end();

    [[noreturn]] void fail(const std::string& what) const;
    // "line 3, column 7"
    std::string where() const;

private:
    struct Level {
        bool object;
        bool first = true;
        std::vector<std::string> names;
    };
    int byte();
    void expect(char c, std::string_view what);
    void skipBlanks();
    std::string number();
    unsigned hex4();
    [[noreturn]] void wrongKind(std::string_view what, std::string_view expected);
    void valueTaken();

    Source& in_;
    std::vector<Level> levels_;
    bool started_ = false;
};

// The same strictness on a whole text, for tests and small inputs: throws ParseError or returns normally.
void validate(std::string_view text);

// Writes JSON to an output as it goes: commas and nesting kept, strings escaped.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    Writer& beginObject() { return open('{'); }
    Writer& endObject() { return close('}'); }
    Writer& beginArray() { return open('['); }
    Writer& endArray() { return close(']'); }
    Writer& key(std::string_view name);
    Writer& string(std::string_view utf8);
    Writer& integer(int64_t value);
    Writer& null();
    // A value written by the caller as JSON text (raw), e.g. an object built elsewhere.
    Writer& raw(std::string_view json);
    // A line break before the next value, for a person reading a long array.
    Writer& newline() {
        breakNext_ = true;
        return *this;
    }

private:
    Writer& open(char bracket);
    Writer& close(char bracket);
    void beforeValue();
    std::string& out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
    bool breakNext_ = false;
};

} // namespace kivak::command::json
