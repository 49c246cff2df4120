/*
 * Finds the running executable's folder through /proc and builds the paths of the two files by
 * plain joining.
 */
#include "core/system/paths.h"

#include <climits>
#include <unistd.h>

namespace kivak {

std::string executableDirectory() {
    std::string path(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return "./";
        // readlink cuts a long path without an error, so a completely filled buffer is doubled and
        // read again.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

std::string settingsFilePath(const std::string& folder) {
    return folder + kSettingsFileName;
}

std::string foodStorePath(const std::string& folder) {
    return folder + kFoodStoreFileName;
}

} // namespace kivak
