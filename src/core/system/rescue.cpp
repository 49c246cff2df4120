#include "core/system/rescue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system/files.h"
#include "core/text/error.h"
#include "core/text/text.h"

namespace kivak {

namespace {

Error cannotCreate(const std::string& path) {
    return Error(ErrorCode::CannotCreate, {text::toCp932(path)});
}

std::string twoDigits(int value) {
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Takes the first free name of base, base-2, base-3 ...: `claim` makes the name or reports EEXIST.
template <class Claim> std::string firstFreeName(const std::string& base, Claim claim) {
    for (int number = 1; number < 10000; ++number) {
        const std::string name = number == 1 ? base : base + "-" + std::to_string(number);
        if (claim(name)) return name;
        if (errno != EEXIST) break;
    }
    throw cannotCreate(base);
}

// Renames without ever replacing what has the new name, also where the file system lacks the kernel's own
// no-replace rename: a hard link fails on an existing name the same way.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::string dataHome() {
    // A relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home) throw cannotCreate("~/.local/share");
    return std::string(home) + "/.local/share";
}

// Makes the folder and any missing folders above it; those it makes only the user may open.
void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw cannotCreate(folder);
        if (slash == std::string::npos) return;
    }
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

} // namespace

std::string timeStamp(DateValue when) {
    int year, month, day;
    decodeDate(when, year, month, day);
    const double fraction = std::fabs(when - std::trunc(when));
    const int seconds = std::isfinite(fraction) ? std::min(static_cast<int>(fraction * 86400.0 + 1e-6), 86399) : 0;
    std::string stamp = std::to_string(year);
    if (stamp.size() < 4) stamp.insert(0, 4 - stamp.size(), '0');
    return stamp + twoDigits(month) + twoDigits(day) + "-" + twoDigits(seconds / 3600) + twoDigits(seconds / 60 % 60) +
           twoDigits(seconds % 60);
}

std::string moveAside(const std::string& path, std::string_view reason, DateValue when) {
    const std::string base = path + "." + std::string(reason) + "-" + timeStamp(when);
    try {
        return firstFreeName(base, [&](const std::string& name) { return renameWithoutReplacing(path, name); });
    } catch (const Error&) {
        throw cannotCreate(path);
    }
}

std::string writeRescueCopy(const std::vector<std::pair<std::string, std::string>>& files, DateValue when) {
    for (const auto& [name, bytes] : files)
        if (!isPlainName(name)) throw cannotCreate(name);
    const std::string rescue = dataHome() + "/Zumelto/rescue";
    makeFolders(rescue);
    const std::string folder = firstFreeName(rescue + "/" + timeStamp(when),
                                             [](const std::string& name) { return ::mkdir(name.c_str(), 0700) == 0; });
    // The umask may have taken more than the folder's mode allows; it must not give more either.
    ::chmod(folder.c_str(), 0700);
    for (const auto& [name, bytes] : files)
        writeWholeFile(folder + "/" + name, bytes);
    return folder;
}

} // namespace kivak
