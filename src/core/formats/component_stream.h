#pragma once
// The form framework's binary component stream: "TPF0", class and object name, property entries of tagged
// values, child objects. The food store is four such images.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/byte_cursor.h"

namespace kivak {

enum class ValueTag : uint8_t {
    Null = 0,        // end of a list
    List = 1,        // start of a list
    Int8 = 2,        //
    Int16 = 3,       //
    Int32 = 4,       //
    Extended = 5,    // 80-bit floating point
    String = 6,      // text up to 255 bytes
    Ident = 7,       // enumeration value name or component reference
    False = 8,       //
    True = 9,        //
    Binary = 10,     // 4-byte length, then the bytes
    Set = 11,        // member names, ended by an empty one
    LString = 12,    // text of 256 bytes or more
    Nil = 13,        // no reference
    Collection = 14, // items, each [integer] List entries Null, then Null
    Single = 15,     // 32-bit floating point
    Currency = 16,   // 64-bit integer scaled by 10000
    Date = 17,       // 64-bit floating point
    WString = 18,    // 4-byte count of UTF-16 units
    Int64 = 19,      //
    Utf8String = 20, // 4-byte length, then UTF-8 bytes
};

// One value that holds no nested entries. Views point into the bytes being read.
struct StreamValue {
    ValueTag tag = ValueTag::Null;
    int64_t integer = 0;                   // Int8..Int32, Int64; Currency as its scaled integer
    double real = 0;                       // Extended, Single, Date; Currency divided by 10000
    std::string_view bytes;                // String, LString, Ident, Binary, Utf8String
    std::u16string wide;                   // WString
    std::vector<std::string_view> members; // Set

    bool isInteger() const { return tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32; }
    bool isText() const { return tag == ValueTag::String || tag == ValueTag::LString; }
    // Also the wide and UTF-8 texts that other writers of the format use where this program writes tag 6 or 12.
    bool isAnyText() const { return isText() || tag == ValueTag::WString || tag == ValueTag::Utf8String; }
};

// A text value in code page 932: tags 6 and 12 as they are; a wide or UTF-8 text converted when code page 932
// holds every one of its characters, else "不正なプロパティの値です".
std::string textInCp932(const StreamValue& v);

// Reads one image. Running out of bytes throws "ストリームからの読み込みエラー" (the cursor's message).
class ComponentReader {
public:
    explicit ComponentReader(ByteCursor& in) : in_(in) {}

    // "TPF0", else "不正なストリーム フォーマット".
    void readSignature();
    // A byte of 0xF0 or more before the class name carries flags; flag 2 means an integer follows.
    void skipPrefix();
    std::string_view readShortString() { return in_.shortString(); }

    ValueTag peekTag() const;
    ValueTag readTag();
    // Consumes the end-of-list tag when it is next.
    bool endOfList();

    // Any value but a list or a collection, which throw "不正なプロパティの値です" like an unknown tag.
    StreamValue readValue();
    // Any value at all, nested lists and collections included.
    void skipValue();
    // A child object: prefix, names, entries and its own children.
    void skipComponent();

    ByteCursor& cursor() { return in_; }

private:
    void skipValue(int depth);
    void skipEntries(int depth);
    void skipComponent(int depth);

    ByteCursor& in_;
};

// The longest start of a code page 932 text that fits a short string (255 bytes) without splitting a
// double-byte character.
std::string_view cutToShortString(std::string_view cp932);

// Builds images with the encoding rules: the smallest integer tag, tag 6 or 12 by length, short strings cut
// to 255 bytes, collections without item integers.
class ComponentWriter {
public:
    void beginComponent(std::string_view className, std::string_view objectName);
    void endComponent(); // end of entries, end of (no) child objects

    void integer(std::string_view path, int64_t value);
    void text(std::string_view path, std::string_view cp932);
    void identifier(std::string_view path, std::string_view name);
    void boolean(std::string_view path, bool value);
    // A binary value built in place: the caller appends its bytes to bytes() between the two calls.
    size_t beginBinary(std::string_view path);
    void endBinary(size_t begun);
    void beginCollection(std::string_view path);
    void beginItem();
    void endItem() { tag(ValueTag::Null); }
    void endCollection() { tag(ValueTag::Null); }

    std::string& bytes() { return out_; }

private:
    void tag(ValueTag t) { out_.push_back(static_cast<char>(t)); }
    void shortString(std::string_view s);

    std::string out_;
};

} // namespace kivak
