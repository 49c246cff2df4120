/*
 * Checks that SmallText gives back the bytes it was given, however they are stored. The tests of
 * holding, copying, moving and self-assignment run over one shared list of texts, with the size
 * traced so that a failure tells which text broke. Comparison and very long texts have tests of
 * their own.
 */
#include "core/text/small_text.h"

#include <gtest/gtest.h>
#include <sstream>
#include <utility>
#include <vector>

using kivak::SmallText;

namespace {

// Sizes around the change from in place to the heap, a store's longest text, and bytes a view would stop at.
std::vector<std::string> texts() {
    // The text with zero bytes is built with its length, 3, because a plain C string would end at
    // the first zero and leave it empty.
    return {"",
            "a",
            std::string(SmallText::kInPlace - 1, 'b'),
            std::string(SmallText::kInPlace, 'c'),
            std::string(SmallText::kInPlace + 1, 'd'),
            std::string(255, 'e'),
            std::string("\0x\0", 3),
            std::string("\x93\xFA\x96\x7B\x82\xCC\x8E\x93\x93\xFA\x8F\x8D", 12)};
}

TEST(SmallText, HoldsEveryTextAsGiven) {
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text.size());
        const SmallText held(text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(std::string(held.begin(), held.end()), text);
    }
}

TEST(SmallText, CopiesAndMovesKeepTheTextAndLeaveTheSourceUsable) {
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text.size());
        SmallText original(text);
        SmallText copy(original);
        EXPECT_EQ(copy, original);
        SmallText assigned("x");
        assigned = original;
        EXPECT_EQ(assigned.view(), text);
        EXPECT_EQ(original.view(), text);

        SmallText moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(copy.empty()); // and can be given a text again
        copy = "again";
        EXPECT_EQ(copy, "again");
        SmallText moveAssigned(std::string(40, 'z'));
        moveAssigned = std::move(moved);
        EXPECT_EQ(moveAssigned.view(), text);

        SmallText& self = moveAssigned;
        moveAssigned = self;
        EXPECT_EQ(moveAssigned.view(), text);
        // Source and target are the same object here, so a move that emptied its source after
        // taking the text would lose it.
        moveAssigned = std::move(self);
        EXPECT_EQ(moveAssigned.view(), text);
    }
}

// A text given a part of itself (the tail of a trimmed name) must not read bytes it has let go.
TEST(SmallText, TakesAPartOfItself) {
    for (const std::string& text : texts()) {
        if (text.empty()) continue;
        SCOPED_TRACE(text.size());
        SmallText held(text);
        // The view points into held's own bytes. Dropping one byte also takes the text of kInPlace
        // + 1 bytes down to kInPlace, across the change of storage.
        held.assign(held.view().substr(1));
        EXPECT_EQ(held.view(), text.substr(1));
        held = held.view();
        EXPECT_EQ(held.view(), text.substr(1));
    }
}

TEST(SmallText, ComparesAsItsBytesWithAnyText) {
    const SmallText apple("apple"), longer(std::string(20, 'a'));
    const std::string appleString = "apple";
    EXPECT_TRUE(apple == appleString);
    EXPECT_TRUE(apple == "apple");
    EXPECT_TRUE(apple == std::string_view("apple"));
    EXPECT_TRUE(apple != "apples");
    EXPECT_TRUE(SmallText() == "");
    // Bytes decide before length: the second byte, 'a' against 'p', puts the twenty letters first.
    EXPECT_TRUE(longer < apple);
    EXPECT_TRUE(apple > "aa");
    EXPECT_TRUE(SmallText(std::string("a\0b", 3)) != "a");
    std::ostringstream out;
    out << apple;
    EXPECT_EQ(out.str(), "apple");
}

// Beyond what three bytes count, the size goes with the bytes.
TEST(SmallText, HoldsATextOfSixteenMebibytesAndMore) {
    // 16777215 is the largest size three bytes can count, and 16777216 the first that needs a
    // fourth.
    for (size_t size : {(size_t{1} << 24) - 1, size_t{1} << 24}) {
        std::string text(size, 'q');
        // A last byte unlike the others makes a lost or misplaced end show in the comparison.
        text.back() = 'r';
        const SmallText held(text);
        EXPECT_EQ(held.size(), size);
        EXPECT_TRUE(held == text);
        const SmallText copy = held;
        EXPECT_TRUE(copy == text);
    }
}

} // namespace
