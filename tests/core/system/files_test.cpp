// Reading and writing whole files against what else can stand at a path: FIFOs, devices, huge sparse files,
// another user's links and the temporaries a killed save leaves.
#include "core/system/files.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch.h"
#include "store_test_util.h"

using namespace kivak;
using testing_util::errorOf;
namespace fs = std::filesystem;

namespace {

// The account that plays the other local user where a case needs a file of someone else's.
constexpr uid_t kOtherUser = 65534;

struct Files : testing::Test {
    kivak::testing_util::TempFolder scratch{"kivak-files"};
    std::string dir = scratch.path();

    std::string at(const std::string& name) const { return dir + "/" + name; }
    std::string cannotOpen(const std::string& name) const { return "CannotOpen(" + at(name) + ")"; }
    std::string cannotCreate(const std::string& name) const { return "CannotCreate(" + at(name) + ")"; }
};

pid_t finishedProcess() {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(Files, ReadsRefuseWhatIsNoRegularFileOrTooBigBeforeReading) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(at("folder"));
    { std::ofstream(at("sparse")); }
    fs::resize_file(at("sparse"), (uint64_t{3} << 30)); // 3 GB on paper, nothing on disk
    { std::ofstream(at("limit")) << std::string(100, 'x'); }
    fs::create_symlink("fifo", at("link-to-fifo"));

    // A FIFO without a writer would block an ordinary open for good.
    for (const char* name : {"fifo", "link-to-fifo", "folder", "sparse", "missing"})
        EXPECT_EQ(errorOf([&] { readWholeFile(at(name)); }), cannotOpen(name)) << name;
    EXPECT_EQ(errorOf([&] { readWholeFile(at("limit"), 99); }), cannotOpen("limit"));
    EXPECT_EQ(readWholeFile(at("limit"), 100), std::string(100, 'x'));

    // The caller's memory is asked for once, with the size, before a byte is read.
    std::string room;
    size_t asked = 0;
    EXPECT_EQ(readWholeFile(at("limit"), 100,
                            [&](size_t size) {
                                asked = size;
                                room.resize(size);
                                return room.data();
                            }),
              100u);
    EXPECT_EQ(asked, 100u);
    EXPECT_EQ(room, std::string(100, 'x'));
}

// Only regular files are written: a FIFO (one with a reader too), a device, a folder or a link of the user's that
// leads nowhere is refused, stays as it is, never gets a byte, and no file is made where the link points.
TEST_F(Files, OnlyRegularFilesAreWritten) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink("/dev/null", at("Kivak.ini"));
    fs::create_symlink("fifo", at("link-to-fifo"));
    fs::create_directory(at("Foods.kvk"));
    fs::create_directory(at("synced"));
    fs::create_symlink("unmounted/Foods.kvk", at("dangling.kvk"));
    fs::create_symlink("synced/Foods.kvk", at("into-synced.kvk"));
    fs::remove(at("synced"));
    for (const char* name : {"fifo", "Kivak.ini", "link-to-fifo", "Foods.kvk", "dangling.kvk", "into-synced.kvk"})
        EXPECT_EQ(errorOf([&] { writeWholeFile(at(name), "the whole list"); }), cannotCreate(name)) << name;
    char received[64] = {};
    EXPECT_LE(::read(reader, received, sizeof received), 0);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
    EXPECT_EQ(fs::read_symlink(at("Kivak.ini")), "/dev/null");
    EXPECT_TRUE(fs::is_directory(at("Foods.kvk")));
    EXPECT_FALSE(fs::exists(at("unmounted")));
    EXPECT_FALSE(fs::exists(at("synced")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);

    // Read, a link to nowhere is no missing file, which would be an empty fridge.
    for (const char* name : {"dangling.kvk", "into-synced.kvk"}) {
        EXPECT_FALSE(entryAt(at("synced")));
        EXPECT_TRUE(entryAt(at(name)));
        try {
            readWholeFile(at(name));
            ADD_FAILURE() << name << " was read";
        } catch (const FileReadError& e) {
            EXPECT_EQ(e.reason, FileReadError::BrokenLink) << name;
        }
    }

    if (::geteuid() != 0) GTEST_SKIP() << "a device node of the test's own needs root";
    // A node of the null device made for the test: run as root, neither written into nor replaced.
    ASSERT_EQ(::mknod(at("node").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    EXPECT_EQ(errorOf([&] { writeWholeFile(at("node"), "settings"); }), cannotCreate("node"));
    EXPECT_TRUE(fs::is_character_file(at("node")));
    // Root is a guest: a file another user made read-only stays as it is, though access() would let root write.
    { std::ofstream(at("theirs.kvk")) << "kept"; }
    ASSERT_EQ(::chown(at("theirs.kvk").c_str(), kOtherUser, kOtherUser), 0);
    fs::permissions(at("theirs.kvk"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    EXPECT_EQ(errorOf([&] { writeWholeFile(at("theirs.kvk"), "root's"); }), cannotCreate("theirs.kvk"));
    EXPECT_EQ(readWholeFile(at("theirs.kvk")), "kept");
}

// Only links of the user's own or root's are followed: another user's link in a shared folder, leading to one of
// the user's files, is neither read through nor written through.
TEST_F(Files, AnotherUsersLinkIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    { std::ofstream(at("thesis.txt")) << "my thesis"; }
    fs::create_symlink(at("thesis.txt"), at("Foods.kvk"));
    ASSERT_EQ(::lchown(at("Foods.kvk").c_str(), kOtherUser, kOtherUser), 0);
    fs::create_symlink(at("thesis.txt"), at("mine.kvk"));

    EXPECT_EQ(errorOf([&] { readWholeFile(at("Foods.kvk")); }), cannotOpen("Foods.kvk"));
    EXPECT_EQ(readWholeFile(at("mine.kvk")), "my thesis");

    // The link is replaced like a plain file of that name; what it pointed to stays as it was.
    writeWholeFile(at("Foods.kvk"), "store");
    EXPECT_FALSE(fs::is_symlink(at("Foods.kvk")));
    EXPECT_EQ(readWholeFile(at("Foods.kvk")), "store");
    EXPECT_EQ(readWholeFile(at("thesis.txt")), "my thesis");

    // The user's own link is written through and stays a link.
    writeWholeFile(at("mine.kvk"), "new thesis");
    EXPECT_TRUE(fs::is_symlink(at("mine.kvk")));
    EXPECT_EQ(readWholeFile(at("thesis.txt")), "new thesis");
}

// Another user in a shared folder who takes every name a counting save would try (this process's id with 0 to
// 199) takes none that a save uses: its temporary's name is random.
TEST_F(Files, PlantedTemporaryNamesDoNotBlockASave) {
    const std::string pid = std::to_string(::getpid());
    for (int n = 0; n < 200; ++n)
        for (const char* file : {"Foods.kvk", "Kivak.ini"})
            std::ofstream(at(std::string(file) + "." + pid + "-" + std::to_string(n) + ".tmp")) << "planted";
    writeWholeFile(at("Foods.kvk"), "saved");
    writeWholeFile(at("Kivak.ini"), "Left=1\r\n");
    EXPECT_EQ(readWholeFile(at("Foods.kvk")), "saved");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 402);
}

TEST_F(Files, LeftoverTemporariesOfAKilledSaveAreRemovedAndNothingElse) {
    const std::string dead = std::to_string(finishedProcess());
    const std::string alive = std::to_string(::getpid());
    fs::create_directory(at("data"));
    fs::create_symlink("data/Foods.kvk", at("Foods.kvk"));
    const std::vector<std::string> leftovers = {"Kivak.ini." + dead + "-0.tmp", "data/Foods.kvk." + dead + "-3.tmp",
                                                "Kivak.ini." + dead + "-0123456789abcdef.tmp"};
    std::vector<std::string> kept = {"Kivak.ini." + alive + "-0.tmp", // a save in progress
                                     "Kivak.ini.bak",
                                     "Kivak.ini." + dead + ".tmp",
                                     "Kivak.ini." + dead + "-0.tmp~",
                                     "Kivak.ini." + dead + "-0123456789ABCDEF.tmp",
                                     "Kivak.ini." + dead + "-0123456789abcdef0.tmp",
                                     "Other.ini." + dead + "-0.tmp",
                                     "Foods.kvk." + dead + "-0.tmp"};
    for (const std::string& name : leftovers)
        std::ofstream(at(name)) << "half a save";
    for (const std::string& name : kept)
        std::ofstream(at(name)) << "not ours to remove";
    fs::create_directory(at("data/Foods.kvk." + dead + "-1.tmp"));
    fs::create_symlink(at("Kivak.ini.bak"), at("data/Foods.kvk." + dead + "-2.tmp"));
    kept.insert(kept.end(), {"data/Foods.kvk." + dead + "-1.tmp", "data/Foods.kvk." + dead + "-2.tmp"});
    if (::geteuid() == 0) {
        std::ofstream(at("Kivak.ini." + dead + "-7.tmp")) << "another user's";
        ASSERT_EQ(::chown(at("Kivak.ini." + dead + "-7.tmp").c_str(), kOtherUser, kOtherUser), 0);
        kept.push_back("Kivak.ini." + dead + "-7.tmp");
    }

    std::vector<std::string> removed = removeSaveLeftovers({at("Kivak.ini"), at("Foods.kvk")});
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const std::string& name : leftovers)
        expected.push_back(at(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(at(name)))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(at(name)))) << name;
}

} // namespace
