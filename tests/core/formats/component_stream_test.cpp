#include "core/formats/component_stream.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;

namespace {

constexpr const char* kReadError = "StreamRead";
constexpr ErrorCode kReadFailure = ErrorCode::StreamRead;

std::string written(void (*write)(ComponentWriter&)) {
    ComponentWriter w;
    write(w);
    return w.bytes();
}

// Reads one value out of `input` and checks that it used every byte.
StreamValue readOne(const std::string& input) {
    ByteCursor cursor(input, kReadFailure);
    ComponentReader reader(cursor);
    StreamValue v = reader.readValue();
    EXPECT_TRUE(cursor.atEnd());
    return v;
}

TEST(ComponentWriter, IntegersTakeTheSmallestTag) {
    struct Case {
        int64_t value;
        std::string encoded; // tag and payload after the path "I"
    } cases[] = {
        {0, bytes({2, 0x00})},
        {127, bytes({2, 0x7F})},
        {-128, bytes({2, 0x80})},
        {128, bytes({3, 0x80, 0x00})},
        {-129, bytes({3, 0x7F, 0xFF})},
        {353, bytes({3, 0x61, 0x01})},
        {32767, bytes({3, 0xFF, 0x7F})},
        {-32768, bytes({3, 0x00, 0x80})},
        {32768, bytes({4, 0x00, 0x80, 0x00, 0x00})},
        {-32769, bytes({4, 0xFF, 0x7F, 0xFF, 0xFF})},
        {INT32_MIN, bytes({4, 0x00, 0x00, 0x00, 0x80})},
    };
    for (const Case& c : cases) {
        ComponentWriter w;
        w.integer("I", c.value);
        EXPECT_EQ(w.bytes(), bytes({1, 'I'}) + c.encoded) << c.value;
        EXPECT_EQ(readOne(c.encoded).integer, c.value);
    }
}

TEST(ComponentWriter, TextsTakeTagSixUpTo255BytesAndTwelveFrom256) {
    std::string shortText(255, 'x');
    std::string longText(256, 'y');
    ComponentWriter w;
    w.text("C", shortText);
    w.text("C", longText);
    std::string expected = bytes({1, 'C', 6, 255}) + shortText +       // tag 6, one length byte
                           bytes({1, 'C', 12, 0, 1, 0, 0}) + longText; // tag 12, four length bytes
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_EQ(readOne(bytes({12, 0, 1, 0, 0}) + longText).bytes, longText);
}

TEST(ComponentWriter, OtherValuesComponentsAndCollections) {
    std::string out = written([](ComponentWriter& w) {
        w.beginComponent("TX", "Y");
        w.identifier("A", "alLeft");
        w.boolean("B", false);
        w.boolean("B", true);
        binary(w, "D", "xyz");
        w.beginCollection("Columns");
        w.beginItem();
        w.endItem();
        w.endCollection();
        w.endComponent();
    });
    std::string expected = std::string("TPF0") + bytes({2, 'T', 'X', 1, 'Y'}) + // signature, class, name
                           bytes({1, 'A', 7, 6}) + "alLeft" +                   // identifier
                           bytes({1, 'B', 8, 1, 'B', 9}) +                      // False, True
                           bytes({1, 'D', 10, 3, 0, 0, 0}) + "xyz" +            // binary
                           bytes({7}) + "Columns" + bytes({14, 1, 0, 0}) +      // collection, one empty item
                           bytes({0, 0});                                       // end of entries, of children
    EXPECT_EQ(out, expected);
}

TEST(ComponentWriter, ShortStringsAreCutWithoutSplittingADoubleByteCharacter) {
    const std::string a = "\x82\xA0";    // "あ": lead 82, trail A0
    const std::string ka = "\x83\x4A";   // "カ": its trail byte is a single-byte "J"
    const std::string so = "\x83\x5C";   // "ソ": its trail byte is "\", a single-byte character on its own
    const std::string lead = "\x81\x81"; // "＝": its trail byte is itself a lead byte
    auto repeat = [](std::string s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string text;
        size_t kept;
    } cases[] = {
        {std::string(300, 'x'), 255},
        {std::string(255, 'x'), 255},
        {repeat(a, 150), 254},                     // 127 characters; the 128th would straddle byte 255
        {"x" + repeat(a, 150), 255},               // 1 + 127 characters end exactly at 255
        {std::string(254, 'x') + a, 254},          // the last character is cut off whole
        {repeat(ka, 150), 254},                    //
        {repeat(so, 150), 254},                    //
        {repeat(lead, 150), 254},                  //
        {"\xB1" + repeat(lead, 150), 255},         // half-width katakana are single bytes
        {std::string(254, 'x') + "\xFD\xFD", 255}, // bytes above FC are single
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToShortString(c.text).size(), c.kept) << c.text.substr(0, 4);
        ComponentWriter w;
        w.beginComponent(c.text, "");
        EXPECT_EQ(static_cast<uint8_t>(w.bytes()[4]), c.kept);
    }
}

TEST(ComponentReader, ReadsEveryValueTag) {
    struct Case {
        std::string encoded;
        ValueTag tag;
        int64_t integer = 0;
        double real = 0;
        std::string text = {};
    } cases[] = {
        {bytes({0}), ValueTag::Null},
        {bytes({2, 0xFE}), ValueTag::Int8, -2},
        {bytes({3, 0x34, 0x12}), ValueTag::Int16, 0x1234},
        {bytes({4, 0x78, 0x56, 0x34, 0x12}), ValueTag::Int32, 0x12345678},
        // 1.5 as an 80-bit extended: mantissa C000000000000000, exponent 3FFF
        {bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}), ValueTag::Extended, 0, 1.5},
        {bytes({6, 2, 'h', 'i'}), ValueTag::String, 0, 0, "hi"},
        {bytes({7, 3, 'a', 'l', 'X'}), ValueTag::Ident, 0, 0, "alX"},
        {bytes({8}), ValueTag::False},
        {bytes({9}), ValueTag::True},
        {bytes({10, 2, 0, 0, 0, 0xAB, 0xCD}), ValueTag::Binary, 0, 0, "\xAB\xCD"},
        {bytes({11, 1, 'a', 1, 'b', 0}), ValueTag::Set},
        {bytes({12, 1, 0, 0, 0, 'z'}), ValueTag::LString, 0, 0, "z"},
        {bytes({13}), ValueTag::Nil},
        {bytes({15, 0x00, 0x00, 0x20, 0x40}), ValueTag::Single, 0, 2.5},
        // 1.2345 as currency: 12345 scaled by 10000
        {bytes({16, 0x39, 0x30, 0, 0, 0, 0, 0, 0}), ValueTag::Currency, 12345, 1.2345},
        {bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), ValueTag::Date, 0, 1.5},
        {bytes({18, 2, 0, 0, 0, 0x42, 0x30, 'A', 0}), ValueTag::WString},
        {bytes({19, 0, 0, 0, 0, 1, 0, 0, 0}), ValueTag::Int64, int64_t{1} << 32},
    };
    for (const Case& c : cases) {
        StreamValue v = readOne(c.encoded);
        EXPECT_EQ(v.tag, c.tag);
        EXPECT_EQ(v.integer, c.integer) << static_cast<int>(c.tag);
        EXPECT_DOUBLE_EQ(v.real, c.real) << static_cast<int>(c.tag);
        EXPECT_EQ(v.bytes, c.text) << static_cast<int>(c.tag);
        // Every value can also be skipped without interpreting it.
        ByteCursor cursor(c.encoded, kReadFailure);
        ComponentReader(cursor).skipValue();
        EXPECT_TRUE(cursor.atEnd());
    }
    EXPECT_EQ(readOne(bytes({11, 1, 'a', 1, 'b', 0})).members, (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(readOne(bytes({18, 2, 0, 0, 0, 0x42, 0x30, 'A', 0})).wide, u"\u3042A");
}

TEST(ComponentReader, RejectsShortValuesUnknownTagsAndBadSignatures) {
    struct Case {
        std::string input;
        const char* message;
    } cases[] = {
        {bytes({3, 0x01}), kReadError},                       // 16-bit integer cut short
        {bytes({6, 5, 'a'}), kReadError},                     // text longer than what is left
        {bytes({10, 0xFF, 0xFF, 0xFF, 0x7F, 0}), kReadError}, // binary length far past the end
        {bytes({10, 0xFF, 0xFF, 0xFF, 0xFF}), kReadError},    // negative binary length
        {bytes({18, 0, 0, 0, 0x40}), kReadError},             // wide text count past the end
        {bytes({11, 1, 'a'}), kReadError},                    // set without its closing empty name
        {bytes({20, 5, 0, 0, 0, 'a'}), kReadError},           // UTF-8 text longer than what is left
        {bytes({21}), "BadPropertyValue"},                    // no such tag
        {bytes({1, 0}), "BadPropertyValue"},                  // a list is no plain value
        {bytes({14, 0}), "BadPropertyValue"},                 // nor is a collection
        {bytes({}), kReadError},                              //
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readOne(c.input); }), c.message) << testing::PrintToString(c.input);

    for (std::string input : {std::string("TPF1"), std::string("XPF0....")}) {
        ByteCursor cursor(input, kReadFailure);
        EXPECT_EQ(errorOf([&] { ComponentReader(cursor).readSignature(); }), "BadStreamFormat");
    }
    std::string cut = "TP";
    ByteCursor cursor(cut, kReadFailure);
    EXPECT_EQ(errorOf([&] { ComponentReader(cursor).readSignature(); }), kReadError);
}

TEST(ComponentReader, SkipsPrefixesNestedValuesAndChildObjects) {
    std::string input = bytes({0xF2, 2, 7}) +                              // prefix with an integer: child position 7
                        bytes({2, 'T', 'C', 1, 'c'}) +                     // class and name
                        bytes({1, 'L', 1, 2, 1, 1, 6, 0, 0, 0}) +          // a list holding a nested list
                        bytes({1, 'K', 14, 2, 5, 1, 1, 'w', 2, 9, 0, 0}) + // a collection item with an index
                        bytes({0}) +                                       // end of entries
                        bytes({0xF1, 1, 'G', 1, 'g', 0, 0}) +              // one grandchild, prefix without integer
                        bytes({0});                                        // end of children
    ByteCursor cursor(input, kReadFailure);
    ComponentReader reader(cursor);
    reader.skipComponent();
    EXPECT_TRUE(cursor.atEnd());

    // A prefix whose flag promises an integer and holds something else.
    std::string badPrefix = bytes({0xF2, 6, 0});
    ByteCursor badCursor(badPrefix, kReadFailure);
    EXPECT_EQ(errorOf([&] { ComponentReader(badCursor).skipPrefix(); }), "BadPropertyValue");

    // Nesting without end cannot exhaust the stack.
    std::string deep(100000, '\x01');
    ByteCursor deepCursor(deep, kReadFailure);
    EXPECT_EQ(errorOf([&] { ComponentReader(deepCursor).skipValue(); }), "BadPropertyValue");
}

} // namespace
