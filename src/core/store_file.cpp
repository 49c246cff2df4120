/*
 * Loads and saves the food store, with one flag carried between the two. A load that fails sets
 * unread_, and the next write moves that file aside before the new bytes take its name.
 * checkedBytes stays in memory and proves by a round trip that contents can be read back.
 */
#include "core/store_file.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/food_store.h"
#include "core/paths.h"
#include "core/rescue.h"

namespace kivak {

std::string FoodStoreFile::path() const {
    return path_.empty() ? foodStorePath() : path_;
}

void FoodStoreFile::load(FridgeContents& contents) {
    const std::string path = this->path();
    if (!fileExists(path)) return;
    try {
        readFoodStoreFile(path, contents);
    } catch (...) {
        // A file gone by now leaves nothing to move aside, so the flag stays down.
        unread_ = fileExists(path);
        throw;
    }
}

void FoodStoreFile::save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs) {
    write(writeFoodStore(contents), setAsideAs);
}

void FoodStoreFile::write(std::string_view bytes, const std::function<void(const std::string&)>& setAsideAs) {
    const std::string path = this->path();
    if (unread_) {
        // Renaming needs no read access, so even a store the user may not read is kept.
        const std::string setAside = fileExists(path) ? moveAside(path, "damaged", now()) : std::string();
        // Cleared only after the move: if moveAside throws, the next save tries it again instead
        // of overwriting the file.
        unread_ = false;
        if (!setAside.empty() && setAsideAs) setAsideAs(setAside);
    }
    writeWholeFile(path, bytes);
}

std::string FoodStoreFile::checkedBytes(FridgeContents contents) {
    const int sortColumn = contents.sortColumn;
    std::string bytes = writeFoodStore(contents);
    // Emptied before the read back, so that two full contents are not held at once.
    contents = FridgeContents();
    if (bytes.size() > kStoreFileLimit)
        throw StoreCheckError("the store would be larger than the fridge reads", StoreCheckError::TooLarge,
                              bytes.size());
    FridgeContents readBack = FridgeContents::fromLayout();
    readBack.sortColumn = sortColumn;
    try {
        readFoodStore(bytes, readBack);
    } catch (const Error& e) {
        throw StoreCheckError(e.what(), StoreCheckError::Unreadable, bytes.size());
    }
    // Comparing bytes, not fields, catches whatever the reader dropped or altered, provided the
    // writer puts it out.
    if (writeFoodStore(readBack) != bytes)
        throw StoreCheckError("the store would not read back as it was written", StoreCheckError::Changed,
                              bytes.size());
    return bytes;
}

} // namespace kivak
