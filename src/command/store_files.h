#pragma once
// The command's reading and writing of the fridge's store, the way the program reads it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/model/model.h"
#include "core/system/files.h"
#include "failure.h"

namespace kivak {
class StoreFileBytes;
}

namespace kivak::command {

// Whether a reason for which a file could not be read is one the command reports as CannotOpen.
bool cannotOpen(const FileReadError& e);

// The store's contents in the order the file holds them (not re-sorted by name as the program shows them);
// the contents of an empty fridge when there is no store. Read through the core's one reader: one open, no
// wait on a FIFO, no link of another user's followed. Throws Unreadable with the reason.
// `there` hears whether there was a store.
FridgeContents readStore(const std::string& path, bool* there = nullptr);
// The same, each food handed to `eachFood` in the file's order rather than kept: contents.foods stays empty.
FridgeContents readStore(const std::string& path, const FoodSink& eachFood, bool* there = nullptr);
// The store read whole as readStore reads it, but its foods not kept: a store of millions of small foods takes
// several times its size as foods. Its bytes are held, and forEachFood reads the foods from them again, as often
// as it is called, in the file's order; the store may change on disk meanwhile without changing them.
class StoreFoods {
public:
    explicit StoreFoods(const std::string& path);
    ~StoreFoods();
    // Everything but the foods.
    const FridgeContents& contents() const { return contents_; }
    size_t size() const { return count_; }
    // Whether there was a store (without one, an empty fridge's contents).
    bool there() const { return there_; }
    void forEachFood(const std::function<void(const Food&)>& each) const;

private:
    FridgeContents contents_;
    size_t count_ = 0;
    bool there_ = false;
    std::unique_ptr<StoreFileBytes> bytes_;
};
// Writes contents that came from outside: checked first as the fridge will read them (its size cap, then read
// back to the same bytes), through the core's store file, whole and atomically. Throws Failure with the reason,
// nothing written.
// `onlyFoodsAdded`: foods were added to the store as it was read, and only they need to read back the same.
// `beforeWriting` runs once the bytes have passed, just before the file is replaced.
void writeStore(const std::string& path, FridgeContents contents, bool onlyFoodsAdded,
                const std::function<void()>& beforeWriting = {});

// The same with only the foods to read back the same, the store's foods those of the walk (contents.foods is not
// written).
void writeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                const std::function<void()>& beforeWriting = {});
// Contents that came from outside whole, their foods those of the walk: everything but the foods is checked alone as
// the first form checks it (read back, written again to the same bytes), the foods as the second.
void writeWholeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                     const std::function<void()>& beforeWriting = {});

} // namespace kivak::command
