#include <gtest/gtest.h>

#include "json.h"

TEST(Json, Placeholder) {
    EXPECT_NO_THROW(kivak::command::json::validate("{}"));
}
