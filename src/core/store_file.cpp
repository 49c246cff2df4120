#include "core/store_file.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/food_store.h"
#include "core/rescue.h"

namespace kivak {

void FoodStoreFile::load(FridgeContents& contents) {
    if (!fileExists(path_)) return;
    try {
        readFoodStoreFile(path_, contents);
    } catch (...) {
        unread_ = fileExists(path_);
        throw;
    }
}

void FoodStoreFile::save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs) {
    const std::string bytes = writeFoodStore(contents);
    if (unread_) {
        // Renaming needs no read access, so even a store the user may not read is kept.
        const std::string setAside = fileExists(path_) ? moveAside(path_, "damaged", now()) : std::string();
        unread_ = false;
        if (!setAside.empty() && setAsideAs) setAsideAs(setAside);
    }
    writeWholeFile(path_, bytes);
}

} // namespace kivak
