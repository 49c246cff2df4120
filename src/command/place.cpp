#include "place.h"

#include <string_view>
#include <sys/stat.h>

#include "core/system/paths.h"
#include "failure.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

Place placeOf(const std::string& given) {
    Place place;
    if (given.empty()) {
        place.folder = executableDirectory();
        place.store = foodStorePath(place.folder);
    } else if (isDirectory(given)) {
        place.folder = given.back() == '/' ? given : given + "/";
        place.store = foodStorePath(place.folder);
    } else {
        // A store file: one that is there, or a .kvk name in a folder that is. Anything else is a folder that is
        // not there (a typo must not look like an empty fridge).
        struct stat info {};
        const bool there = ::lstat(given.c_str(), &info) == 0;
        if (!there && (given.back() == '/' || !endsWith(given, ".kvk")))
            throw Unreadable("no such folder: " + escaped(given));
        const size_t slash = given.rfind('/');
        place.folder = slash == std::string::npos ? "./" : given.substr(0, slash + 1);
        place.store = given;
        if (!isDirectory(place.folder)) throw Unreadable("no such folder: " + escaped(place.folder));
    }
    place.settings = settingsFilePath(place.folder);
    return place;
}

} // namespace kivak::command
