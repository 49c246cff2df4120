#include "core/files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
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

void writeWholeFile(const std::string& linkOrPath, std::string_view bytes) {
    // Saving through a symbolic link changes the file it leads to and keeps the link; the rename below would
    // put a plain file in the link's place. A link that leads nowhere is replaced, as a missing file would be.
    std::string path = linkOrPath;
    struct stat link {};
    if (::lstat(linkOrPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code error;
        std::filesystem::path target = std::filesystem::canonical(linkOrPath, error);
        if (!error) path = target.string();
    }
    // A file-size limit must fail the write, not kill the program.
    static const bool ignoreFileSizeSignal = [] { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();
    (void)ignoreFileSizeSignal;
    auto cannotCreate = [&linkOrPath] { return Error(message("ファイル %s を作成できません", shownPath(linkOrPath))); };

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
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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
