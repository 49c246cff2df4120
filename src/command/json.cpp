#include "json.h"

#include <charconv>
#include <stdexcept>

namespace kivak::command::json {

namespace {

constexpr int kDeepest = 32;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value document() {
        Value value = parseValue(0);
        skipBlanks();
        if (at_ != text_.size()) fail("more text after the end of the data");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        size_t line = 1;
        for (size_t i = 0; i < at_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        throw std::runtime_error("line " + std::to_string(line) + ": " + what);
    }

    void skipBlanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }

    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    Value parseValue(int depth) {
        if (depth > kDeepest) fail("the data is nested too deeply");
        skipBlanks();
        if (at_ == text_.size()) fail("the data ends early");
        const char c = text_[at_];
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') return Value{parseString()};
        if (word("null")) return Value{nullptr};
        if (word("true")) return Value{true};
        if (word("false")) return Value{false};
        if (c == '-' || (c >= '0' && c <= '9')) return Value{parseInteger()};
        fail("expected a value");
    }

    Value parseObject(int depth) {
        ++at_;
        Object members;
        if (take('}')) return Value{std::move(members)};
        do {
            skipBlanks();
            if (at_ == text_.size() || text_[at_] != '"') fail("expected a member name");
            std::string name = parseString();
            expect(':');
            members.emplace_back(std::move(name), parseValue(depth + 1));
        } while (take(','));
        expect('}');
        return Value{std::move(members)};
    }

    Value parseArray(int depth) {
        ++at_;
        Array items;
        if (take(']')) return Value{std::move(items)};
        do
            items.push_back(parseValue(depth + 1));
        while (take(','));
        expect(']');
        return Value{std::move(items)};
    }

    int64_t parseInteger() {
        int64_t value = 0;
        const char* begin = text_.data() + at_;
        const char* end = text_.data() + text_.size();
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc()) fail("a number out of range");
        at_ += static_cast<size_t>(stop - begin);
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
            fail("a number that is not whole");
        return value;
    }

    unsigned hex4() {
        if (text_.size() - at_ < 4) fail("a \\u escape ends early");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("a \\u escape with a sign that is not hexadecimal");
        }
        return value;
    }

    static void appendUtf8(std::string& out, unsigned code) {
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

    std::string parseString() {
        ++at_;
        std::string out;
        for (;;) {
            const size_t stop = text_.find_first_of("\"\\", at_);
            if (stop == std::string_view::npos) fail("a text without its closing quote");
            for (size_t i = at_; i < stop; ++i)
                if (static_cast<unsigned char>(text_[i]) < 0x20) {
                    at_ = i;
                    fail("a control character inside a text");
                }
            out.append(text_.substr(at_, stop - at_));
            at_ = stop + 1;
            if (text_[stop] == '"') return out;
            if (at_ == text_.size()) fail("a text ends early");
            const char escape = text_[at_++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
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
                    if (!word("\\u")) fail("half a surrogate pair");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail("half a surrogate pair");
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
    }

    std::string_view text_;
    size_t at_ = 0;
};

[[noreturn]] void wrong(std::string_view what, std::string_view expected) {
    throw std::runtime_error(std::string(what) + " is not " + std::string(expected));
}

} // namespace

void appendString(std::string& out, std::string_view utf8) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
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

const Value* Value::find(std::string_view name) const {
    if (const auto* members = std::get_if<Object>(&data))
        for (const auto& [key, value] : *members)
            if (key == name) return &value;
    return nullptr;
}

Value parse(std::string_view text) {
    return Parser(text).document();
}

const Object& object(const Value& value, std::string_view what) {
    if (const auto* o = std::get_if<Object>(&value.data)) return *o;
    wrong(what, "an object");
}

const Array& array(const Value& value, std::string_view what) {
    if (const auto* a = std::get_if<Array>(&value.data)) return *a;
    wrong(what, "a list");
}

const std::string& string(const Value& value, std::string_view what) {
    if (const auto* s = std::get_if<std::string>(&value.data)) return *s;
    wrong(what, "a text");
}

int64_t integer(const Value& value, std::string_view what, int64_t lowest, int64_t highest) {
    const auto* n = std::get_if<int64_t>(&value.data);
    if (!n) wrong(what, "a whole number");
    if (*n < lowest || *n > highest)
        throw std::runtime_error(std::string(what) + " is outside " + std::to_string(lowest) + " to " +
                                 std::to_string(highest));
    return *n;
}

const Value& member(const Value& object, std::string_view name, std::string_view what) {
    json::object(object, what);
    if (const Value* value = object.find(name)) return *value;
    throw std::runtime_error(std::string(what) + " has no \"" + std::string(name) + "\"");
}

} // namespace kivak::command::json
