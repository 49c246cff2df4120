/*
 * Places the settings file and the food store beside the running executable, unless a non-empty
 * override names another directory.
 */
#include "core/paths.h"

#include <climits>
#include <unistd.h>

namespace kivak {

namespace {

std::string& executableDirectoryOverride() {
    static std::string directory;
    return directory;
}

} // namespace

std::string executableDirectory() {
    if (!executableDirectoryOverride().empty()) return executableDirectoryOverride();
    std::string path(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return "./";
        // readlink cuts a long path without an error, so a result that fills the buffer may be
        // incomplete and is read again into twice the room.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

void setExecutableDirectoryForTests(std::string directoryWithTrailingSeparator) {
    executableDirectoryOverride() = std::move(directoryWithTrailingSeparator);
}

std::string settingsFilePath() {
    return executableDirectory() + "Kivak.ini";
}
std::string foodStorePath() {
    return executableDirectory() + "Foods.kvk";
}

} // namespace kivak
