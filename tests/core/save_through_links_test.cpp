// Saving over a file that the user reached through a link: a symbolic link keeps leading to the saved content,
// a hard link is split by the rename, and a link leading nowhere is replaced like a missing file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"

namespace fs = std::filesystem;

namespace {

struct SaveThroughLinks : testing::Test {
    fs::path directory;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kivak-links-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        fs::create_directory(directory / "elsewhere");
    }
    void TearDown() override { fs::remove_all(directory); }

    static std::string contentOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST_F(SaveThroughLinks, ASymbolicLinkStaysAndItsFileChanges) {
    const fs::path target = directory / "elsewhere" / "Kivak.ini";
    const fs::path link = directory / "Kivak.ini";
    put(target, "Left=1\r\n");
    // Relative, as a user makes one; it is read from the link's folder, not the program's current one.
    fs::create_symlink("elsewhere/Kivak.ini", link);

    kivak::writeWholeFile(link.string(), "Left=2\r\n");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "Left=2\r\n");
    // The temporary went beside the file it replaced and is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory / "elsewhere"), fs::directory_iterator{}), 1);
}

TEST_F(SaveThroughLinks, AHardLinkIsSplitAndKeepsTheOldContent) {
    const fs::path other = directory / "elsewhere" / "Foods.kvk";
    const fs::path path = directory / "Foods.kvk";
    put(path, "old");
    fs::create_hard_link(path, other);

    kivak::writeWholeFile(path.string(), "new");

    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(contentOf(other), "old");
}

TEST_F(SaveThroughLinks, ALinkLeadingNowhereIsReplacedByTheFile) {
    const fs::path link = directory / "Kivak.ini";
    fs::create_symlink("elsewhere/missing.ini", link);

    kivak::writeWholeFile(link.string(), "Top=3\r\n");

    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(link), "Top=3\r\n");
    EXPECT_FALSE(fs::exists(directory / "elsewhere" / "missing.ini"));
}

} // namespace
