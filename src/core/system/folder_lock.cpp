#include "core/system/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "core/system/files.h"
#include "core/text/text.h"

namespace kivak {

namespace {

constexpr char kShowAnswer = 'K';
// What a holder writes into its lock file: the kind, and for a fridge the socket it listens on.
constexpr char kFridgeRecord[] = "fridge ";
constexpr char kImportRecord[] = "import";

} // namespace

// A folder is private when it is the user's own, no link, and nobody else may enter it: then no other user can
// put a file there, take one away or connect to a socket in it.
int openLockFolder(const std::string& path) {
    if (path.empty() || path.front() != '/') return -1;
    // The folder above (~/.cache) may not be there yet either.
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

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

// A socket name as identityOf makes them, and nothing that could lead out of the lock folder.
bool plainSocketName(const std::string& name) {
    return name.size() < 80 && name.starts_with("fridge-") && name.ends_with(".socket") &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '.'; });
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

// What the holder of a busy lock wrote. A holder writes right after it takes the lock; one that has not yet is
// given a moment.
std::string recordOf(int lockFile) {
    char record[128];
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ssize_t n = ::pread(lockFile, record, sizeof record, 0);
        if (n > 0) return std::string(record, static_cast<size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

std::vector<std::string> foldersWrittenBy(const std::vector<std::string>& files) {
    std::vector<std::string> folders;
    for (const std::string& file : files) {
        const size_t slash = file.rfind('/');
        for (std::string folder :
             {slash == std::string::npos ? std::string(".") : file.substr(0, slash ? slash : 1), folderWrittenBy(file)})
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::string lockPlaceFor(uid_t uid, const std::string& home) {
    if (!home.empty() && home.front() == '/' && home != "/") return home + "/.cache/zumelto";
    return "/tmp/zumelto-" + std::to_string(uid);
}

namespace {

// A field of the user's entry in the password database, or empty.
std::string passwordField(uid_t uid, char* passwd::*field) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->*field ? found->*field : "";
}

} // namespace

std::string passwordHome(uid_t uid) {
    return passwordField(uid, &passwd::pw_dir);
}

std::string userName(uid_t uid) {
    const std::string name = passwordField(uid, &passwd::pw_name);
    return name.empty() ? "#" + std::to_string(uid) : name;
}

FolderLock::FolderLock(const std::vector<std::string>& folders, LockHolder as)
    : FolderLock(folders, as, lockPlaceFor(::getuid(), passwordHome(::getuid()))) {}

FolderLock::FolderLock(const std::vector<std::string>& folders, LockHolder as, const std::string& lockFolder)
    : place_(lockFolder) {
    for (const std::string& folder : folders)
        if (struct stat st{}; ::stat(folder.c_str(), &st) == 0) folders_.emplace_back(st.st_dev, st.st_ino);
    folderDescriptor_ = openLockFolder(lockFolder);
    if (folderDescriptor_ >= 0) privateFolder_ = lockFolder;
    lockAll(folders, as);
}

void FolderLock::checkSaveInto(const std::string& file) const {
    std::vector<std::string> folders = foldersWrittenBy({file});
    // A link that leads nowhere is set aside in its own folder, never written through.
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && ::stat(file.c_str(), &st) != 0) folders.resize(1);
    for (const std::string& folder : folders) {
        const bool same =
            ::stat(folder.c_str(), &st) == 0 &&
            std::find(folders_.begin(), folders_.end(), std::pair(st.st_dev, st.st_ino)) != folders_.end();
        if (!same) throw FolderChangedError(text::toCp932(folder));
    }
}

FolderLock::~FolderLock() {
    release();
    if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
}

// Takes the lock file of that name; returns its descriptor, or -1 with holder_ set when someone else holds it.
// A lock file goes when its holder is done, so that the lock folder does not fill with the names of every
// folder ever used; a start that opened it just before then finds its file gone from the folder and opens anew.
int FolderLock::lockOne(const std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::openat(folderDescriptor_, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string record = recordOf(fd);
            ::close(fd);
            if (record.starts_with(kFridgeRecord)) {
                holder_ = LockHolder::Fridge;
                holderSocket_ = record.substr(sizeof kFridgeRecord - 1);
                if (!holderSocket_.empty() && holderSocket_.back() == '\n') holderSocket_.pop_back();
                if (!plainSocketName(holderSocket_)) holderSocket_.clear();
            } else if (record.starts_with(kImportRecord)) {
                holder_ = LockHolder::Import;
            }
            return -1;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::fstatat(folderDescriptor_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    return -1;
}

void FolderLock::lockAll(const std::vector<std::string>& folders, LockHolder as) {
    if (folderDescriptor_ < 0 || folders.empty()) return;
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        std::string name = identityOf(folder);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    // A second start of a fridge asks the one that holds the lock, through the socket of the folder it was given.
    socketName_ = names.front() + ".socket";
    const std::string record =
        as == LockHolder::Fridge ? kFridgeRecord + socketName_ + "\n" : kImportRecord + std::string("\n");
    for (const std::string& name : names) {
        const int fd = lockOne(name + ".lock");
        if (fd < 0) {
            release();
            return;
        }
        locks_.emplace_back(fd, name + ".lock");
        // Left unsaid where the lock folder is full: still held, and a refused start only cannot tell by whom.
        [[maybe_unused]] const bool recorded =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, record.data(), record.size(), 0) == ssize_t(record.size());
    }
    if (as != LockHolder::Fridge) return;
    // A socket left by a fridge that was killed answers no one; the lock says it is stale.
    ::unlinkat(folderDescriptor_, socketName_.c_str(), 0);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    socklen_t length = 0;
    if (listener_ >= 0 &&
        (!addressFor(socketAddress(socketName_), address, length) ||
         ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0)) {
        // Still the only fridge here; a second start just cannot bring this one to the front.
        ::close(listener_);
        listener_ = -1;
    }
}

void FolderLock::release() {
    if (listener_ >= 0) {
        // Removed while the lock is still held, so it never takes away a later holder's socket.
        ::unlinkat(folderDescriptor_, socketName_.c_str(), 0);
        ::close(listener_);
        listener_ = -1;
    }
    // Each lock file goes while it is still held, for the same reason.
    for (const auto& [fd, name] : locks_) {
        ::unlinkat(folderDescriptor_, name.c_str(), 0);
        ::close(fd);
    }
    locks_.clear();
}

// The socket's own name when it fits a socket address, else the same file through this process's descriptor.
std::string FolderLock::socketAddress(const std::string& socketName) const {
    const std::string direct = privateFolder_ + "/" + socketName;
    if (direct.size() < sizeof(sockaddr_un::sun_path)) return direct;
    return "/proc/self/fd/" + std::to_string(folderDescriptor_) + "/" + socketName;
}

bool FolderLock::askHolderToShow() const {
    if (held() || folderDescriptor_ < 0 || holder_ == LockHolder::Import) return false;
    // A holder that did not say where it listens (an older fridge) listens by the name of the folder asked for.
    const std::string socketName = holderSocket_.empty() ? socketName_ : holderSocket_;
    sockaddr_un address{};
    socklen_t length = 0;
    if (socketName.empty() || !addressFor(socketAddress(socketName), address, length)) return false;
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
