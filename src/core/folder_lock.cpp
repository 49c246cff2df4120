#include "core/folder_lock.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivak {

namespace {

// FNV-1a: the same name from every build of the program, so an updated fridge still finds the running one.
uint64_t stableHash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string canonical(const std::string& folder) {
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

sockaddr_un addressOf(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not a file: nothing is left behind.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

} // namespace

FolderLock::FolderLock(const std::string& folder) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stableHash(canonical(folder))));
    name_ = std::string("zumelto-fridge-") + hex;
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) return;
    socklen_t length = 0;
    const sockaddr_un address = addressOf(name_, length);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(socket_, 4) != 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (socket_ >= 0) ::close(socket_);
}

bool FolderLock::askHolderToShow() const {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = addressOf(name_, length);
    const bool heard = ::connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(client);
    return heard;
}

int FolderLock::takeShowRequests() {
    int requests = 0;
    for (;;) {
        const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return requests;
        // Any local process can reach an abstract socket; only the user's own starts may bring the fridge up.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        const bool sameUser =
            ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
        ::close(peer);
        if (sameUser) ++requests;
    }
}

} // namespace kivak
