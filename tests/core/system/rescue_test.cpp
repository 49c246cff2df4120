// Moving a damaged file aside and writing rescue copies, on real files in a temporary folder.
#include "core/system/rescue.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system/files.h"
#include "core/text/error.h"
#include "scratch.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;
namespace fs = std::filesystem;

namespace {

// 15 June 2025, 13:04:05.
const DateValue kWhen = encodeDate(2025, 6, 15) + (13 * 3600 + 4 * 60 + 5) / 86400.0;

struct RescueTest : testing::Test {
    testing_util::TempFolder scratch{"kivak-rescue"};
    std::string directory = scratch.path();
    // Where rescue copies go: each case says, and the real ones of whoever runs the tests come back after.
    testing_util::ScopedEnvironment dataHome{"XDG_DATA_HOME", std::nullopt};
    testing_util::ScopedEnvironment home{"HOME", directory + "/home"};
};

} // namespace

TEST(TimeStamp, WritesTheSecondThatHasBegun) {
    struct Case {
        DateValue when;
        const char* stamp;
    } cases[] = {
        {kWhen, "20250615-130405"},
        {encodeDate(2025, 12, 31) + 0.9999999, "20251231-235959"}, // never 24:00:00
        {encodeDate(2000, 1, 2), "20000102-000000"},
        {0.0, "18991230-000000"},
        {encodeDate(987, 3, 4) - 0.5, "09870304-120000"}, // before day 0 the time counts away from zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeStamp(c.when), c.stamp) << c.when;
}

TEST_F(RescueTest, MoveAsideNeverReplacesAnything) {
    const std::string path = directory + "/Foods.kvk";
    const std::string base = path + ".damaged-20250615-130405";
    // A link to nowhere already holds the second name: it is a name taken all the same.
    fs::create_symlink("nowhere", base + "-2");
    for (const std::string& expected : {base, base + "-3", base + "-4"}) {
        writeWholeFile(path, "bytes of " + expected);
        ::chmod(path.c_str(), 0); // unreadable files move as well
        EXPECT_EQ(moveAside(path, "damaged", kWhen), expected);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        ::chmod(expected.c_str(), 0644);
        EXPECT_EQ(readWholeFile(expected), "bytes of " + expected);
    }
    EXPECT_EQ(fs::read_symlink(base + "-2"), "nowhere");
    EXPECT_EQ(errorOf([&] { moveAside(path, "damaged", kWhen); }), "CannotCreate(" + path + ")");
}

TEST_F(RescueTest, RescueCopiesGoToANewPrivateFolderEachTime) {
    dataHome.set(directory + "/data");
    const std::vector<std::pair<std::string, std::string>> files = {{"Foods.kvk", std::string("T\0PF0", 5)},
                                                                    {"Kivak.ini", "Left=1\r\n"}};
    const std::string base = directory + "/data/Zumelto/rescue/20250615-130405";
    for (const std::string& expected : {base, base + "-2", base + "-3"}) {
        EXPECT_EQ(writeRescueCopy(files, kWhen), expected);
        struct stat st {};
        ASSERT_EQ(::stat(expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(readWholeFile(expected + "/" + name), bytes);
    }

    // Without XDG_DATA_HOME, or with a relative one, the copies go below the home folder.
    for (const char* xdg : {"", "relative/data"}) {
        SCOPED_TRACE(xdg);
        dataHome.set(xdg);
        const std::string folder = writeRescueCopy(files, kWhen);
        EXPECT_EQ(folder.substr(0, (directory + "/home/.local/share/Zumelto/rescue/").size()),
                  directory + "/home/.local/share/Zumelto/rescue/");
    }
    dataHome.set(std::nullopt);
    EXPECT_EQ(writeRescueCopy({}, kWhen), directory + "/home/.local/share/Zumelto/rescue/20250615-130405-3");
}

TEST_F(RescueTest, RescueFileNamesArePlainNames) {
    dataHome.set(directory);
    for (const char* name : {"", ".", "..", "../Foods.kvk", "a/b", "/etc/passwd"}) {
        EXPECT_EQ(errorOf([&] {
                      writeRescueCopy({{"Kivak.ini", "x"}, {name, "x"}}, kWhen);
                  }),
                  std::string("CannotCreate(") + name + ")")
            << name;
    }
    EXPECT_FALSE(fs::exists(directory + "/Zumelto")) << "nothing is made for a copy that cannot be whole";
}

TEST_F(RescueTest, AFolderThatCannotBeMadeIsReported) {
    dataHome.set(directory + "/file");
    writeWholeFile(directory + "/file", "not a folder");
    EXPECT_EQ(errorOf([&] {
                  writeRescueCopy({{"Kivak.ini", "x"}}, kWhen);
              }),
              "CannotCreate(" + directory + "/file/Zumelto)");
}
