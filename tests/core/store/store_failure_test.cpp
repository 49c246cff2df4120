// The food store on disk: loading and saving through the real file, and every way saving can fail without
// losing what was on disk, down to a process killed in the middle of a save.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/formats/food_store.h"
#include "core/store/store_file.h"
#include "core/system/backups.h"
#include "core/system/files.h"
#include "core/system/paths.h"
#include "core/system/rescue.h"
#include "core/text/text.h"
#include "scratch.h"
#include "store_test_util.h"

using namespace kivak;
using namespace kivak::testing_util;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

FridgeContents storeOf(int foods, int icons, const std::string& memo = "") {
    FridgeContents s = FridgeContents::fromLayout();
    for (int i = 0; i < icons; ++i) {
        auto colour = 0xFF000000u | static_cast<uint32_t>(i * 7919);
        s.icons32.images.push_back({32, 32, std::vector<uint32_t>(32 * 32, colour)});
        s.icons16.images.push_back({16, 16, std::vector<uint32_t>(16 * 16, colour)});
        s.palette.push_back({"icon" + std::to_string(i), i, -1, {}});
    }
    for (int i = 0; i < foods; ++i)
        s.foods.push_back({"food" + std::to_string(100000 + i), "2025/06/01", "-----", memo, -1, -1, 3, {}});
    return s;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StoreFile : testing::Test {
    testing_util::TempFolder scratch{"kivak-store"};
    std::string directory = scratch.path();
    std::string path;

    void SetUp() override {
        // Open to every user, so that a child running unprivileged meets only the permissions under test.
        ::chmod(directory.c_str(), 0777);
        path = foodStorePath(directory + "/");
        text::setCollationLocale("ja_JP");
    }
    void TearDown() override { text::setCollationLocale(""); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the action in a child process and returns the message of the error it threw ("(no error)"
    // otherwise). Unprivileged, the child gives up root first so that file permissions hold for it.
    static std::string errorInChild(const std::function<void()>& action, bool unprivileged = false,
                                    rlim_t fileSizeLimit = RLIM_INFINITY) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "(no pipe)";
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            std::string result;
            rlimit limit{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                result = "(no limit)";
            else if (unprivileged && ::geteuid() == 0 &&
                     (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                result = "(still root)";
            else
                result = errorOf(action);
            (void)!::write(pipeEnds[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string result;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, size_t(n));
        ::close(pipeEnds[0]);
        ::waitpid(child, nullptr, 0);
        return result;
    }
};

TEST_F(StoreFile, SavesAndLoadsThroughTheFileBesideTheExecutable) {
    FridgeContents loaded = FridgeContents::fromLayout();
    FoodStoreFile(path).load(loaded); // no store yet: nothing happens
    EXPECT_EQ(loaded, FridgeContents::fromLayout());
    fs::create_directory(path); // a directory of that name is no store either
    FoodStoreFile(path).load(loaded);
    EXPECT_EQ(loaded, FridgeContents::fromLayout());
    fs::remove(path);
    // A FIFO or a link to nowhere of that name is no empty fridge but a store that could not be read: never opened
    // for writing, and moved aside by its name before the next save.
    ASSERT_EQ(::mkfifo((directory + "/pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", directory + "/fifo.kvk");
    fs::create_symlink("unmounted/Foods.kvk", directory + "/dangling.kvk");
    for (const std::string& unreadable : {directory + "/fifo.kvk", directory + "/dangling.kvk"}) {
        FoodStoreFile store(unreadable);
        EXPECT_THROW(store.load(loaded), FileReadError) << unreadable;
        EXPECT_EQ(loaded, FridgeContents::fromLayout());
        EXPECT_TRUE(store.unread()) << unreadable;
        std::string setAside;
        store.save(storeOf(1, 0), [&](const std::string& name) { setAside = name; });
        EXPECT_TRUE(fs::is_regular_file(unreadable)) << unreadable;
        EXPECT_TRUE(setAside.starts_with(unreadable + ".damaged-")) << setAside;
        EXPECT_TRUE(fs::exists(fs::symlink_status(setAside))) << setAside;
        fs::remove(unreadable);
        fs::remove_all(setAside);
    }
    EXPECT_TRUE(fs::is_fifo(directory + "/pipe"));
    fs::remove(directory + "/pipe");
    EXPECT_FALSE(fs::exists(directory + "/unmounted"));

    FridgeContents saved = storeOf(3, 2);
    saved.foods[0].name = "zucchini";
    FoodStoreFile(path).save(saved);
    EXPECT_EQ(slurp(path), writeFoodStore(saved));
    EXPECT_EQ(entries(), std::vector<std::string>{"Foods.kvk"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ::chmod(path.c_str(), 0640);
    FoodStoreFile(path).save(saved); // replacing keeps the file's permissions
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    FoodStoreFile(path).load(loaded);
    EXPECT_EQ(loaded.foods.back().name, "zucchini"); // sorted by name
    EXPECT_EQ(loaded.icons32, saved.icons32);
    EXPECT_EQ(loaded.palette, saved.palette);
    EXPECT_EQ(loaded.layout.palette, saved.layout.palette);
}

// A store or settings file that could not be read is set aside, and the file the save makes in its place is as
// private as the one it replaces and in its group, when it was the user's own; a file another user planted gives
// its mode to nothing.
TEST_F(StoreFile, TheFileMadeInPlaceOfOneSetAsideKeepsItsModeAndGroupWhenItWasTheUsers) {
    const mode_t mask = ::umask(022);
    // A group of the user's other than the one a new file gets: any group for root.
    gid_t group = ::getegid();
    std::vector<gid_t> groups(64);
    groups.resize(size_t(std::max(::getgroups(64, groups.data()), 0)));
    if (::geteuid() == 0) groups = {group == 100 ? 101u : 100u};
    for (gid_t other : groups)
        if (other != ::getegid()) group = other;
    const std::string settings = settingsFilePath(directory + "/");
    // The settings are set aside and written as the fridge does it: the same two steps as the store's save.
    auto saveSettings = [&] {
        const std::string aside = moveAside(settings, "damaged", now());
        writeWholeFile(settings, "[Kivak]\r\nLeft=1\r\n", aside);
    };
    auto saveStore = [&] {
        FoodStoreFile store(path);
        FridgeContents loaded = FridgeContents::fromLayout();
        EXPECT_THROW(store.load(loaded), Error);
        ASSERT_TRUE(store.unread());
        store.save(storeOf(1, 0));
    };
    struct Case {
        const char* what;
        bool planted; // by another user: root's test only
        mode_t mode;
        mode_t expected;
    };
    const Case cases[] = {
        {"a private file", false, 0600, 0600},
        {"a file for the group", false, 0640, 0640},
        {"a file the user may not read", false, 0000, 0600},
        {"a file with special bits", false, 04600, 0600},
        {"another user's file open to all", true, 0666, 0644},
    };
    for (const auto& [file, save] : {std::pair{path, std::function<void()>(saveStore)}, {settings, saveSettings}})
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.what);
            if (c.planted && ::geteuid() != 0) continue;
            {
                std::ofstream(file, std::ios::binary) << "\x01"
                                                         "damaged";
            }
            ASSERT_EQ(::chown(file.c_str(), c.planted ? kNobody : ::geteuid(), c.planted ? kNobody : group), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            save();
            struct stat st {};
            ASSERT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.expected);
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_gid, c.planted ? ::getegid() : group);
            for (const auto& entry : fs::directory_iterator(directory))
                if (entry.path().filename().string().find(".damaged-") != std::string::npos) fs::remove(entry);
            fs::remove(file);
        }
    ::umask(mask);
}

TEST_F(StoreFile, AStoreThatCannotBeOpenedReportsItsPath) {
    FoodStoreFile(path).save(storeOf(1, 0));
    ::chmod(path.c_str(), 0);
    std::string error = errorInChild(
        [&] {
            FridgeContents s = FridgeContents::fromLayout();
            FoodStoreFile(path).load(s);
        },
        true);
    if (error == "(still root)") GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(error, "CannotOpen(" + path + ")");
}

TEST_F(StoreFile, FailedSavesLeaveTheOldFileWholeAndNoTemporary) {
    FridgeContents old = storeOf(5, 1);
    FoodStoreFile(path).save(old);
    const std::string oldBytes = slurp(path);
    const FridgeContents larger = storeOf(2000, 4);
    FridgeContents unwritable = storeOf(1, 1);
    unwritable.icons16.images[0].width = 17; // an icon that does not fit its list

    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<std::string()> save;
        std::string message;
    } cases[] = {
        {"a read-only directory", [&] { ::chmod(path.c_str(), 0666), ::chmod(directory.c_str(), 0555); },
         [&] { return errorInChild([&] { FoodStoreFile(path).save(larger); }, true); }, "CannotCreate(" + path + ")"},
        {"a read-only store", [&] { ::chmod(path.c_str(), 0444); },
         [&] { return errorInChild([&] { FoodStoreFile(path).save(larger); }, true); }, "CannotCreate(" + path + ")"},
        {"a file-size limit: the disk is full part-way", [] {},
         [&] { return errorInChild([&] { FoodStoreFile(path).save(larger); }, false, 10000); }, "StreamWrite"},
        {"an image list that cannot be written", [] {},
         [&] { return errorOf([&] { FoodStoreFile(path).save(unwritable); }); }, "ImageListWrite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        std::string error = c.save();
        ::chmod(directory.c_str(), 0777);
        ::chmod(path.c_str(), 0644);
        if (error == "(still root)") continue;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(slurp(path), oldBytes);
        // The day's copy of the store as it was may stand in backups/, and nothing else.
        std::vector<std::string> left = entries();
        std::erase(left, std::string(kBackupFolderName));
        EXPECT_EQ(left, std::vector<std::string>{"Foods.kvk"});
        if (fs::exists(directory + "/backups")) {
            for (const auto& kept : fs::directory_iterator(directory + "/backups"))
                EXPECT_EQ(slurp(kept.path().string()), oldBytes) << kept.path();
        }
    }
    // The next attempt, with the trouble gone, succeeds.
    FoodStoreFile(path).save(larger);
    EXPECT_EQ(slurp(path), writeFoodStore(larger));
}

// The user keeps the store elsewhere and links to it from beside the program: saving writes through the link
// to the file it finally points to and leaves the link a link.
TEST_F(StoreFile, SavingThroughSymbolicLinksKeepsThem) {
    const std::string data = directory + "/data";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link path -> what it points to
        std::string target;
    } cases[] = {
        {"an absolute link", {{path, data + "/real.kvk"}}, data + "/real.kvk"},
        {"a relative link", {{path, "data/real.kvk"}}, data + "/real.kvk"},
        {"a chain of links", {{path, "data/middle"}, {data + "/middle", "../data/./real.kvk"}}, data + "/real.kvk"},
    };
    const FridgeContents saved = storeOf(3, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory(data);
        writeWholeFile(data + "/real.kvk", "old");
        ::chmod(data.c_str(), 0777);
        ::chmod((data + "/real.kvk").c_str(), 0666);
        for (const auto& [link, pointee] : c.links)
            fs::create_symlink(pointee, link);
        // The program's folder is read-only; the target's is not.
        ::chmod(directory.c_str(), 0555);
        const std::string error = errorInChild([&] { FoodStoreFile(path).save(saved); }, true);
        ::chmod(directory.c_str(), 0777);
        if (error != "(still root)") {
            EXPECT_EQ(error, "(no error)");
            EXPECT_TRUE(fs::is_symlink(path));
            EXPECT_TRUE(slurp(c.target) == writeFoodStore(saved));
            for (const auto& [link, pointee] : c.links)
                EXPECT_EQ(fs::read_symlink(link).string(), pointee);
            size_t files = 0;
            // The day's copy of the old store goes into backups/ beside the file the link leads to.
            for (const auto& entry : fs::directory_iterator(data))
                files += entry.is_symlink() || entry.path().filename() == kBackupFolderName ? 0 : 1;
            EXPECT_EQ(files, 1u) << "no temporary is left";
            EXPECT_EQ(entries(), (std::vector<std::string>{"Foods.kvk", "data"}));
            FridgeContents loaded = FridgeContents::fromLayout();
            FoodStoreFile(path).load(loaded);
            EXPECT_EQ(loaded.foods, saved.foods);
            EXPECT_EQ(loaded.layout.foods, saved.layout.foods);
        }
        fs::remove(path);
        fs::remove_all(data);
    }
    // A link that leads round in a circle names no file, and one that leads nowhere (a synced folder not there
    // yet) is no empty fridge: nothing is written, no file is made where it points, and the link stays.
    for (const char* target : {"Foods.kvk", "data/not-there-yet.kvk"}) {
        fs::create_symlink(target, path);
        EXPECT_EQ(errorOf([&] { FoodStoreFile(path).save(saved); }), "CannotCreate(" + path + ")");
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(entries(), std::vector<std::string>{"Foods.kvk"});
        fs::remove(path);
    }
}

TEST_F(StoreFile, AProcessKilledWhileSavingLeavesTheOldOrTheNewStore) {
    // Stores of some hundred kilobytes, so that most kills land inside a write.
    const FridgeContents first = storeOf(3000, 20, "first");
    const FridgeContents second = storeOf(3000, 20, "second!");
    const std::string firstBytes = writeFoodStore(first), secondBytes = writeFoodStore(second);
    FoodStoreFile(path).save(first);

    std::mt19937 random(20250615);
    int replaced = 0;
    for (int round = 0; round < 200; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned n = 0;; ++n) {
                try {
                    FoodStoreFile(path).save(n % 2 ? first : second);
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself in round " << round;

        std::string onDisk = readWholeFile(path);
        ASSERT_TRUE(onDisk == firstBytes || onDisk == secondBytes) << "round " << round;
        replaced += onDisk == secondBytes;
        FridgeContents loaded = FridgeContents::fromLayout();
        ASSERT_NO_THROW(readFoodStore(onDisk, loaded)) << "round " << round;
    }
    EXPECT_GT(replaced, 0); // the kills did not all come before the first save ended
}

} // namespace
