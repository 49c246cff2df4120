/*
 * Reads, skips and writes the tagged binary form of components. Reading pulls one tag at a time
 * from a shared cursor: flat values come back as a StreamValue, while lists, collections and child
 * objects are walked by the skip methods, which call each other and pass a depth along. Writing
 * appends to one string, so the order of calls is the order in the stream, and each begin call
 * needs its matching end. Structural faults throw one of two codes defined here; running out of
 * bytes throws the cursor's.
 */
#include "core/formats/component_stream.h"
#include "core/text/error.h"
#include "core/text/text.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kivak {

namespace {

constexpr ErrorCode kBadFormat = ErrorCode::BadStreamFormat;
constexpr ErrorCode kBadValue = ErrorCode::BadPropertyValue;
// Nesting deeper than this is no component anyone wrote; it would only exhaust the stack.
constexpr int kMaxDepth = 64;

// The mantissa holds its integer bit explicitly, so the value is mantissa * 2^(exponent - 16383 -
// 63). For 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^63 * 2^-63. With exponent
// 0x7FFF, the shift drops the integer bit: nothing left means infinity, anything else NaN.
double extendedToDouble(uint64_t mantissa, uint16_t signAndExponent) {
    int exponent = signAndExponent & 0x7FFF;
    bool negative = (signAndExponent & 0x8000) != 0;
    double magnitude;
    if (exponent == 0x7FFF)
        magnitude =
            (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else
        magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -magnitude : magnitude;
}

} // namespace

std::string_view cutToShortString(std::string_view cp932) {
    if (cp932.size() <= 255) return cp932;
    // Lead and trail bytes share a range, so character starts are only known by walking from the front.
    size_t end = 0;
    // A double-byte character starting at 254 moves end from 254 to 256, past the limit, so the
    // cut falls back to 254. Otherwise end stops at exactly 255.
    while (end < 255)
        end += text::isLeadByte(static_cast<uint8_t>(cp932[end])) ? 2 : 1;
    return cp932.substr(0, end > 255 ? 254 : 255);
}

// ---- reading ----

std::string textInCp932(const StreamValue& v) {
    // Tags 6 and 12 are passed on without checking that the bytes are valid in the code page.
    if (v.isText()) return std::string(v.bytes);
    enforce(v.isAnyText(), kBadValue);
    const std::u16string wide = v.tag == ValueTag::WString ? v.wide : text::utf8ToUtf16(v.bytes);
    // Not valid UTF-8 comes back holding U+FFFD, which code page 932 cannot hold either.
    enforce(text::cp932CanHold(wide), kBadValue);
    return text::utf16ToCp932(wide);
}

void ComponentReader::readSignature() {
    std::string_view signature = in_.take(4);
    enforce(signature == "TPF0", kBadFormat);
}

void ComponentReader::skipPrefix() {
    uint8_t prefix = in_.peek();
    // A smaller byte is the length of the class name, so it is only peeked at and stays for the
    // name's own read.
    if ((prefix & 0xF0) != 0xF0) return;
    in_.skip(1);
    if (prefix & 0x02) enforce(readValue().isInteger(), kBadValue);
}

ValueTag ComponentReader::peekTag() const {
    return static_cast<ValueTag>(in_.peek());
}

ValueTag ComponentReader::readTag() {
    return static_cast<ValueTag>(in_.read<uint8_t>());
}

bool ComponentReader::endOfList() {
    if (peekTag() != ValueTag::Null) return false;
    in_.skip(1);
    return true;
}

// The tag is consumed before a list or collection is refused, so a caller that may meet one must
// look with peekTag first, as skipValue does. The views in the result live only as long as the
// input bytes.
StreamValue ComponentReader::readValue() {
    StreamValue v;
    v.tag = readTag();
    switch (v.tag) {
    case ValueTag::Int8:
        v.integer = in_.read<int8_t>();
        break;
    case ValueTag::Int16:
        v.integer = in_.read<int16_t>();
        break;
    case ValueTag::Int32:
        v.integer = in_.read<int32_t>();
        break;
    case ValueTag::Int64:
        v.integer = in_.read<int64_t>();
        break;
    case ValueTag::Extended: {
        // Read into a local first: the evaluation order of function arguments is unspecified, and
        // the mantissa comes before the exponent in the stream.
        uint64_t mantissa = in_.read<uint64_t>();
        v.real = extendedToDouble(mantissa, in_.read<uint16_t>());
        break;
    }
    case ValueTag::Single:
        v.real = std::bit_cast<float>(in_.read<uint32_t>());
        break;
    case ValueTag::Date:
        v.real = std::bit_cast<double>(in_.read<uint64_t>());
        break;
    case ValueTag::Currency:
        v.integer = in_.read<int64_t>();
        // The scaled integer is kept beside the real, so 12345 yields 1.2345 without losing the
        // exact amount.
        v.real = static_cast<double>(v.integer) / 10000.0;
        break;
    case ValueTag::String:
    case ValueTag::Ident:
        v.bytes = in_.shortString();
        break;
    case ValueTag::Binary:
    case ValueTag::LString:
    case ValueTag::Utf8String:
        v.bytes = in_.take(in_.count(in_.read<int32_t>()));
        break;
    case ValueTag::WString: {
        // Checked at two bytes per unit before the resize: a claim of 5 units with 9 bytes left
        // fails, because 9 / 2 is 4.
        size_t units = in_.count(in_.read<int32_t>(), 2);
        v.wide.resize(units);
        for (char16_t& unit : v.wide)
            unit = static_cast<char16_t>(in_.read<uint16_t>());
        break;
    }
    case ValueTag::Set:
        for (std::string_view member = in_.shortString(); !member.empty(); member = in_.shortString())
            v.members.push_back(member);
        break;
    case ValueTag::False:
    case ValueTag::True:
    case ValueTag::Nil:
    case ValueTag::Null:
        break;
    case ValueTag::List:
    case ValueTag::Collection:
    default:
        throw Error(kBadValue);
    }
    return v;
}

void ComponentReader::skipValue() {
    skipValue(0);
}

void ComponentReader::skipComponent() {
    skipComponent(0);
}

// Each nested list or collection adds one to the depth, so hostile or damaged nesting ends in an
// error instead of a stack overflow.
void ComponentReader::skipValue(int depth) {
    enforce(depth < kMaxDepth, kBadValue);
    switch (peekTag()) {
    case ValueTag::List:
        in_.skip(1);
        while (!endOfList())
            skipValue(depth + 1);
        break;
    case ValueTag::Collection:
        in_.skip(1);
        while (!endOfList()) {
            // The integer before an item is optional and its value is dropped. Int64 does not
            // count as an integer here and is refused.
            if (peekTag() != ValueTag::List) enforce(readValue().isInteger(), kBadValue);
            enforce(readTag() == ValueTag::List, kBadValue);
            skipEntries(depth + 1);
        }
        break;
    default:
        readValue();
    }
}

void ComponentReader::skipEntries(int depth) {
    // An empty entry name cannot occur: its zero length byte is the same byte as the Null tag that
    // ends the list.
    while (!endOfList()) {
        in_.shortString();
        skipValue(depth);
    }
}

void ComponentReader::skipComponent(int depth) {
    enforce(depth < kMaxDepth, kBadValue);
    skipPrefix();
    readShortString();
    readShortString();
    skipEntries(depth + 1);
    // Children follow the entries directly, without a signature of their own. A zero byte where
    // the next class name would start ends them.
    while (!endOfList())
        skipComponent(depth + 1);
}

// ---- writing ----

void ComponentWriter::shortString(std::string_view s) {
    s = cutToShortString(s);
    out_.push_back(static_cast<char>(s.size()));
    out_.append(s);
}

void ComponentWriter::beginComponent(std::string_view className, std::string_view objectName) {
    out_.append("TPF0");
    shortString(className);
    shortString(objectName);
}

void ComponentWriter::endComponent() {
    tag(ValueTag::Null);
    tag(ValueTag::Null);
}

void ComponentWriter::integer(std::string_view path, int64_t value) {
    shortString(path);
    // The ranges are tried from the narrowest up, so 127 takes one byte and 128 already needs
    // Int16.
    if (value >= INT8_MIN && value <= INT8_MAX) {
        tag(ValueTag::Int8);
        appendLittleEndian(out_, static_cast<int8_t>(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        tag(ValueTag::Int16);
        appendLittleEndian(out_, static_cast<int16_t>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        tag(ValueTag::Int32);
        appendLittleEndian(out_, static_cast<int32_t>(value));
    } else {
        tag(ValueTag::Int64);
        appendLittleEndian(out_, value);
    }
}

void ComponentWriter::text(std::string_view path, std::string_view cp932) {
    shortString(path);
    // The length of a short text must fit one byte: 255 bytes still go out as String, 256 as
    // LString with a four-byte length. Unlike names, texts are not cut.
    if (cp932.size() < 256) {
        tag(ValueTag::String);
        out_.push_back(static_cast<char>(cp932.size()));
    } else {
        enforce(cp932.size() <= INT32_MAX, ErrorCode::StreamWrite);
        tag(ValueTag::LString);
        appendLittleEndian(out_, static_cast<int32_t>(cp932.size()));
    }
    out_.append(cp932);
}

void ComponentWriter::identifier(std::string_view path, std::string_view name) {
    shortString(path);
    tag(ValueTag::Ident);
    shortString(name);
}

void ComponentWriter::boolean(std::string_view path, bool value) {
    shortString(path);
    tag(value ? ValueTag::True : ValueTag::False);
}

size_t ComponentWriter::beginBinary(std::string_view path) {
    shortString(path);
    tag(ValueTag::Binary);
    appendLittleEndian(out_, int32_t{0}); // the length, known at the end
    // An offset rather than a pointer, since the string may reallocate while the caller appends.
    return out_.size();
}

void ComponentWriter::endBinary(size_t begun) {
    size_t length = out_.size() - begun;
    enforce(length <= INT32_MAX, ErrorCode::StreamWrite);
    std::string lengthBytes;
    appendLittleEndian(lengthBytes, static_cast<int32_t>(length));
    // Swaps four bytes for four, in the slot just before the data, so nothing after it moves.
    out_.replace(begun - 4, 4, lengthBytes);
}

// Items follow, each as beginItem, its entries and endItem; endCollection then closes the whole.
void ComponentWriter::beginCollection(std::string_view path) {
    shortString(path);
    tag(ValueTag::Collection);
}

void ComponentWriter::beginItem() {
    tag(ValueTag::List);
}

} // namespace kivak
