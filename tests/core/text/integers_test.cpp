/*
 * Checks strToInt with two tables, one pairing decimal and hexadecimal texts with their 32-bit
 * values, the other listing texts that must fail with an error quoting them.
 */
#include "core/text/integers.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;

TEST(StrToInt, AcceptedForms) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"10", 10},
        {"-20", -20},
        {"+7", 7},
        {"   42", 42},
        {"007", 7},
        {"5000", 5000},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X7FFFFFFF", INT32_MAX},
        {"$FFFFFFFF", -1}, // hexadecimal is a bit pattern
        {"-$10", -16},
        {" -0x10", -16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectedFormsNameTheText) {
    // Blanks may lead but not trail, and a sign stands before the prefix: "-$10" reads, "0x-1"
    // does not. "$100000000" needs 33 bits.
    for (const char* text : {"", " ", "-", "+", "$", "0x", "12 ", "1 2", "1.5", "abc", "10px", "\t5", "2147483648",
                             "-2147483649", "$100000000", "--1", "0x-1", "１２"}) {
        // The text goes in as code page 932 bytes; the error is compared as UTF-8.
        const std::string shown = text::fromCp932(text::toCp932(text));
        EXPECT_EQ(errorOf([&] { strToInt(text::toCp932(text)); }), "NotAnInteger(" + shown + ")") << text;
    }
}
