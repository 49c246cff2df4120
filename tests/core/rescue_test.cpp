// Moving a damaged file aside and writing rescue copies, on real files in a temporary folder.
#include "core/rescue.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "core/files.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;
namespace fs = std::filesystem;

namespace {

// 15 June 2025, 13:04:05.
const DateValue kWhen = encodeDate(2025, 6, 15) + (13 * 3600 + 4 * 60 + 5) / 86400.0;

// Gives each test a new folder of its own and puts XDG_DATA_HOME and HOME back afterwards, since
// both belong to the whole process and later tests would otherwise see this test's values.
struct RescueTest : testing::Test {
    std::string directory;
    std::string savedXdg, savedHome;
    // Tells an unset variable from one set to nothing; TearDown removes the first and restores the
    // second.
    bool hadXdg = false;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and pattern
        // holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "kivak-rescue-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        if (const char* xdg = std::getenv("XDG_DATA_HOME")) hadXdg = true, savedXdg = xdg;
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    }
    void TearDown() override {
        if (hadXdg)
            ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", savedHome.c_str(), 1);
        // A folder without owner write and search rights could not be emptied, so they are added
        // before the removal.
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(directory);
    }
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
    // Each round puts a new file at path while the earlier results stay, so the suffix climbs: the
    // plain name, then 3 because the link holds 2, then 4.
    for (const std::string& expected : {base, base + "-3", base + "-4"}) {
        writeWholeFile(path, "bytes of " + expected);
        ::chmod(path.c_str(), 0); // unreadable files move as well
        EXPECT_EQ(moveAside(path, "damaged", kWhen), expected);
        // symlink_status looks at the name itself, so a leftover link would count as well.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        ::chmod(expected.c_str(), 0644);
        EXPECT_EQ(readWholeFile(expected), "bytes of " + expected);
    }
    EXPECT_EQ(fs::read_symlink(base + "-2"), "nowhere");
    // The last round moved the file away, so there is nothing left to move; the message names the
    // source, not the new name.
    EXPECT_EQ(errorOf([&] { moveAside(path, "damaged", kWhen); }), "ファイル " + path + " を作成できません");
}

TEST_F(RescueTest, RescueCopiesGoToANewPrivateFolderEachTime) {
    ::setenv("XDG_DATA_HOME", (directory + "/data").c_str(), 1);
    // The explicit length keeps the NUL inside the bytes, which a plain literal would end at.
    const std::vector<std::pair<std::string, std::string>> files = {{"Foods.kvk", std::string("T\0PF0", 5)},
                                                                    {"Kivak.ini", "Left=1\r\n"}};
    const std::string base = directory + "/data/Zumelto/rescue/20250615-130405";
    for (const std::string& expected : {base, base + "-2", base + "-3"}) {
        EXPECT_EQ(writeRescueCopy(files, kWhen), expected);
        struct stat st {};
        ASSERT_EQ(::stat(expected.c_str(), &st), 0);
        // st_mode also carries the file type; the mask leaves the permission bits, here the
        // owner's alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(readWholeFile(expected + "/" + name), bytes);
    }

    // Without XDG_DATA_HOME, or with a relative one, the copies go below the home folder.
    for (const char* xdg : {"", "relative/data"}) {
        SCOPED_TRACE(xdg);
        ::setenv("XDG_DATA_HOME", xdg, 1);
        ::setenv("HOME", (directory + "/home").c_str(), 1);
        const std::string folder = writeRescueCopy(files, kWhen);
        // Only the start is compared, because the second pass finds the first one's folder and
        // gets a suffix.
        EXPECT_EQ(folder.substr(0, (directory + "/home/.local/share/Zumelto/rescue/").size()),
                  directory + "/home/.local/share/Zumelto/rescue/");
    }
    ::unsetenv("XDG_DATA_HOME");
    // The two passes above took the plain name and 2, so this is 3; an empty list of files still
    // yields a folder name.
    EXPECT_EQ(writeRescueCopy({}, kWhen), directory + "/home/.local/share/Zumelto/rescue/20250615-130405-3");
}

TEST_F(RescueTest, RescueFileNamesArePlainNames) {
    ::setenv("XDG_DATA_HOME", directory.c_str(), 1);
    // The bad name comes second, after a good one, so all names must be checked before the first
    // folder is made.
    for (const char* name : {"", ".", "..", "../Foods.kvk", "a/b", "/etc/passwd"}) {
        EXPECT_EQ(errorOf([&] {
                      writeRescueCopy({{"Kivak.ini", "x"}, {name, "x"}}, kWhen);
                  }),
                  std::string("ファイル ") + name + " を作成できません")
            << name;
    }
    EXPECT_FALSE(fs::exists(directory + "/Zumelto")) << "nothing is made for a copy that cannot be whole";
}

TEST_F(RescueTest, AFolderThatCannotBeMadeIsReported) {
    ::setenv("XDG_DATA_HOME", (directory + "/file").c_str(), 1);
    // A plain file stands where the data folder should be, so the first folder below it cannot be
    // made, and that is the one the message names.
    writeWholeFile(directory + "/file", "not a folder");
    EXPECT_EQ(errorOf([&] {
                  writeRescueCopy({{"Kivak.ini", "x"}}, kWhen);
              }),
              "ファイル " + directory + "/file/Zumelto を作成できません");
}
