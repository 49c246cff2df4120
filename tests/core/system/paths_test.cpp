/*
 * Pins the form of the program's folder path and of the file paths built by appending to a folder.
 */
#include "core/system/paths.h"

#include <gtest/gtest.h>

using namespace kivak;

TEST(ExecutableDirectory, IsTheDirectoryOfTheRunningProgramWithTrailingSlash) {
    const std::string directory = executableDirectory();
    // Stops the test here, since front() and back() on an empty string are undefined.
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.back(), '/');
    EXPECT_EQ(settingsFilePath(directory), directory + "Kivak.ini");
    EXPECT_EQ(foodStorePath("/tmp/elsewhere/"), "/tmp/elsewhere/Foods.kvk");
}
