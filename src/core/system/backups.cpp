#include "core/system/backups.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system/files.h"
#include "core/system/rescue.h"
#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak {

namespace {

Error cannotCreate(const std::string& path) {
    return Error(ErrorCode::CannotCreate, {text::toCp932(path)});
}

// The store's own name split at its last dot: "Foods" and ".kvk".
struct NameParts {
    std::string stem, extension;
};

NameParts partsOf(const std::string& storePath) {
    const size_t slash = storePath.rfind('/');
    const std::string name = slash == std::string::npos ? storePath : storePath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string twoDigits(int value) {
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string isoDay(DateValue day) {
    int year, month, date;
    decodeDate(day, year, month, date);
    std::string text = std::to_string(year);
    if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
    return text + "-" + twoDigits(month) + "-" + twoDigits(date);
}

// The part of a kept copy's name between the stem and the extension, for the sorting of its kind: the day
// ("2026-12-19") of a daily copy; the time stamp and the number of a replaced one ("20261219-183000", 2).
struct Parsed {
    KeptStore::Kind kind;
    std::string when;
    int number = 1;
};

bool parse(const NameParts& parts, std::string_view name, Parsed& parsed) {
    if (name.size() <= parts.stem.size() + parts.extension.size() + 1) return false;
    if (name.substr(0, parts.stem.size()) != parts.stem || name[parts.stem.size()] != '-') return false;
    if (name.substr(name.size() - parts.extension.size()) != parts.extension) return false;
    std::string_view middle =
        name.substr(parts.stem.size() + 1, name.size() - parts.stem.size() - 1 - parts.extension.size());
    if (middle.size() == 10 && middle[4] == '-' && middle[7] == '-' && allDigits(middle.substr(0, 4)) &&
        allDigits(middle.substr(5, 2)) && allDigits(middle.substr(8, 2))) {
        parsed = {KeptStore::Daily, std::string(middle), 1};
        return true;
    }
    constexpr std::string_view replaced = "replaced-";
    if (middle.substr(0, replaced.size()) != replaced) return false;
    middle.remove_prefix(replaced.size());
    if (middle.size() < 15 || middle[8] != '-' || !allDigits(middle.substr(0, 8)) || !allDigits(middle.substr(9, 6)))
        return false;
    parsed = {KeptStore::Replaced, std::string(middle.substr(0, 15)), 1};
    if (middle.size() == 15) return true;
    const std::string_view number = middle.substr(15);
    if (number.size() < 2 || number.size() > 5 || number[0] != '-' || !allDigits(number.substr(1))) return false;
    parsed.number = std::stoi(std::string(number.substr(1)));
    return parsed.number >= 2;
}

// The owner's alone, with read access for the group or others only where the store gives it to them.
mode_t folderModeFor(const struct stat& store) {
    return 0700 | ((store.st_mode & S_IRGRP) ? S_IRGRP | S_IXGRP : 0) |
           ((store.st_mode & S_IROTH) ? S_IROTH | S_IXOTH : 0);
}

// Opens the backup folder without following a link. When there is none and `store` is given, makes it as private as
// the store, in the store's group. A folder that is not the user's own, or that others may write into, is refused:
// whoever could write there could plant or remove copies. Returns -1 when there is none and none was to be made.
int openFolder(const std::string& storePath, const struct stat* store) {
    const std::string parent = folderWrittenBy(storePath);
    const std::string shown = parent + "/" + kBackupFolderName;
    const Descriptor parentFolder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFolder.fd < 0) {
        if (!store) return -1;
        throw cannotCreate(shown);
    }
    bool made = false;
    if (store) {
        made = ::mkdirat(parentFolder.fd, kBackupFolderName, folderModeFor(*store)) == 0;
        if (!made && errno != EEXIST) throw cannotCreate(shown);
    }
    Descriptor folder(::openat(parentFolder.fd, kBackupFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) {
        if (!store && errno == ENOENT) return -1;
        throw cannotCreate(shown);
    }
    struct stat st {};
    if (::fstat(folder.fd, &st) != 0 || st.st_uid != ::geteuid()) throw cannotCreate(shown);
    if (made) {
        // The umask may have taken more than the store allows; the group is the store's, where the user may give it.
        if (store->st_gid != st.st_gid) {
            const int keptGroup = ::fchown(folder.fd, static_cast<uid_t>(-1), store->st_gid);
            (void)keptGroup;
        }
        ::fchmod(folder.fd, folderModeFor(*store));
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        throw cannotCreate(shown);
    }
    const int fd = folder.fd;
    folder.fd = -1;
    return fd;
}

bool copyBytes(int from, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        break;
    }
    // Where the kernel cannot copy between these files itself, the bytes pass through here.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Writes the store's bytes under a new name in the folder, with the store's mode and group, complete and on disk
// before the name appears. Returns false, writing nothing, when the name is taken.
bool copyUnder(int folder, const std::string& name, int store, const struct stat& storeStat, const std::string& shown) {
    const mode_t mode = storeStat.st_mode & 07777;
    std::string temporary;
    Descriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.fd < 0) {
        // No unnamed files here: a named temporary stands in, never one that is there already.
        temporary = "." + name + "." + std::to_string(::getpid()) + ".tmp";
        file.fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0) throw cannotCreate(shown);
    }
    auto removeTemporary = [&] {
        if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
    };
    if (storeStat.st_gid != ::getegid()) {
        const int keptGroup = ::fchown(file.fd, static_cast<uid_t>(-1), storeStat.st_gid);
        (void)keptGroup;
    }
    if (::lseek(store, 0, SEEK_SET) != 0 || !copyBytes(store, file.fd) || ::fchmod(file.fd, mode) != 0 ||
        ::fsync(file.fd) != 0) {
        removeTemporary();
        throw Error(ErrorCode::StreamWrite);
    }
    int linked;
    if (temporary.empty()) {
        const std::string fdPath = "/proc/self/fd/" + std::to_string(file.fd);
        linked = ::linkat(AT_FDCWD, fdPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0);
    }
    const int linkError = errno;
    removeTemporary();
    if (linked != 0) {
        if (linkError == EEXIST) return false;
        throw cannotCreate(shown);
    }
    ::fsync(folder);
    return true;
}

struct Listed {
    std::string name;
    Parsed parsed;
};

std::vector<Listed> listed(int folder, const NameParts& parts) {
    std::vector<Listed> names;
    const int copy = ::dup(folder);
    if (copy < 0) return names;
    DIR* entries = ::fdopendir(copy);
    if (!entries) {
        ::close(copy);
        return names;
    }
    // The copy shares its place in the folder with every other: each listing starts from the top.
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        Parsed parsed;
        if (!parse(parts, entry->d_name, parsed)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back({entry->d_name, parsed});
    }
    ::closedir(entries);
    // Newest first.
    std::sort(names.begin(), names.end(), [](const Listed& a, const Listed& b) {
        if (a.parsed.when != b.parsed.when) return a.parsed.when > b.parsed.when;
        return a.parsed.number > b.parsed.number;
    });
    return names;
}

void removeBeyond(int folder, const NameParts& parts, KeptStore::Kind kind, size_t kept) {
    size_t seen = 0;
    for (const Listed& copy : listed(folder, parts))
        if (copy.parsed.kind == kind && ++seen > kept) ::unlinkat(folder, copy.name.c_str(), 0);
}

// The store opened for copying, with what fstat says of it; -1 when there is none.
int openStore(const std::string& storePath, struct stat& st) {
    if (!fileExists(storePath)) return -1;
    size_t size = 0;
    const int fd = openFileForReading(storePath, kStoreFileLimit, size);
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        throw FileReadError(text::toCp932(storePath), FileReadError::ReadFailed);
    }
    return fd;
}

} // namespace

std::string backupFolderOf(const std::string& storePath) {
    return folderWrittenBy(storePath) + "/" + kBackupFolderName;
}

std::string keepDailyCopy(const std::string& storePath, DateValue today) {
    const NameParts parts = partsOf(storePath);
    const std::string name = parts.stem + "-" + isoDay(today) + parts.extension;
    const std::string shown = backupFolderOf(storePath) + "/" + name;
    // Once the day's copy is there, a save only looks for it.
    {
        const Descriptor folder(openFolder(storePath, nullptr));
        struct stat st {};
        if (folder.fd >= 0 && ::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return {};
    }
    struct stat storeStat {};
    Descriptor store;
    try {
        store.fd = openStore(storePath, storeStat);
    } catch (const FileReadError&) {
        throw cannotCreate(shown);
    }
    if (store.fd < 0) return {};
    const Descriptor folder(openFolder(storePath, &storeStat));
    if (!copyUnder(folder.fd, name, store.fd, storeStat, shown)) return {};
    removeBeyond(folder.fd, parts, KeptStore::Daily, kDailyCopiesKept);
    return shown;
}

std::string keepReplacedCopy(const std::string& storePath, DateValue when) {
    struct stat storeStat {};
    const Descriptor store(openStore(storePath, storeStat));
    if (store.fd < 0) return {};
    const NameParts parts = partsOf(storePath);
    const Descriptor folder(openFolder(storePath, &storeStat));
    const std::string stamp = timeStamp(when);
    const std::string base = parts.stem + "-replaced-" + stamp;
    // After the copies of that second already there, so that their order stays that of the time they were kept.
    int first = 1;
    for (const Listed& copy : listed(folder.fd, parts))
        if (copy.parsed.kind == KeptStore::Replaced && copy.parsed.when == stamp)
            first = std::max(first, copy.parsed.number + 1);
    for (int number = first; number < first + 1000; ++number) {
        const std::string name = (number == 1 ? base : base + "-" + std::to_string(number)) + parts.extension;
        const std::string shown = backupFolderOf(storePath) + "/" + name;
        if (!copyUnder(folder.fd, name, store.fd, storeStat, shown)) continue;
        removeBeyond(folder.fd, parts, KeptStore::Replaced, kReplacedCopiesKept);
        return shown;
    }
    throw cannotCreate(backupFolderOf(storePath) + "/" + base + parts.extension);
}

std::vector<KeptStore> keptStores(const std::string& storePath) {
    std::vector<KeptStore> kept;
    const Descriptor folder(openFolder(storePath, nullptr));
    if (folder.fd < 0) return kept;
    for (const Listed& copy : listed(folder.fd, partsOf(storePath))) {
        struct stat st {};
        if (::fstatat(folder.fd, copy.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        kept.push_back(
            {copy.name, copy.parsed.kind, static_cast<int64_t>(st.st_mtime), static_cast<uint64_t>(st.st_size)});
    }
    // Each kind by its own time: the daily copies first, as a person looks for "yesterday's list".
    std::stable_sort(kept.begin(), kept.end(), [](const KeptStore& a, const KeptStore& b) {
        return a.kind == KeptStore::Daily && b.kind != a.kind;
    });
    return kept;
}

std::string readKeptStore(const std::string& storePath, const std::string& name) {
    const std::string shown = backupFolderOf(storePath) + "/" + name;
    auto cannotOpen = [&shown](FileReadError::Reason reason, uint64_t size = 0) {
        return FileReadError(text::toCp932(shown), reason, size);
    };
    Parsed parsed;
    if (name.find('/') != std::string::npos || !parse(partsOf(storePath), name, parsed))
        throw cannotOpen(FileReadError::Missing);
    Descriptor folder;
    try {
        folder.fd = openFolder(storePath, nullptr);
    } catch (const Error&) {
        throw cannotOpen(FileReadError::NoPermission);
    }
    if (folder.fd < 0) throw cannotOpen(FileReadError::Missing);
    return readWholeFileAt(folder.fd, name, shown, kStoreFileLimit);
}

} // namespace kivak
