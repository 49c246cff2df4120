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
    std::string cannotOpen(const std::string& name) const { return said("ファイル %s は開けません", name); }
    std::string cannotCreate(const std::string& name) const { return said("ファイル %s を作成できません", name); }
    std::string said(const char* text, const std::string& name) const {
        return kivak::text::fromCp932(message(text, at(name)));
    }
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

TEST_F(Files, DevicesAndFifosAreWrittenIntoNeverReplaced) {
    fs::create_symlink("/dev/null", at("Kivak.ini"));
    writeWholeFile(at("Kivak.ini"), "Left=1\r\n");
    EXPECT_TRUE(fs::is_symlink(at("Kivak.ini")));
    EXPECT_EQ(fs::read_symlink(at("Kivak.ini")), "/dev/null");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A FIFO with a reader gets the bytes; one without gives the error at once instead of waiting.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    EXPECT_EQ(errorOf([&] { writeWholeFile(at("fifo"), "x"); }), cannotCreate("fifo"));
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    writeWholeFile(at("fifo"), "through the pipe");
    char received[64] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 16);
    ::close(reader);
    EXPECT_STREQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(at("fifo")));

    fs::create_directory(at("Foods.kvk"));
    EXPECT_EQ(errorOf([&] { writeWholeFile(at("Foods.kvk"), "x"); }), cannotCreate("Foods.kvk"));

    if (::geteuid() != 0) GTEST_SKIP() << "a device node of the test's own needs root";
    // A node of the null device made for the test: run as root, a save must not rename a file over it.
    ASSERT_EQ(::mknod(at("node").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    writeWholeFile(at("node"), "settings");
    EXPECT_TRUE(fs::is_character_file(at("node")));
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

TEST_F(Files, LeftoverTemporariesOfAKilledSaveAreRemovedAndNothingElse) {
    const std::string dead = std::to_string(finishedProcess());
    const std::string alive = std::to_string(::getpid());
    fs::create_directory(at("data"));
    fs::create_symlink("data/Foods.kvk", at("Foods.kvk"));
    const std::vector<std::string> leftovers = {"Kivak.ini." + dead + "-0.tmp", "data/Foods.kvk." + dead + "-3.tmp"};
    std::vector<std::string> kept = {"Kivak.ini." + alive + "-0.tmp", // a save in progress
                                     "Kivak.ini.bak",
                                     "Kivak.ini." + dead + ".tmp",
                                     "Kivak.ini." + dead + "-0.tmp~",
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
    EXPECT_EQ(removed, (std::vector<std::string>{at(leftovers[0]), at(leftovers[1])}));
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(at(name)))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(at(name)))) << name;
}

} // namespace
