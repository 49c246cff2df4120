#include "store_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "core/files.h"
#include "core/food_store.h"
#include "core/paths.h"
#include "core/text.h"

namespace kivak::command {

namespace {

// A stored food is at least its five numbers and the length byte of its name.
constexpr size_t kLeastBytesOfAStoredFood = 5 * 4 + 1;

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
        const size_t slash = given.rfind('/');
        place.folder = slash == std::string::npos ? "./" : given.substr(0, slash + 1);
        place.store = given;
        if (!isDirectory(place.folder)) throw Failure("there is no folder " + place.folder);
    }
    place.settings = settingsFilePath(place.folder);
    return place;
}

FridgeContents readStore(const std::string& path, size_t foodsToAdd) {
    FridgeContents contents = FridgeContents::fromLayout();
    // The program sorts by name as it loads; the command keeps the order the file has.
    contents.sortColumn = -1;
    if (!fileExists(path)) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) throw Failure(path + " is not a file");
        return contents;
    }
    // Asked first, so that a file the user may not read is said so in words rather than as a damaged store.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure("cannot read " + path + ": " + std::strerror(errno));
    if (foodsToAdd > 0) {
        // Room for the most foods a store of this size can hold: the reader keeps a list's larger room, and
        // pages never written take no memory, while growing the list afterwards would hold it twice at once.
        struct stat info {};
        const size_t fileSize = ::fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
        contents.foods.reserve(fileSize / kLeastBytesOfAStoredFood + foodsToAdd);
    }
    ::close(fd);
    try {
        readFoodStoreFile(path, contents);
    } catch (const Error& e) {
        throw Failure(path + " does not read whole as a food store (the fridge says: " + utf8(e.what()) + ")");
    }
    contents.sortColumn = -1;
    return contents;
}

void writeStore(const std::string& path, const FridgeContents& contents, bool readBackFirst) {
    std::string bytes = writeFoodStore(contents);
    if (readBackFirst) {
        FridgeContents readBack = FridgeContents::fromLayout();
        try {
            readFoodStore(bytes, readBack);
        } catch (const Error& e) {
            throw Failure("the fridge could not read the store this would give (" + utf8(e.what()) +
                          "); nothing was written");
        }
    }
    try {
        writeWholeFile(path, bytes);
    } catch (const Error& e) {
        throw Failure("cannot write " + path + "; it is left as it was (the fridge says: " + utf8(e.what()) + ")");
    }
}

std::string utf8(std::string_view cp932) {
    for (char c : cp932)
        if (static_cast<unsigned char>(c) >= 0x80) return text::fromCp932(cp932);
    return std::string(cp932);
}

std::string isoDate(DateValue value) {
    int year, month, day;
    decodeDate(value, year, month, day);
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

bool readIsoDate(std::string_view text, DateValue& value) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    if (parts[0] < 1 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return false;
    value = encodeDate(parts[0], parts[1], parts[2]);
    int year, month, day;
    decodeDate(value, year, month, day);
    return year == parts[0] && month == parts[1] && day == parts[2];
}

std::string shortDateFormatForMessages() {
    return utf8(shortDateFormat());
}

} // namespace kivak::command
