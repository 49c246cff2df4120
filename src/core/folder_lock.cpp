#include "core/folder_lock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace kivak {

namespace {

constexpr char kShowAnswer = 'K';

// A folder is private when it is the user's own, no link, and nobody else may enter it: then no other user can
// put a file there, take one away or connect to a socket in it. Returns its descriptor, or -1.
int openPrivateFolder(const std::string& path, bool create) {
    if (path.empty() || path.front() != '/') return -1;
    if (create) {
        // The folder above (~/.cache) may not be there yet either.
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Every start of the user's must settle on the same folder, so the places are tried in a fixed order: the
// session's runtime folder, the usual one where the session did not say, then folders the program makes itself.
// A folder in /tmp comes last, since another user could make one of that name first.
int findPrivateFolder(std::string& path) {
    const std::string uid = std::to_string(::getuid());
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache.front() != '/')
        cache = environment("HOME").empty() ? "" : environment("HOME") + "/.cache";
    const std::pair<std::string, bool> places[] = {
        {environment("XDG_RUNTIME_DIR"), false},
        {"/run/user/" + uid, false},
        {cache.empty() ? "" : cache + "/zumelto", true},
        {"/tmp/zumelto-" + uid, true},
    };
    for (const auto& [place, create] : places) {
        const int fd = openPrivateFolder(place, create);
        if (fd >= 0) {
            path = place;
            return fd;
        }
    }
    return -1;
}

// FNV-1a, for a folder that cannot be looked at: its name then stands for it.
unsigned long long stableHash(const std::string& text) {
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string identityOf(const std::string& folder) {
    struct stat st {};
    char name[64];
    if (::stat(folder.c_str(), &st) == 0)
        std::snprintf(name, sizeof name, "fridge-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
    else
        std::snprintf(name, sizeof name, "fridge-path-%016llx", stableHash(folder));
    return name;
}

bool fromSameUser(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

bool addressFor(const std::string& path, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

} // namespace

FolderLock::FolderLock(const std::string& folder) {
    folderDescriptor_ = findPrivateFolder(privateFolder_);
    if (folderDescriptor_ < 0) return;
    name_ = identityOf(folder);
    // The lock file itself is never removed: a start that opened it just before would lock a file no one else
    // sees any more, beside a new one of the same name.
    const std::string lockName = name_ + ".lock";
    lockFile_ = ::openat(folderDescriptor_, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFile_ < 0) return;
    if (::flock(lockFile_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFile_);
        lockFile_ = -1;
        return;
    }
    // A socket left by a fridge that was killed answers no one; the lock says it is stale.
    const std::string socketName = name_ + ".socket";
    ::unlinkat(folderDescriptor_, socketName.c_str(), 0);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    socklen_t length = 0;
    if (listener_ >= 0 &&
        (!addressFor(socketAddress(), address, length) ||
         ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0)) {
        // Still the only fridge here; a second start just cannot bring this one to the front.
        ::close(listener_);
        listener_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (listener_ >= 0) {
        // Removed while the lock is still held, so it never takes away a later holder's socket.
        ::unlinkat(folderDescriptor_, (name_ + ".socket").c_str(), 0);
        ::close(listener_);
    }
    if (lockFile_ >= 0) ::close(lockFile_);
    if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
}

// The folder's own name when it fits a socket address, else the same folder through this process's descriptor.
std::string FolderLock::socketAddress() const {
    const std::string socketName = name_ + ".socket";
    const std::string direct = privateFolder_ + "/" + socketName;
    if (direct.size() < sizeof(sockaddr_un::sun_path)) return direct;
    return "/proc/self/fd/" + std::to_string(folderDescriptor_) + "/" + socketName;
}

bool FolderLock::askHolderToShow() const {
    if (held() || folderDescriptor_ < 0) return false;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!addressFor(socketAddress(), address, length)) return false;
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (client < 0) return false;
    // A holder that accepts no one leaves a full queue: a non-blocking connect then fails at once.
    // The connection is the request: the holder never reads from it, and a byte it left unread would make
    // its close reset the connection under the answer.
    bool heard = ::connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0 && fromSameUser(client);
    if (heard) {
        heard = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMilliseconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd waiting{client, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            char answer = 0;
            heard = ready > 0 && ::recv(client, &answer, 1, MSG_DONTWAIT) == 1 && answer == kShowAnswer;
            break;
        }
    }
    ::close(client);
    return heard;
}

int FolderLock::takeShowRequests() {
    int requests = 0;
    if (listener_ < 0) return 0;
    for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return requests;
        }
        // Only the user can reach the folder; the check stays for the one who can reach everything.
        if (fromSameUser(peer)) {
            ++requests;
            [[maybe_unused]] const ssize_t sent = ::send(peer, &kShowAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(peer);
    }
}

} // namespace kivak
