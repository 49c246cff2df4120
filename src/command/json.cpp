/*
 * Reads and writes JSON as a stream: the reader pulls bytes from a source and checks them as it
 * goes, the writer appends to a string. A caller may ask next() what kind of value follows, then
 * calls the method for it. Objects and arrays are opened by a begin call and walked with
 * nextMember() or nextItem() until that returns false, the value being taken in between. A stack
 * of open levels tells both sides when a comma is due. Faults in the input go through fail(),
 * which throws ParseError with the line and column.
 */
#include "json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "source.h"

namespace kivak::command::json {

namespace {

// Takes an int so that the -1 of the source's end can be passed as it is; it is no blank, which
// ends skipBlanks().
bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The code must be at most 0x10FFFF and no surrogate, which string() sees to before calling. For
// example 0xE9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// How many continuation bytes a UTF-8 sequence starting with `lead` has, and the least code point it may give
// (overlong forms are not UTF-8); -1 for a byte that cannot start one.
int continuationBytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    // C0 and C1 are left out because they could only spell codes below 0x80, which take a single
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    // E0, F0 and F4 can still begin an overlong form or a code past 0x10FFFF, so string() also
    // checks the finished code.
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// Whether none of eight bytes is one a JSON string escapes: a control character, a quote, a backslash or DEL. The
// strings written are mostly plain, and looking at eight bytes at once is most of the writer's time saved.
bool plainWord(uint64_t bytes) {
    constexpr uint64_t ones = 0x0101010101010101u, highBits = 0x8080808080808080u;
    // Taking 1 from a zero byte sets its high bit, and ~v drops bytes that had it set already. A
    // borrow may also mark the byte above a match, which does no harm as only whether anything is
    // marked counts.
    const auto anyZero = [](uint64_t v) { return (v - ones) & ~v & highBits; };
    // The same trick with 0x20: 0x1F - 0x20 gives 0xFF, marked, while 0x20 gives 0. Bytes from
    // 0x80 up are masked out, so text beyond ASCII counts as plain.
    const uint64_t belowSpace = (bytes - ones * 0x20) & ~bytes & highBits;
    // The XOR turns a byte equal to the sought one into zero, which anyZero then finds.
    return (belowSpace | anyZero(bytes ^ (ones * '"')) | anyZero(bytes ^ (ones * '\\')) |
            anyZero(bytes ^ (ones * 0x7F))) == 0;
}

} // namespace

// Bytes from 0x80 up are copied unchanged and unchecked, so the output is valid UTF-8 only if the
// input is.
void appendString(std::string& out, std::string_view utf8) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the run not yet copied to the output; runs are appended whole, when an escape
    // interrupts them or at the end.
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        uint64_t word;
        // The size is tested first so that eight bytes are there to load, and memcpy allows any
        // alignment. When a word holds a byte to escape, the bytes are looked at singly until it
        // is passed.
        while (utf8.size() - i >= sizeof word && (std::memcpy(&word, utf8.data() + i, sizeof word), plainWord(word)))
            i += sizeof word;
        // The words may have ended exactly at the end of the text, where there is no byte left to
        // look at.
        if (i == utf8.size()) break;
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
        out.append(utf8.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(utf8.substr(plain));
    out += '"';
}

Reader::Reader(Source& source) : in_(source) {}

std::string Reader::where() const {
    return "line " + std::to_string(in_.line()) + ", column " + std::to_string(in_.column());
}

// Does not return: the code after a failed check relies on the throw and has no path of its own
// for bad input.
void Reader::fail(const std::string& what) const {
    throw ParseError(where() + ": " + what);
}

int Reader::byte() {
    return in_.get();
}

void Reader::skipBlanks() {
    // The mark is accepted only before the first thing read; later on, the same bytes are ordinary
    // input and fail as such.
    if (!started_) {
        started_ = true;
        // A byte-order mark, as Windows' editors save UTF-8.
        if (in_.peek() == 0xEF) {
            in_.get();
            if (in_.get() != 0xBB || in_.get() != 0xBF) fail("the data does not start as JSON or UTF-8");
        }
    }
    while (isBlank(in_.peek()))
        in_.get();
}

// Only peeks past the blanks, so it can be asked repeatedly without losing input. It judges by the
// first byte alone: any byte not listed counts as a number, and number() then refuses it with
// "expected a value".
Reader::Kind Reader::next() {
    skipBlanks();
    switch (in_.peek()) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
        return Kind::True;
    case 'f':
        return Kind::False;
    case 'n':
        return Kind::Null;
    case -1:
        return Kind::End;
    default:
        return Kind::Number;
    }
}

void Reader::expect(char c, std::string_view what) {
    skipBlanks();
    if (in_.peek() != static_cast<unsigned char>(c)) {
        if (in_.peek() < 0) fail("the data ends early, where " + std::string(what) + " was expected");
        fail("expected " + std::string(what));
    }
    in_.get();
}

void Reader::wrongKind(std::string_view what, std::string_view expected) {
    fail(std::string(what) + " is not " + std::string(expected));
}

void Reader::valueTaken() {}

void Reader::beginObject(std::string_view what) {
    if (next() != Kind::Object) wrongKind(what, "an object");
    // The limit also bounds the recursion of skip(), which goes one call deeper for each level.
    if (static_cast<int>(levels_.size()) >= kDeepest) fail("the data is nested too deeply");
    in_.get();
    levels_.push_back({true, true, {}});
}

// Returns with the source just after the colon, so the caller must take the member's value, or
// skip() it, before calling again. At the closing brace it drops the level and returns false.
bool Reader::nextMember(std::string& name) {
    Level& level = levels_.back();
    skipBlanks();
    if (level.first && in_.peek() == '}') {
        in_.get();
        levels_.pop_back();
        return false;
    }
    // After the first member a comma is required. A brace right after that comma is refused below,
    // where a quote must come, so {"a":1,} fails.
    if (!level.first) {
        if (in_.peek() == '}') {
            in_.get();
            levels_.pop_back();
            return false;
        }
        expect(',', "',' or '}'");
        skipBlanks();
    }
    level.first = false;
    if (in_.peek() != '"') fail("expected a member name in quotes");
    name = string("a member name");
    if (std::find(level.names.begin(), level.names.end(), name) != level.names.end())
        fail("the member \"" + name + "\" is there twice");
    level.names.push_back(name);
    expect(':', "':' after a member name");
    return true;
}

void Reader::beginArray(std::string_view what) {
    if (next() != Kind::Array) wrongKind(what, "a list");
    if (static_cast<int>(levels_.size()) >= kDeepest) fail("the data is nested too deeply");
    in_.get();
    levels_.push_back({false, true, {}});
}

// As with nextMember(), the item must be taken before the next call. In [1,] the comma is accepted
// here and the bracket fails when the caller goes on to read an item.
bool Reader::nextItem() {
    Level& level = levels_.back();
    skipBlanks();
    if (in_.peek() == ']') {
        in_.get();
        levels_.pop_back();
        return false;
    }
    if (!level.first) expect(',', "',' or ']'");
    level.first = false;
    return true;
}

unsigned Reader::hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = byte();
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            fail("a \\u escape needs four hexadecimal digits");
    }
    return value;
}

std::string Reader::string(std::string_view what) {
    if (next() != Kind::String) wrongKind(what, "a text in quotes");
    in_.get();
    std::string out;
    for (;;) {
        // Runs of plain bytes at once; the quote, the backslash and every byte that needs a look stop a run.
        static const Source::Stops stops = [] {
            Source::Stops table{};
            for (int c = 0; c < 0x20; ++c)
                table[static_cast<size_t>(c)] = true;
            table['"'] = table['\\'] = true;
            return table;
        }();
        // The room left shrinks by what is already decoded; the min keeps the subtraction from
        // wrapping when an escape has carried the text past the limit.
        if (!in_.takeUntil(stops, out, kLongestString - std::min(out.size(), kLongestString)))
            fail("a text longer than " + sizeForPeople(kLongestString));
        const int c = in_.peek();
        if (c < 0) fail("a text without its closing quote");
        if (c < 0x20) fail("a control character inside a text (it must be written as an escape)");
        in_.get();
        // Only a quote or a backslash can be left here, so whatever is not the closing quote
        // starts an escape.
        if (c == '"') break;
        const int escape = byte();
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out += static_cast<char>(escape);
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned code = hex4();
            if (code >= 0xD800 && code < 0xDC00) {
                if (byte() != '\\' || byte() != 'u') fail("half a surrogate pair");
                const unsigned low = hex4();
                if (low < 0xDC00 || low > 0xDFFF) fail("half a surrogate pair");
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                fail("half a surrogate pair");
            }
            appendUtf8(out, code);
            break;
        }
        default:
            fail("an unknown escape in a text");
        }
    }
    // The raw bytes must be UTF-8 as JSON requires: no stray, overlong or surrogate sequences.
    for (size_t i = 0; i < out.size();) {
        const auto lead = static_cast<unsigned char>(out[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int more = continuationBytes(lead);
        // The sequence must end within the text, or the loop below would read past it. A raw
        // sequence cut short by an escape fails there instead, since what an escape adds never
        // begins with a continuation byte.
        if (more < 0 || i + static_cast<size_t>(more) >= out.size() + (more == 0 ? 1 : 0))
            fail(std::string(what) + " is not valid UTF-8");
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
        unsigned code = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(out[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) fail(std::string(what) + " is not valid UTF-8");
            code = code << 6 | (next & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            fail(std::string(what) + " is not valid UTF-8");
        i += static_cast<size_t>(more) + 1;
    }
    return out;
}

// Returns the number's text as written, so that no precision is lost. What follows it is not
// looked at: in 1x the x is refused by whatever reads on.
std::string Reader::number() {
    skipBlanks();
    std::string text;
    auto digits = [&] {
        size_t count = 0;
        // The cap keeps an endless run of digits from filling memory; a text that reaches 400
        // characters is refused below.
        while (in_.peek() >= '0' && in_.peek() <= '9' && text.size() < 400) {
            text += static_cast<char>(in_.get());
            ++count;
        }
        return count;
    };
    if (in_.peek() == '-') text += static_cast<char>(in_.get());
    if (in_.peek() == '0') {
        text += static_cast<char>(in_.get());
        if (in_.peek() >= '0' && in_.peek() <= '9') fail("a number with a leading zero");
    } else if (digits() == 0) {
        fail("expected a value");
    }
    if (in_.peek() == '.') {
        text += static_cast<char>(in_.get());
        if (digits() == 0) fail("a number without digits after its point");
    }
    if (in_.peek() == 'e' || in_.peek() == 'E') {
        text += static_cast<char>(in_.get());
        if (in_.peek() == '+' || in_.peek() == '-') text += static_cast<char>(in_.get());
        if (digits() == 0) fail("a number without digits in its exponent");
    }
    if (text.size() >= 400) fail("a number of too many digits");
    return text;
}

int64_t Reader::integer(std::string_view what, int64_t lowest, int64_t highest) {
    if (next() != Kind::Number) wrongKind(what, "a number");
    const std::string text = number();
    // Judged by spelling, not value: 1.0 and 1e2 are refused too.
    if (text.find_first_of(".eE") != std::string::npos) fail(std::string(what) + " is not a whole number");
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for int64_t comes back from from_chars as an error, and so gets the same
    // message as one outside the caller's range.
    if (error != std::errc() || stop != text.data() + text.size() || value < lowest || value > highest)
        fail(std::string(what) + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

void Reader::null(std::string_view what) {
    if (next() != Kind::Null) wrongKind(what, "null");
    // next() has seen only the n; skip() checks the rest of the word.
    skip();
}

// Takes one whole value and discards it, with the same checks as if it were used: duplicate names,
// bad UTF-8 and nesting too deep still fail.
void Reader::skip() {
    switch (next()) {
    case Kind::Object: {
        beginObject("a value");
        std::string name;
        while (nextMember(name))
            skip();
        return;
    }
    case Kind::Array:
        beginArray("a value");
        while (nextItem())
            skip();
        return;
    case Kind::String:
        string("a text");
        return;
    case Kind::Number:
        number();
        return;
    case Kind::End:
        fail("the data ends early");
    default:
        break;
    }
    // Only the three words remain here, and their first letter is still unread, so the loop
    // compares the word from its start.
    const std::string_view word = next() == Kind::True ? "true" : next() == Kind::False ? "false" : "null";
    for (char c : word)
        if (byte() != static_cast<unsigned char>(c)) fail("expected a value");
}

void Reader::end() {
    if (next() != Kind::End) fail("more text after the end of the data");
}

// Accepts exactly one value with nothing but blanks around it, and throws ParseError otherwise; an
// empty text fails in skip().
void validate(std::string_view text) {
    Source source(text, "the text");
    Reader reader(source);
    reader.skip();
    reader.end();
}

// Puts what must stand before a value or key. In {"a":1,"b":2} key "a" finds its level fresh and
// adds no comma, 1 follows its key directly, and key "b" gets the comma.
void Writer::beforeValue() {
    if (afterKey_) {
        // A line break still pending is kept for the next key, item or bracket rather than put
        // between a key and its value.
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    if (breakNext_) out_ += '\n';
    breakNext_ = false;
}

Writer& Writer::open(char bracket) {
    // Must come before the push: the comma belongs to the surrounding level, not to the one being
    // opened.
    beforeValue();
    out_ += bracket;
    first_.push_back(true);
    return *this;
}

// Needs an open level, and the bracket must match the one it was opened with, as neither is
// checked here.
Writer& Writer::close(char bracket) {
    if (breakNext_) out_ += '\n';
    breakNext_ = false;
    out_ += bracket;
    first_.pop_back();
    return *this;
}

Writer& Writer::key(std::string_view name) {
    // The key takes the comma for the pair; afterKey_ then lets the value follow without one.
    beforeValue();
    appendString(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

Writer& Writer::string(std::string_view utf8) {
    beforeValue();
    appendString(out_, utf8);
    return *this;
}

Writer& Writer::integer(int64_t value) {
    beforeValue();
    out_ += std::to_string(value);
    return *this;
}

Writer& Writer::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

// The text goes in as it is, so it must be one complete JSON value; it is given its comma like any
// other.
Writer& Writer::raw(std::string_view json) {
    beforeValue();
    out_ += json;
    return *this;
}

} // namespace kivak::command::json
