#pragma once
// The food store file, read and written the one way the program does it: whatever writes the store goes through
// here, so that a store that could not be read is never overwritten blind.
#include <functional>
#include <string>
#include <utility>

#include "core/model.h"

namespace kivak {

class FoodStoreFile {
public:
    // `path` is asked anew each time the file is read or written, so that the store of a folder renamed meanwhile
    // is still the one read and written.
    explicit FoodStoreFile(std::function<std::string()> path) : path_(std::move(path)) {}
    explicit FoodStoreFile(std::string path) : path_([path = std::move(path)] { return path; }) {}
    std::string path() const { return path_(); }

    // Reads the store when there is one (nothing when there is none). On a failure what was read before it
    // stays in `contents`, the store counts as unread, and the error is thrown.
    void load(FridgeContents& contents);
    // Writes the store for `contents`, built whole in memory first, so that a store that cannot be built never
    // touches the file, and replaced loss-free. A store on disk that did not load whole is first moved aside
    // ("<store>.damaged-<time>"), never overwritten: `setAsideAs` hears its new name before the store is written.
    // Throws the write error, the old file left as it was.
    void save(const FridgeContents& contents, const std::function<void(const std::string&)>& setAsideAs = {});
    // Whether the store on disk did not load whole, so that the next save moves it aside.
    bool unread() const { return unread_; }

private:
    std::function<std::string()> path_;
    bool unread_ = false;
};

} // namespace kivak
