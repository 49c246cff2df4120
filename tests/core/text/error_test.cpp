// What the core's failure says of itself: no front end's words, only what the core decided.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/text/error.h"

namespace kivak {
namespace {

TEST(Error, EveryCodeHasANameOfItsOwn) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < kErrorCodeCount; ++i) {
        const std::string_view name = errorCodeName(static_cast<ErrorCode>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

TEST(Error, ItsTextNamesTheCodeTheArgumentsAndTheCauseAndTheCauseIsKept) {
    struct Case {
        Error error;
        const char* text;
    } cases[] = {
        {Error(ErrorCode::StreamRead), "StreamRead"},
        {Error(ErrorCode::NotADate, {""}), "NotADate()"},
        {Error(ErrorCode::CannotOpen, {"/f/Foods.kvk"}), "CannotOpen(/f/Foods.kvk)"},
        {Error(ErrorCode::StoreChanged, {"food 1", "%s"}), "StoreChanged(food 1, %s)"},
        {Error(ErrorCode::WhileReading, {"A.B"}, Error(ErrorCode::NoFileThere, {}, Error(ErrorCode::InvalidIcon))),
         "WhileReading(A.B): NoFileThere: InvalidIcon"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.error.what()), c.text);
    // A copy, as a throw makes, still carries the cause a front end words.
    const Error copy = cases[4].error;
    ASSERT_NE(copy.cause(), nullptr);
    EXPECT_EQ(copy.cause()->code(), ErrorCode::NoFileThere);
    ASSERT_NE(copy.cause()->cause(), nullptr);
    EXPECT_EQ(copy.cause()->cause()->code(), ErrorCode::InvalidIcon);
}

} // namespace
} // namespace kivak
