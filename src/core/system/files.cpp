#include "core/system/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak {

namespace {

// Paths are native bytes; messages are code page 932.
std::string shownPath(const std::string& path) {
    return text::toCp932(path);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a link may be followed: see files.h. Root's links are the system's own (/etc, /var and the like).
bool trustedLink(const struct stat& link) {
    return link.st_uid == ::getuid() || link.st_uid == 0;
}

enum class Resolved { File, UntrustedLink, Broken, Dangling };

// The file a path finally names, following symbolic links, chains of them and relative ones, as opening it
// would. Saving there keeps the links the user made. Stops at a link it may not follow, with `path` naming that
// link. Broken for a loop or a link that cannot be read; Dangling for a link to nowhere, with `path` naming where
// it points: a synced or removable folder not there yet, which is not an empty fridge, and where nothing is
// created.
Resolved finalTarget(std::string& path) {
    // The kernel gives up after 40 links as well.
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return links > 0 && errno == ENOENT ? Resolved::Dangling : Resolved::File;
        if (!S_ISLNK(st.st_mode)) return Resolved::File;
        if (!trustedLink(st)) return Resolved::UntrustedLink;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return Resolved::Broken;
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : directoryOf(path) + "/" + target;
    }
    return Resolved::Broken;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// "<file>.<pid>-<16 random hex digits>.tmp": the process id tells the leftover cleaner whether the writer still
// runs; the random part keeps another user in a shared folder from taking every name a save would try.
std::string temporaryName(const std::string& path) {
    uint64_t random = 0;
    for (size_t got = 0; got < sizeof random;) {
        const ssize_t n = ::getrandom(reinterpret_cast<char*>(&random) + got, sizeof random - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            throw Error(ErrorCode::StreamWrite);
    }
    static const char hex[] = "0123456789abcdef";
    std::string digits(16, '0');
    for (char& digit : digits) {
        digit = hex[random & 15];
        random >>= 4;
    }
    return path + "." + std::to_string(::getpid()) + "-" + digits + ".tmp";
}

// The writing process of a temporary named by temporaryName for `base`, or 0 when the name is not one of those.
pid_t writerOfTemporary(std::string_view name, std::string_view base) {
    if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base || name[base.size()] != '.') return 0;
    name.remove_prefix(base.size() + 1);
    if (name.size() < 4 || name.substr(name.size() - 4) != ".tmp") return 0;
    name.remove_suffix(4);
    const size_t dash = name.find('-');
    auto digits = [](std::string_view part, std::string_view of, size_t most) {
        return !part.empty() && part.size() <= most && part.find_first_not_of(of) == std::string_view::npos;
    };
    // The second part is random hex digits; an older save counted in decimal.
    if (dash == std::string_view::npos || !digits(name.substr(0, dash), "0123456789", 10) ||
        !digits(name.substr(dash + 1), "0123456789abcdef", 16))
        return 0;
    const long long pid = std::stoll(std::string(name.substr(0, dash)));
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

} // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool entryAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return !S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

int openFileForReadingAt(int folder, const std::string& name, const std::string& shown, size_t limit, size_t& size) {
    auto cannotOpen = [&shown](FileReadError::Reason reason, uint64_t fileSize = 0) {
        return FileReadError(shownPath(shown), reason, fileSize);
    };
    // Without blocking: opening a FIFO would wait for a writer that may never come, and no signal ends that
    // wait. What is opened is then checked to be a regular file before anything is read.
    Descriptor file{::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        // A link swapped in after it was looked at is refused by O_NOFOLLOW (ELOOP): no file of ours.
        throw cannotOpen(errno == ENOENT                     ? FileReadError::Missing
                         : errno == EACCES || errno == EPERM ? FileReadError::NoPermission
                         : errno == ELOOP                    ? FileReadError::UntrustedLink
                         : errno == EISDIR                   ? FileReadError::NotAFile
                                                             : FileReadError::ReadFailed);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) throw cannotOpen(FileReadError::ReadFailed);
    if (!S_ISREG(st.st_mode)) throw cannotOpen(FileReadError::NotAFile);
    // A sparse file costs nothing on disk but its whole size in memory: the size is checked, not the blocks.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit)
        throw cannotOpen(FileReadError::TooLarge, static_cast<uint64_t>(st.st_size));
    size = static_cast<size_t>(st.st_size);
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

int openFileForReading(const std::string& path, size_t limit, size_t& size) {
    std::string target = path;
    switch (finalTarget(target)) {
    case Resolved::UntrustedLink:
        throw FileReadError(shownPath(path), FileReadError::UntrustedLink);
    case Resolved::Broken:
    case Resolved::Dangling:
        throw FileReadError(shownPath(path), FileReadError::BrokenLink);
    case Resolved::File:
        break;
    }
    return openFileForReadingAt(AT_FDCWD, target, path, limit, size);
}

namespace {

size_t readOpenFile(int fd, char* data, size_t size, const std::string& shown) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileReadError(shownPath(shown), FileReadError::ReadFailed);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

size_t readWholeFile(const std::string& path, size_t limit, const std::function<char*(size_t)>& room) {
    size_t size = 0;
    Descriptor file{openFileForReading(path, limit, size)};
    return readOpenFile(file.fd, room(size), size, path);
}

std::string readWholeFileAt(int folder, const std::string& name, const std::string& shown, size_t limit) {
    size_t size = 0;
    Descriptor file{openFileForReadingAt(folder, name, shown, limit, size)};
    std::string bytes(size, '\0');
    bytes.resize(readOpenFile(file.fd, bytes.data(), size, shown));
    return bytes;
}

std::string readWholeFile(const std::string& path, size_t limit) {
    std::string bytes;
    bytes.resize(readWholeFile(path, limit, [&bytes](size_t size) {
        bytes.resize(size);
        return bytes.data();
    }));
    return bytes;
}

namespace {

// By the mode bits of the class the writer falls in, as for anyone else: root too, for whom access() always says
// yes, may not write over a file its owner made read-only. Others keep access(), which knows their ACLs.
bool readOnlyFor(const std::string& path, const struct stat& file) {
    if (::geteuid() != 0) return ::access(path.c_str(), W_OK) != 0;
    if (file.st_uid == 0) return (file.st_mode & S_IWUSR) == 0;
    if (file.st_gid == ::getegid()) return (file.st_mode & S_IWGRP) == 0;
    return (file.st_mode & S_IWOTH) == 0;
}

// The new content keeps the old file's permissions where there is one, and gets a new file's otherwise.
mode_t modeOfNewContent(bool exists, const struct stat& old) {
    if (exists) return old.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The new content goes first into a file without a name, so that a process killed while writing leaves nothing
// behind; it gets a name only once it is complete and on disk. Where the file system has no unnamed files, a named
// temporary stands in, named alike, so that the next start clears what a kill leaves of either. `temporary` is
// then its name, and `unnamed` says which it is.
int createNewContent(const std::string& path, const std::string& directory, mode_t mode, std::string& temporary,
                     bool& unnamed, const std::function<Error()>& cannotCreate) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed = fd >= 0;
    if (unnamed) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw cannotCreate();
    // A name taken is tried anew as long as names are taken: with random names that ends at once.
    do {
        temporary = temporaryName(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) throw cannotCreate();
    return fd;
}

// Gives the complete unnamed file a unique name beside the target; the link fails rather than replace anything.
bool nameNewContent(int fd, const std::string& path, std::string& temporary) {
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    for (;;) {
        temporary = temporaryName(path);
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
}

} // namespace

void writeWholeFile(const std::string& shownName, std::string_view bytes, const std::string& inPlaceOf) {
    // A file-size limit must fail the write, not kill the program.
    static const bool ignoreFileSizeSignal = [] { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();
    (void)ignoreFileSizeSignal;
    // Messages name the file as the user knows it, not where its links lead.
    auto cannotCreate = [&shownName] { return Error(ErrorCode::CannotCreate, {shownPath(shownName)}); };
    std::string path = shownName;
    const Resolved resolved = finalTarget(path);
    if (resolved == Resolved::Broken || resolved == Resolved::Dangling) throw cannotCreate();

    // Another user's link is replaced as a plain file of that name would be, with the mode a new file gets.
    struct stat old {};
    const bool exists = resolved == Resolved::File && ::lstat(path.c_str(), &old) == 0;
    // Only regular files: a FIFO, a socket or a device is nobody's store, whoever made it, and what the user
    // keeps must not flow into it; it stays as it is, never replaced blind either.
    if (exists && !S_ISREG(old.st_mode)) throw cannotCreate();
    // A read-only file is the user's word that it must not change, even though the directory would let a
    // rename replace it.
    if (exists && readOnlyFor(path, old)) throw cannotCreate();

    mode_t mode = modeOfNewContent(exists, old);
    // The file set aside stands for the old one. Only the user's own counts: in a shared sticky folder the file
    // set aside may be one another user planted, whose mode and group are theirs to choose, not the list's. Its
    // owner must still read and write what the next start reads and saves, and no special bits are carried over.
    struct stat replaced {};
    const bool inPlace = !exists && !inPlaceOf.empty() && ::lstat(inPlaceOf.c_str(), &replaced) == 0 &&
                         S_ISREG(replaced.st_mode) && replaced.st_uid == ::geteuid();
    if (inPlace) mode = (replaced.st_mode & 0777) | S_IRUSR | S_IWUSR;
    const std::string directory = directoryOf(path);
    std::string temporary;
    bool unnamed = false;
    Descriptor file{createNewContent(path, directory, mode, temporary, unnamed, cannotCreate)};
    auto removeTemporary = [&] {
        if (!unnamed) ::unlink(temporary.c_str());
    };

    // The old file's group stays, as for a fridge shared in a family's group folder; a group the user is no
    // member of cannot be given, and the file then gets the user's as any new file would.
    if (const gid_t group = exists ? old.st_gid : inPlace ? replaced.st_gid : ::getegid(); group != ::getegid()) {
        const int keptGroup = ::fchown(file.fd, static_cast<uid_t>(-1), group);
        (void)keptGroup;
    }
    bool written = ::fchmod(file.fd, mode) == 0 && writeAll(file.fd, bytes) && ::fsync(file.fd) == 0;
    if (written && unnamed) {
        if (!nameNewContent(file.fd, path, temporary)) throw cannotCreate();
        unnamed = false;
    }
    int closed = ::close(file.fd);
    file.fd = -1;
    if (!written || closed != 0) {
        removeTemporary();
        throw Error(ErrorCode::StreamWrite);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        removeTemporary();
        throw cannotCreate();
    }
    // The rename itself is only durable once the directory is flushed; the content is already safe, so a
    // failure here changes nothing the user could act on.
    Descriptor parent{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (parent.fd >= 0) ::fsync(parent.fd);
}

std::string folderWrittenBy(std::string path) {
    finalTarget(path);
    return directoryOf(path);
}

std::vector<std::string> removeSaveLeftovers(const std::vector<std::string>& paths) {
    std::vector<std::string> removed;
    for (std::string path : paths) {
        // The temporaries stand beside the file the links lead to; another user's link leads nowhere of ours.
        if (const Resolved resolved = finalTarget(path); resolved != Resolved::File && resolved != Resolved::Dangling)
            continue;
        const std::string directory = directoryOf(path);
        const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        DIR* folder = ::opendir(directory.c_str());
        if (!folder) continue;
        while (const dirent* entry = ::readdir(folder)) {
            const pid_t writer = writerOfTemporary(entry->d_name, base);
            // A writer that still runs may yet rename its temporary; kill() tells whether it runs at all.
            if (writer == 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
            struct stat st {};
            if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
                st.st_uid != ::getuid())
                continue;
            if (::unlinkat(::dirfd(folder), entry->d_name, 0) == 0) removed.push_back(directory + "/" + entry->d_name);
        }
        ::closedir(folder);
    }
    return removed;
}

} // namespace kivak
