// The folder lock between real processes and real folders: who finds whom, where the locks are kept, what a
// refusal learns of the holder, and that asking never hangs.
#include "core/system/folder_changed_error.h"
#include "core/system/folder_lock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scratch.h"

using namespace kivak;
namespace fs = std::filesystem;

namespace {

// The account that plays another local user, or the user under test where the tests run as root.
constexpr uid_t kOtherUser = 65534;

struct FolderLockTest : testing::Test {
    testing_util::TempFolder scratch{"kivak-lock"};
    fs::path root = scratch.path();
    // The locks of these tests are kept here, not among those of whoever runs them.
    std::string lockFolder = (root / "locks").string();

    void SetUp() override {
        fs::create_directory(root / "locks");
        fs::permissions(root / "locks", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(root / "fridge");
    }

    std::unique_ptr<FolderLock> lock(const fs::path& folder, LockHolder as = LockHolder::Fridge) const {
        return lockAll({folder.string()}, as);
    }
    std::unique_ptr<FolderLock> lockAll(const std::vector<std::string>& folders, LockHolder as) const {
        return std::make_unique<FolderLock>(folders, as, lockFolder);
    }
};

// Answers show requests until told to stop, as the running fridge's event loop would.
struct AnsweringHolder {
    FolderLock& lock;
    std::atomic<int> requests{0};
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
        while (!stop) {
            pollfd waiting{lock.requestDescriptor(), POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) requests += lock.takeShowRequests();
        }
    }};
    ~AnsweringHolder() {
        stop = true;
        thread.join();
    }
};

// A process of its own that says once whether its part went well (or a line of text), then stays until killed.
class Child {
public:
    explicit Child(const std::function<void()>& body) {
        if (::pipe(pipe_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) return;
        body();
        std::_Exit(0);
    }
    ~Child() {
        kill();
        for (int end : pipe_)
            if (end >= 0) ::close(end);
    }
    void report(bool fine) const { say(fine ? "y" : "n"); }
    void say(const std::string& text) const {
        const std::string line = text + "\n";
        [[maybe_unused]] ssize_t n = ::write(pipe_[1], line.data(), line.size());
    }
    bool reported() const { return heard() == "y"; }
    std::string heard() const {
        std::string line;
        char c = 0;
        while (pid_ > 0 && ::read(pipe_[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Where the holder listens for requests to show.
sockaddr_un socketOf(const FolderLock& holder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    for (const auto& entry : fs::directory_iterator(holder.privateFolder()))
        if (entry.path().extension() == ".socket")
            entry.path().string().copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

TEST_F(FolderLockTest, TheSameFolderByAnyNameIsLocked) {
    auto holder = lock(root / "fridge");
    ASSERT_TRUE(holder->held());
    EXPECT_EQ(holder->privateFolder(), lockFolder);
    fs::create_directory_symlink(root / "fridge", root / "link");

    AnsweringHolder answering{*holder};
    for (const fs::path& name : {root / "fridge", root / "fridge/", root / "link", root / "fridge/../fridge"}) {
        auto second = lock(name);
        EXPECT_FALSE(second->held()) << name;
        EXPECT_TRUE(second->askHolderToShow()) << name;
    }
    fs::rename(root / "fridge", root / "renamed");
    auto afterRename = lock(root / "renamed");
    EXPECT_FALSE(afterRename->held());
    EXPECT_TRUE(afterRename->askHolderToShow());
    // The holder answers before its thread counts the request, so the count may come a moment after the answer.
    for (int waited = 0; answering.requests < 5 && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(answering.requests, 5);

    fs::create_directory(root / "other");
    EXPECT_TRUE(lock(root / "other")->held());
}

TEST_F(FolderLockTest, TheLockDiesWithItsProcess) {
    Child child([&] {
        auto held = lock(root / "fridge");
        child.report(held->held());
        ::pause();
    });
    EXPECT_TRUE(child.reported());
    EXPECT_FALSE(lock(root / "fridge")->held());
    child.kill();
    // The killed holder's lock file is still there, and is taken over.
    EXPECT_FALSE(fs::is_empty(lockFolder));
    EXPECT_TRUE(lock(root / "fridge")->held());
}

// Lock files and sockets go with their holder: the lock folder does not fill with the names of every folder used.
TEST_F(FolderLockTest, NothingIsLeftOnceTheHolderIsDone) {
    for (LockHolder as : {LockHolder::Fridge, LockHolder::Import}) {
        {
            auto holder = lock(root / "fridge", as);
            ASSERT_TRUE(holder->held());
            EXPECT_FALSE(fs::is_empty(lockFolder));
            // Many starts refused meanwhile take nothing away from the holder.
            for (int i = 0; i < 20; ++i)
                EXPECT_FALSE(lock(root / "fridge")->held());
            EXPECT_FALSE(lock(root / "fridge")->held());
        }
        EXPECT_TRUE(fs::is_empty(lockFolder)) << fs::directory_iterator(lockFolder)->path();
    }
}

// A refusal says whether a fridge or an import holds the store; only a fridge is asked to come to the front.
TEST_F(FolderLockTest, ARefusalKnowsWhatHoldsTheLock) {
    for (LockHolder as : {LockHolder::Fridge, LockHolder::Import}) {
        auto holder = lock(root / "fridge", as);
        ASSERT_TRUE(holder->held());
        std::unique_ptr<AnsweringHolder> answering;
        if (as == LockHolder::Fridge) answering = std::make_unique<AnsweringHolder>(*holder);
        for (LockHolder asking : {LockHolder::Fridge, LockHolder::Import}) {
            auto second = lock(root / "fridge", asking);
            EXPECT_FALSE(second->held());
            EXPECT_EQ(second->holder(), as);
            EXPECT_EQ(second->askHolderToShow(), as == LockHolder::Fridge);
        }
    }
    // The record is the holder's alone: another process sees it too.
    Child child([&] {
        auto held = lock(root / "fridge", LockHolder::Import);
        child.report(held->held());
        ::pause();
    });
    ASSERT_TRUE(child.reported());
    EXPECT_EQ(lock(root / "fridge")->holder(), LockHolder::Import);
}

// A holder that never answers, and one whose queue is full: the asking start gives up instead of hanging.
TEST_F(FolderLockTest, AskingAHolderThatDoesNotAnswerReturns) {
    auto holder = lock(root / "fridge");
    ASSERT_TRUE(holder->held());
    auto second = lock(root / "fridge");
    EXPECT_FALSE(second->askHolderToShow());

    std::vector<int> clients;
    const sockaddr_un un = socketOf(*holder);
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&un), sizeof un) != 0) {
            ::close(client);
            break;
        }
        clients.push_back(client);
    }
    EXPECT_LT(clients.size(), 64u) << "the queue never filled";
    EXPECT_FALSE(second->askHolderToShow());
    for (int client : clients)
        ::close(client);
    // The queue's stale requests are taken and answered; the next ask is heard again.
    EXPECT_GT(holder->takeShowRequests(), 0);
    AnsweringHolder answering{*holder};
    EXPECT_TRUE(second->askHolderToShow());
}

// Only the one who can enter every folder could listen there as someone else; even then, no answer but the
// user's own is believed.
TEST_F(FolderLockTest, AnAnswerFromAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "listening as another user in the user's folder needs root";
    Child child([&] {
        // Holds the lock, then listens in its place as another user: a socket's listener is who called listen().
        auto held = lock(root / "fridge");
        const sockaddr_un address = socketOf(*held);
        ::unlink(address.sun_path);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        child.report(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 && ::listen(listener, 4) == 0);
        for (;;) {
            const int peer = ::accept(listener, nullptr, nullptr);
            [[maybe_unused]] ssize_t sent = ::send(peer, "K", 1, MSG_NOSIGNAL);
            ::close(peer);
        }
    });
    ASSERT_TRUE(child.reported());
    auto second = lock(root / "fridge");
    EXPECT_FALSE(second->held());
    EXPECT_FALSE(second->askHolderToShow());
}

// A fridge whose files are links into another folder (a synced one, dotfiles) locks that folder too, so an import
// into it, or a second fridge whose own files lead there, is refused; another user's link leads nowhere of ours.
TEST_F(FolderLockTest, LinksTheSavesFollowLockTheFolderTheyLeadTo) {
    fs::create_directory(root / "synced");
    fs::create_directory(root / "synced/deeper");
    const std::string synced = (root / "synced").string();
    struct Case {
        const char* file;   // in the fridge's folder
        const char* target; // what the link says
        bool othersLink;
        bool lockedTogether;
    } cases[] = {
        {"Foods.kvk", "ABSOLUTE", false, true},
        {"Foods.kvk", "../synced/Foods.kvk", false, true},
        {"Kivak.ini", "../synced/Kivak.ini", false, true},
        {"Foods.kvk", "../synced/deeper/../Foods.kvk", false, true},
        {"Foods.kvk", "../synced/Foods.kvk", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.target + (c.othersLink ? " (another user's)" : ""));
        if (c.othersLink && ::geteuid() != 0) continue;
        const fs::path link = root / "fridge" / c.file;
        fs::create_symlink(std::string(c.target) == "ABSOLUTE" ? synced + "/" + c.file : c.target, link);
        if (c.othersLink) {
            ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
        }

        const std::string fridgeFolder = (root / "fridge").string();
        auto fridge =
            lockAll(foldersWrittenBy({fridgeFolder + "/Kivak.ini", fridgeFolder + "/Foods.kvk"}), LockHolder::Fridge);
        ASSERT_TRUE(fridge->held());
        auto import = lockAll(foldersWrittenBy({synced + "/Foods.kvk", synced + "/Kivak.ini"}), LockHolder::Import);
        EXPECT_EQ(import->held(), !c.lockedTogether);
        if (c.lockedTogether) {
            EXPECT_EQ(import->holder(), LockHolder::Fridge);
        }
        import.reset();
        // The other way round: the import that goes through the link meets a fridge in the synced folder.
        fridge.reset();
        auto syncedFridge = lockAll(foldersWrittenBy({synced + "/Foods.kvk"}), LockHolder::Fridge);
        auto throughLink = lockAll(foldersWrittenBy({fridgeFolder + "/" + c.file}), LockHolder::Import);
        EXPECT_EQ(throughLink->held(), !c.lockedTogether);
        fs::remove(link);
    }
}

// Another user's folder, an open one or a link is never where the locks are kept: another user could hold the
// lock there. The program's own place is made, closed to others, with the folder above it.
TEST_F(FolderLockTest, TheLockFolderIsPrivate) {
    const auto at = [&](const char* name) { return (root / name).string(); };
    fs::create_directory(root / "open");
    fs::permissions(root / "open", fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    fs::create_directory_symlink(root / "locks", root / "link");
    fs::create_directory(root / "home");
    fs::create_directory(root / "others");
    fs::permissions(root / "others", fs::perms::owner_all, fs::perm_options::replace);
    const bool root_user = ::geteuid() == 0;
    if (root_user) {
        ASSERT_EQ(::chown(at("others").c_str(), kOtherUser, kOtherUser), 0);
    }

    struct Case {
        std::string place;
        bool opens;
    } cases[] = {
        {at("locks"), true},
        {at("open"), false},
        {at("link"), false},
        {at("home/.cache/zumelto"), true},
        {"relative/place", false},
        {at("others"), !root_user},
        {at("no-home/.cache/zumelto"), false},
    };
    for (const Case& c : cases) {
        const int fd = openLockFolder(c.place);
        EXPECT_EQ(fd >= 0, c.opens) << c.place;
        if (fd >= 0) ::close(fd);
    }
    struct stat made {};
    ASSERT_EQ(::stat(at("home/.cache/zumelto").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    EXPECT_EQ(made.st_uid, ::getuid());
    EXPECT_FALSE(fs::exists(root / "relative"));
    EXPECT_FALSE(fs::exists(root / "no-home"));

    // Nowhere of the user's own: the lock is not held, and says so.
    fs::permissions(root / "locks", fs::perms::owner_all | fs::perms::group_read, fs::perm_options::replace);
    auto unguarded = lock(root / "fridge");
    EXPECT_FALSE(unguarded->held());
    EXPECT_TRUE(unguarded->privateFolder().empty());
}

// The place follows from who the user is alone: the home's cache folder in the password database, whether it is
// there yet or not, and /tmp only for a user with no home; never the session's runtime folder, which comes with a
// login and goes with the last logout.
TEST(LockPlaces, FollowTheUserAlone) {
    EXPECT_EQ(lockPlaceFor(1000, "/home/ann"), "/home/ann/.cache/zumelto");
    EXPECT_EQ(lockPlaceFor(1000, "/nonexistent"), "/nonexistent/.cache/zumelto");
    for (const char* home : {"", "/", "relative"})
        EXPECT_EQ(lockPlaceFor(0, home), "/tmp/zumelto-0") << home;
}

// A save checks that its folder is still the one locked, by device and inode: a folder deleted and made anew, or
// one put in its place by a rename, is not, and a save into it is refused; the same folder by a new name is.
TEST_F(FolderLockTest, ASaveGoesOnlyIntoTheFolderLocked) {
    const auto held = lock(root / "fridge");
    const std::string file = (root / "fridge" / "Foods.kvk").string();
    EXPECT_NO_THROW(held->checkSaveInto(file));
    fs::rename(root / "fridge", root / "renamed");
    EXPECT_NO_THROW(held->checkSaveInto((root / "renamed" / "Foods.kvk").string()));
    EXPECT_THROW(held->checkSaveInto(file), FolderChangedError); // nothing there now
    fs::create_directory(root / "fridge");
    EXPECT_THROW(held->checkSaveInto(file), FolderChangedError);
    fs::remove(root / "fridge");
    fs::rename(root / "renamed", root / "fridge");
    EXPECT_NO_THROW(held->checkSaveInto(file));
}

// The environment decides nothing: a fridge started from a desktop and an import from cron or ssh (no runtime
// folder, no HOME, another cache folder) keep their locks in one place. Run as an unprivileged user where the
// tests run as root, since the place depends on the user.
TEST(LockPlaces, TheEnvironmentDecidesNothing) {
    testing_util::TempFolder scratch("kivak-lock-env");
    const bool asOther = ::geteuid() == 0;
    const uid_t user = asOther ? kOtherUser : ::getuid();
    for (const char* name : {"run", "home", "cache"}) {
        const std::string folder = scratch / name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        if (asOther) {
            ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
        }
    }
    ::chmod(scratch.path().c_str(), 0755);
    const std::string fallback = "/tmp/zumelto-" + std::to_string(user);
    const bool fallbackWasThere = fs::exists(fallback);

    Child child([&] {
        if (asOther && (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)) {
            child.say("cannot become user " + std::to_string(user));
            return;
        }
        const std::string expected = [&] {
            const std::string place = lockPlaceFor(user, passwordHome(user));
            const int fd = openLockFolder(place);
            if (fd >= 0) ::close(fd);
            return fd >= 0 ? place : std::string();
        }();
        const std::vector<std::vector<std::pair<const char*, std::string>>> environments = {
            {{"XDG_RUNTIME_DIR", scratch / "run"}, {"HOME", scratch / "home"}, {"XDG_CACHE_HOME", scratch / "cache"}},
            {{"XDG_RUNTIME_DIR", ""}, {"HOME", ""}, {"XDG_CACHE_HOME", ""}},
            {{"XDG_RUNTIME_DIR", "/run/user/" + std::to_string(user)}, {"HOME", "/nonexistent"}},
        };
        for (const auto& environment : environments) {
            ::unsetenv("XDG_RUNTIME_DIR"), ::unsetenv("HOME"), ::unsetenv("XDG_CACHE_HOME");
            for (const auto& [name, value] : environment)
                if (!value.empty()) ::setenv(name, value.c_str(), 1);
            FolderLock lock({scratch / "home"}, LockHolder::Import);
            if (lock.place() != lockPlaceFor(user, passwordHome(user)) || lock.privateFolder() != expected) {
                child.say("with " + std::string(environment.front().second) + ": " + lock.privateFolder() +
                          " instead of " + expected);
                return;
            }
        }
        child.say(expected.empty() ? "none" : expected);
    });
    const std::string found = child.heard();
    // A user whose home is not there (nobody's /nonexistent) has no lock folder, in every environment alike.
    if (found == "none")
        EXPECT_FALSE(fs::exists(passwordHome(user))) << "no lock folder for user " << user;
    else
        EXPECT_TRUE(found.starts_with("/")) << found;
    EXPECT_EQ(found.find(scratch.path()), std::string::npos) << found;
    child.kill();
    if (asOther && !fallbackWasThere && found == fallback) fs::remove_all(fallback);
}

} // namespace
