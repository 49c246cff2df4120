#include "core/store_file.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/food_store.h"
#include "core/rescue.h"

namespace kivak {

void FoodStoreFile::load(FridgeContents& contents) {
    const std::string path = path_();
    if (!fileExists(path)) return;
    try {
        readFoodStoreFile(path, contents);
    } catch (...) {
        unread_ = fileExists(path);
        throw;
    }
}

void FoodStoreFile::save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs) {
    const std::string bytes = writeFoodStore(contents);
    const std::string path = path_();
    if (unread_) {
        // Renaming needs no read access, so even a store the user may not read is kept.
        const std::string setAside = fileExists(path) ? moveAside(path, "damaged", now()) : std::string();
        unread_ = false;
        if (!setAside.empty() && setAsideAs) setAsideAs(setAside);
    }
    writeWholeFile(path, bytes);
}

} // namespace kivak
