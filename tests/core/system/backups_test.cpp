// The stores kept in backups/ beside the store: one per day before its first write, the last seven days; the
// replaced ones, the last ten; each with the store's mode; never through a link or into a folder others can write.
#include "core/system/backups.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/store/store_file.h"
#include "core/system/files.h"
#include "core/text/clock.h"
#include "core/text/error.h"
#include "scratch.h"

using namespace kivak;
namespace fs = std::filesystem;

namespace {

struct BackupsTest : testing::Test {
    testing_util::TempFolder scratch{"kivak-backups"};
    std::string store = scratch / "Foods.kvk";
    std::string folder = scratch / "backups";
    DateValue today = encodeDate(2026, 12, 1) + 0.5;

    void atDay(int day, double hour = 12) { today = encodeDate(2026, 12, day) + hour / 24.0; }
    // The store written on the day atDay set.
    FoodStoreFile file() {
        return FoodStoreFile(store, [this] { return today; });
    }
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        for (const KeptStore& copy : keptStores(store))
            names.push_back(copy.name);
        return names;
    }
    mode_t modeOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

TEST_F(BackupsTest, EachDaysFirstWriteKeepsTheStoreAsItWasForTheLastSevenDays) {
    // No store yet: nothing to keep, and no folder made for nothing.
    atDay(1);
    file().write("day 1, first");
    EXPECT_FALSE(fs::exists(folder));
    // The day's first write that replaces a store keeps it; later writes of the same day keep nothing more.
    file().write("day 1, second");
    file().write("day 1, third");
    atDay(2, 0.01);
    file().write("day 2, first");
    file().write("day 2, second");
    EXPECT_EQ(kept(), (std::vector<std::string>{"Foods-2026-12-02.kvk", "Foods-2026-12-01.kvk"}));
    EXPECT_EQ(readKeptStore(store, "Foods-2026-12-01.kvk"), "day 1, first");
    EXPECT_EQ(readKeptStore(store, "Foods-2026-12-02.kvk"), "day 1, third");
    for (int day = 3; day <= 12; ++day) {
        atDay(day);
        file().write("day " + std::to_string(day));
    }
    // The newest seven days, newest first; each the store as the day before left it.
    const std::vector<std::string> expected = {"Foods-2026-12-12.kvk", "Foods-2026-12-11.kvk", "Foods-2026-12-10.kvk",
                                               "Foods-2026-12-09.kvk", "Foods-2026-12-08.kvk", "Foods-2026-12-07.kvk",
                                               "Foods-2026-12-06.kvk"};
    EXPECT_EQ(kept(), expected);
    EXPECT_EQ(readKeptStore(store, "Foods-2026-12-12.kvk"), "day 11");
    EXPECT_EQ(readWholeFile(store), "day 12");
}

TEST_F(BackupsTest, ReplacedStoresAreBoundedApartFromTheDays) {
    atDay(5);
    writeWholeFile(store, "daily");
    file().write("a"); // the day's copy
    for (int i = 0; i < 13; ++i) {
        writeWholeFile(store, "replaced " + std::to_string(i));
        // Several in one second get numbers rather than replace one another.
        const std::string path = keepReplacedCopy(store, encodeDate(2026, 12, 5) + 0.5);
        EXPECT_TRUE(path.starts_with(folder + "/Foods-replaced-20261205-120000")) << path;
    }
    const std::vector<std::string> names = kept();
    ASSERT_EQ(names.size(), 1 + kReplacedCopiesKept);
    EXPECT_EQ(names[0], "Foods-2026-12-05.kvk");
    EXPECT_EQ(names[1], "Foods-replaced-20261205-120000-13.kvk");
    EXPECT_EQ(names.back(), "Foods-replaced-20261205-120000-4.kvk");
    EXPECT_EQ(readKeptStore(store, names[1]), "replaced 12");
    EXPECT_EQ(readKeptStore(store, "Foods-2026-12-05.kvk"), "daily");
    // No store, nothing to keep.
    fs::remove(store);
    EXPECT_EQ(keepReplacedCopy(store, encodeDate(2026, 12, 5)), "");
}

TEST_F(BackupsTest, CopiesHaveTheStoresModeAndTheFolderIsNoMoreOpenThanTheStore) {
    struct Case {
        mode_t store, folder;
    } cases[] = {{0600, 0700}, {0640, 0750}, {0644, 0755}, {0604, 0705}};
    const mode_t mask = ::umask(0);
    ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        fs::remove_all(folder);
        writeWholeFile(store, "store");
        ::chmod(store.c_str(), c.store);
        const std::string copy = keepReplacedCopy(store, encodeDate(2026, 12, 1));
        EXPECT_EQ(modeOf(copy), c.store);
        EXPECT_EQ(modeOf(folder), c.folder);
        atDay(1);
        fs::remove(folder + "/Foods-2026-12-01.kvk");
        EXPECT_EQ(keepDailyCopy(store, encodeDate(2026, 12, 1)), folder + "/Foods-2026-12-01.kvk");
        EXPECT_EQ(modeOf(folder + "/Foods-2026-12-01.kvk"), c.store);
    }
    ::umask(mask);
}

TEST_F(BackupsTest, NoCopyGoesThroughALinkOrIntoAFolderOthersMayWrite) {
    writeWholeFile(store, "private");
    const std::string elsewhere = scratch / "elsewhere";
    fs::create_directory(elsewhere);
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link in the folder's place", [&] { fs::create_directory_symlink(elsewhere, folder); }},
        {"a folder anyone may write", [&] { fs::create_directory(folder), ::chmod(folder.c_str(), 0777); }},
        {"a folder the group may write", [&] { fs::create_directory(folder), ::chmod(folder.c_str(), 0770); }},
        {"a file in the folder's place", [&] { writeWholeFile(folder, "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        c.plant();
        EXPECT_THROW(keepReplacedCopy(store, encodeDate(2026, 12, 1)), Error);
        EXPECT_THROW(keepDailyCopy(store, encodeDate(2026, 12, 1)), Error);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // The store is written all the same, and says why no copy was kept.
        atDay(1);
        FoodStoreFile written = file();
        written.write("written");
        EXPECT_EQ(readWholeFile(store), "written");
        EXPECT_TRUE(written.backupError().has_value());
        writeWholeFile(store, "private");
    }
    fs::remove_all(folder);
}

TEST_F(BackupsTest, OnlyTheKeptCopiesCanBeReadBack) {
    writeWholeFile(store, "store");
    keepReplacedCopy(store, encodeDate(2026, 12, 1));
    fs::create_directory_symlink(scratch.path(), folder + "/Foods-2026-12-02.kvk");
    writeWholeFile(folder + "/notes.txt", "x");
    EXPECT_EQ(kept(), std::vector<std::string>{"Foods-replaced-20261201-000000.kvk"});
    for (const char* name : {"notes.txt", "../Foods.kvk", "Foods-2026-12-02.kvk", "Foods-2026-12-03.kvk", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readKeptStore(store, name), FileReadError);
    }
    EXPECT_EQ(readKeptStore(store, "Foods-replaced-20261201-000000.kvk"), "store");
}

} // namespace
