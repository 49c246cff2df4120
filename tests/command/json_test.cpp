// The command's JSON reader and writer: each row a fault that a lax reader lets through, or a form it must take.
#include <gtest/gtest.h>

#include "json.h"
#include "source.h"

using kivak::command::Source;
namespace json = kivak::command::json;

namespace {

// Pins down the JSON reader and writer from both sides. Malformed texts go through json::validate
// and must throw a ParseError whose message contains the row's reason, while well-formed ones must
// pass. Whole numbers go through a Reader over a Source. The writer is compared byte for byte with
// the expected output, and the Writer's result is then given back to the reader. The tables are
// looped over, so a new case is usually just a new row.
struct Refused {
    const char* text;
    const char* reason; // in the message, with its place
};

TEST(JsonReader, RefusesWhatJsonDoesNotAllow) {
    const Refused cases[] = {
        {R"({"version":01})", "line 1, column 13: a number with a leading zero"},
        {R"({"a":1,"a":2})", "the member \"a\" is there twice"},
        {R"([1.])", "a number without digits after its point"},
        {R"([1e])", "a number without digits in its exponent"},
        {R"([+1])", "expected a value"},
        {R"([.5])", "expected a value"},
        {R"([NaN])", "expected a value"},
        {R"([1,])", "expected a value"},
        {R"({"a":1,})", "expected a member name in quotes"},
        {R"({'a':1})", "expected a member name in quotes"},
        {"[\"\xff\"]", "is not valid UTF-8"},
        {"[\"\xc0\xaf\"]", "is not valid UTF-8"},         // an overlong "/"
        {"[\"\xed\xa0\x80\"]", "is not valid UTF-8"},     // a surrogate written out
        {"[\"\xf4\x90\x80\x80\"]", "is not valid UTF-8"}, // past U+10FFFF
        {"[\"a\tb\"]", "a control character inside a text"},
        {R"(["\ud800"])", "half a surrogate pair"},
        {R"(["\x41"])", "an unknown escape"},
        {R"([tru])", "expected a value"},
        {"[1]\n[2]", "line 2, column 1: more text after the end of the data"},
        {"\xef\xbb", "does not start as JSON"},
        {"[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]", "nested too deeply"},
    };
    for (const Refused& c : cases) {
        try {
            json::validate(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const json::ParseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.text << ": " << e.what();
        }
    }
}

TEST(JsonReader, TakesWhatJsonAllows) {
    // The escaped pair is one character: 0x10000 + (0x3e << 10) + 0x15b = U+1F95B.
    for (const char* text : {"\xef\xbb\xbf{}", R"({"a":[1,-0,0.5,1E+2,2e-3,true,false,null]})", R"(["\ud83e\udd5b"])",
                             " \t\r\n[ ]\n", R"(["é\u00e9\/"])"})
        EXPECT_NO_THROW(json::validate(text)) << text;
}

TEST(JsonReader, WholeNumbersAreWholeAndInRange) {
    const struct {
        const char* text;
        // Null where the number must be taken.
        const char* reason;
    } cases[] = {{"5", nullptr},
                 {"0", nullptr},
                 {"5.0", "is not a whole number"},
                 {"5e0", "is not a whole number"},
                 {"11", "is outside 0 to 10"},
                 {"-1", "is outside 0 to 10"},
                 {"99999999999999999999", "is outside 0 to 10"}};
    for (const auto& c : cases) {
        Source source(std::string_view(c.text), "test");
        json::Reader reader(source);
        try {
            // 5.0 and 5e0 equal five but are refused for how they are written. The twenty nines do
            // not fit in 64 bits, so they must come out as out of range, not wrapped to some
            // smaller number.
            reader.integer("the count", 0, 10);
            EXPECT_EQ(c.reason, nullptr) << c.text;
        } catch (const json::ParseError& e) {
            // Must stop the test here, since the search below cannot be given a null reason.
            ASSERT_NE(c.reason, nullptr) << c.text << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(JsonReader, TextsAreBounded) {
    const std::string huge = "[\"" + std::string(json::kLongestString + 1, 'a') + "\"]";
    EXPECT_THROW(json::validate(huge), json::ParseError);
}

TEST(JsonWriter, EscapesWhatATerminalOrAReaderWouldTakeOtherwise) {
    std::string out;
    json::Writer writer(out);
    // The length is explicit: ESC, four plain characters, DEL, newline and backslash make 8 bytes.
    writer.beginObject().key("a\"b").string(std::string("\x1b[31m\x7f\n\\", 8)).key("n").integer(-3);
    writer.key("l").beginArray().null().newline().string("").endArray().endObject();
    // The line break asked for before the empty string lands after the comma, not before it.
    EXPECT_EQ(out, "{\"a\\\"b\":\"\\u001b[31m\\u007f\\n\\\\\",\"n\":-3,\"l\":[null,\n\"\"]}");
    EXPECT_NO_THROW(json::validate(out));
}

// The writer looks at several bytes at once: a byte to escape is found wherever it lies in a longer text, and the
// bytes just beside the escaped ranges go out as they are.
TEST(JsonWriter, EscapesAByteAtAnyPlaceInALongText) {
    const struct {
        char byte;
        std::string written;
    } cases[] = {
        {'"', "\\\""},       {'\\', "\\\\"},      {'\n', "\\n"},    {'\r', "\\r"},    {'\t', "\\t"}, {'\0', "\\u0000"},
        {'\x1f', "\\u001f"}, {'\x7f', "\\u007f"}, {' ', " "},       {'!', "!"},       {'#', "#"},    {'[', "["},
        {']', "]"},          {'~', "~"},          {'\x80', "\x80"}, {'\xff', "\xff"},
    };
    // 22 bytes, so each case is tried at 23 places, both ends included. Some fall inside a
    // three-byte character, which is why the result is compared but not validated.
    const std::string text = "milk \xe7\x89\x9b\xe4\xb9\xb3 2026-12-19";
    for (const auto& c : cases)
        for (size_t at = 0; at <= text.size(); ++at) {
            // Through unsigned char, so that 0xff is shown as 255 and not as a negative number.
            SCOPED_TRACE(testing::Message() << int(static_cast<unsigned char>(c.byte)) << " at " << at);
            std::string out;
            json::appendString(out, text.substr(0, at) + c.byte + text.substr(at));
            EXPECT_EQ(out, '"' + text.substr(0, at) + c.written + text.substr(at) + '"');
        }
}

} // namespace
