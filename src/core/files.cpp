#include "core/files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "core/text.h"

namespace kivak {

namespace {

// Paths are native bytes; messages are code page 932.
std::string shownPath(const std::string& path) {
    return text::toCp932(path);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, following symbolic links, chains of them and relative ones, as opening it
// would; a link to nowhere gives the path it points to, where the file will be created. Saving there keeps
// the links the user made. False for a loop or a link that cannot be read.
bool finalTarget(std::string& path) {
    // The kernel gives up after 40 links as well.
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : directoryOf(path) + "/" + target;
    }
    return false;
}

} // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string readWholeFile(const std::string& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    enforce(file.fd >= 0, "ファイル %s は開けません", shownPath(path));
    struct stat st {};
    enforce(::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode), "ファイル %s は開けません", shownPath(path));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        enforce(n >= 0, "ファイル %s は開けません", shownPath(path));
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void writeWholeFile(const std::string& shownName, std::string_view bytes) {
    // A file-size limit must fail the write, not kill the program.
    static const bool ignoreFileSizeSignal = [] { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();
    (void)ignoreFileSizeSignal;
    // Messages name the file as the user knows it, not where its links lead.
    auto cannotCreate = [&shownName] { return Error(message("ファイル %s を作成できません", shownPath(shownName))); };
    std::string path = shownName;
    if (!finalTarget(path)) throw cannotCreate();

    // A read-only file is the user's word that it must not change, even though the directory would let a
    // rename replace it.
    if (fileExists(path) && ::access(path.c_str(), W_OK) != 0) throw cannotCreate();

    // Keep the old file's permissions where there is one.
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes first into a file without a name, so that a process killed while writing
    // leaves nothing behind; it gets a name only once it is complete and on disk. Where the file system
    // has no unnamed files, a named temporary stands in.
    const std::string directory = directoryOf(path);
    Descriptor file{::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)};
    bool unnamed = file.fd >= 0;
    std::string temporary = path + ".XXXXXX";
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw cannotCreate();
        file.fd = ::mkstemp(temporary.data());
        if (file.fd < 0) throw cannotCreate();
    }
    auto removeTemporary = [&] {
        if (!unnamed) ::unlink(temporary.c_str());
    };

    bool written = ::fchmod(file.fd, mode) == 0 && writeAll(file.fd, bytes) && ::fsync(file.fd) == 0;
    if (written && unnamed) {
        // A unique name beside the target; the link fails rather than replace anything.
        std::string fdPath = "/proc/self/fd/" + std::to_string(file.fd);
        bool linked = false;
        for (unsigned attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
            linked = ::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) throw cannotCreate();
        unnamed = false;
    }
    int closed = ::close(file.fd);
    file.fd = -1;
    if (!written || closed != 0) {
        removeTemporary();
        throw Error(message("ストリームへの書き込みエラー"));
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

} // namespace kivak
