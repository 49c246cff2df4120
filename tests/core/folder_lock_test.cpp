// The folder lock between real processes and real folders: who finds whom, and that asking never hangs.
#include "core/folder_lock.h"

#include <atomic>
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

struct FolderLockTest : testing::Test {
    testing_util::TempFolder scratch{"kivak-lock"};
    fs::path root = scratch.path();
    testing_util::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (root / "run").string()};
    // Where a lock goes when the runtime folder is refused: not into the real home of whoever runs the tests.
    testing_util::ScopedEnvironment home{"HOME", (root / "home").string()};
    testing_util::ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};

    void SetUp() override {
        fs::create_directory(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(root / "fridge");
        fs::create_directory(root / "home");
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

// A process of its own that says once whether its part went well, then stays until killed.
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
    void report(bool fine) const { [[maybe_unused]] ssize_t n = ::write(pipe_[1], fine ? "y" : "n", 1); }
    bool reported() const {
        char fine = 0;
        return pid_ > 0 && ::read(pipe_[0], &fine, 1) == 1 && fine == 'y';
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
    FolderLock holder((root / "fridge").string());
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(holder.privateFolder(), (root / "run").string());
    fs::create_directory_symlink(root / "fridge", root / "link");

    AnsweringHolder answering{holder};
    for (const fs::path& name : {root / "fridge", root / "fridge/", root / "link", root / "fridge/../fridge"}) {
        FolderLock second(name.string());
        EXPECT_FALSE(second.held()) << name;
        EXPECT_TRUE(second.askHolderToShow()) << name;
    }
    fs::rename(root / "fridge", root / "renamed");
    FolderLock afterRename((root / "renamed").string());
    EXPECT_FALSE(afterRename.held());
    EXPECT_TRUE(afterRename.askHolderToShow());
    EXPECT_EQ(answering.requests, 5);

    fs::create_directory(root / "other");
    EXPECT_TRUE(FolderLock((root / "other").string()).held());
}

TEST_F(FolderLockTest, TheLockDiesWithItsProcess) {
    Child child([&] {
        FolderLock lock((root / "fridge").string());
        child.report(lock.held());
        ::pause();
    });
    EXPECT_TRUE(child.reported());
    EXPECT_FALSE(FolderLock((root / "fridge").string()).held());
    child.kill();
    FolderLock after((root / "fridge").string());
    EXPECT_TRUE(after.held());
}

// A holder that never answers, and one whose queue is full: the asking start gives up instead of hanging.
TEST_F(FolderLockTest, AskingAHolderThatDoesNotAnswerReturns) {
    FolderLock holder((root / "fridge").string());
    ASSERT_TRUE(holder.held());
    FolderLock second((root / "fridge").string());
    EXPECT_FALSE(second.askHolderToShow());

    std::vector<int> clients;
    const sockaddr_un un = socketOf(holder);
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&un), sizeof un) != 0) {
            ::close(client);
            break;
        }
        clients.push_back(client);
    }
    EXPECT_LT(clients.size(), 64u) << "the queue never filled";
    EXPECT_FALSE(second.askHolderToShow());
    for (int client : clients)
        ::close(client);
    // The queue's stale requests are taken and answered; the next ask is heard again.
    EXPECT_GT(holder.takeShowRequests(), 0);
    AnsweringHolder answering{holder};
    EXPECT_TRUE(second.askHolderToShow());
}

// Only the one who can enter every folder could listen there as someone else; even then, no answer but the
// user's own is believed.
TEST_F(FolderLockTest, AnAnswerFromAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "listening as another user in the user's folder needs root";
    Child child([&] {
        // Holds the lock, then listens in its place as another user: a socket's listener is who called listen().
        FolderLock lock((root / "fridge").string());
        const sockaddr_un address = socketOf(lock);
        ::unlink(address.sun_path);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        child.report(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::setresuid(65534, 65534, 65534) == 0 && ::listen(listener, 4) == 0);
        for (;;) {
            const int peer = ::accept(listener, nullptr, nullptr);
            [[maybe_unused]] ssize_t sent = ::send(peer, "K", 1, MSG_NOSIGNAL);
            ::close(peer);
        }
    });
    ASSERT_TRUE(child.reported());
    FolderLock second((root / "fridge").string());
    EXPECT_FALSE(second.held());
    EXPECT_FALSE(second.askHolderToShow());
}

// Another user's folder or an open one is never where the lock is kept: another user could hold the lock there.
TEST_F(FolderLockTest, ARuntimeFolderOthersCanEnterIsNotUsed) {
    fs::permissions(root / "run", fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    FolderLock lock((root / "fridge").string());
    EXPECT_NE(lock.privateFolder(), (root / "run").string());
    if (lock.held()) {
        struct stat st {};
        ASSERT_EQ(::stat(lock.privateFolder().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
}

} // namespace
