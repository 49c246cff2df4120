#pragma once
// The food store file, read and written the one way the program does it: whatever writes the store goes
// through here, so that a store that could not be read is never overwritten blind, and nothing is written that
// the fridge would refuse to read.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/formats/food_store.h"
#include "core/model/model.h"
#include "core/text/clock.h"
#include "core/text/error.h"

namespace kivak {

class FoodStoreFile {
public:
    // The store beside the executable.
    FoodStoreFile();
    // A store at a path of its own, as the command names one. `clock` dates the day's backup and a store set aside.
    explicit FoodStoreFile(std::string path, Clock clock = now)
        : path_([path = std::move(path)] { return path; }), clock_(std::move(clock)) {}
    // `path` is asked anew each time the file is read or written, so that the store of a folder renamed meanwhile
    // is still the one read and written.
    explicit FoodStoreFile(std::function<std::string()> path, Clock clock = now)
        : path_(std::move(path)), clock_(std::move(clock)) {}

    std::string path() const { return path_(); }

    // Reads the store when there is one (nothing when there is none). On a failure what was read before it
    // stays in `contents`, the store counts as unread, and the error is thrown.
    void load(FridgeContents& contents);
    // Writes the store for `contents`, built whole in memory first, so that a store that cannot be built never
    // touches the file, and replaced loss-free. A store on disk that did not load whole is first moved aside
    // ("<store>.damaged-<time>"), never overwritten: `setAsideAs` hears its new name before the store is written.
    // Throws the write error, the old file left as it was.
    void save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs = {});
    // Writes bytes made by checkedBytes, as save writes. Before the first write of each day the store as it stood
    // is kept in the backup folder beside it; a copy that cannot be made does not stop the write (a folder that
    // someone else planted must not keep the fridge from saving): backupError() then says why.
    void write(std::string_view bytes, const std::function<void(const std::string&)>& setAsideAs = {});
    // Why the last write kept no copy of the day's first store; none when it did or needed none.
    const std::optional<Error>& backupError() const { return backupFailure_; }
    // Whether the store on disk did not load whole, so that the next save moves it aside.
    bool unread() const { return unread_; }
    // Called with the store's path before anything is written or moved aside; what it throws stops the save.
    void checkBeforeWriting(std::function<void(const std::string&)> check) { check_ = std::move(check); }

    // The store's bytes for contents that came from outside, checked against everything the fridge's reader
    // enforces: within the size it reads (checked first), read back whole, and read back as the same contents,
    // so that nothing is changed on the way. The contents are let go part by part as they are written, and the
    // bytes page by page as they are read back (the contents read back then write them again, checked to be the
    // same), so that a store is never held whole beside its bytes. With `onlyFoods`, for foods added to a store
    // as it was read, only the foods must read back the same: the rest is as the store had it, and the fridge
    // would write it the same way on its next save; the bytes are then kept as they are read back. Throws
    // StoreCheckError.
    static std::string checkedBytes(FridgeContents contents, bool onlyFoods = false);
    // The same with only the foods to read back the same, the store's foods those of the walk (contents.foods is
    // not written): neither the foods given nor those read back are ever held together.
    static std::string checkedBytes(FridgeContents contents, const FoodWalk& foods);

private:
    std::function<std::string()> path_;
    Clock clock_ = now;
    std::function<void(const std::string&)> check_;
    bool unread_ = false;
    std::optional<Error> backupFailure_;
};

// The store's reader (formats/food_store.h) over bytes that are not needed afterwards: their pages are given
// back as they are applied, and what is left of them is no store.
void readFoodStoreGivingBack(std::string& bytes, FridgeContents& contents);
// The store's reader over the file at the path, whose bytes are given back page by page as they are applied.
// Throws "ファイル %s は開けません" when it cannot be read.
void readFoodStoreFile(const std::string& path, FridgeContents& contents);

} // namespace kivak
