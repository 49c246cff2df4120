#include "store_files.h"

#include <iostream>
#include <utility>

#include "core/formats/food_store.h"
#include "core/store/store_check_error.h"
#include "core/store/store_file.h"
#include "core/system/files.h"
#include "core/system/store_bytes.h"
#include "core/text/error.h"
#include "failure.h"
#include "shown_text.h"
#include "source.h"

namespace kivak::command {

namespace {

// Runs `read` on the store's contents as the command reads them, turning what the reader throws into the
// command's failures; false when there is no store (the contents are then an empty fridge's).
template <class Read> bool readAsCommand(const std::string& path, FridgeContents& contents, Read&& read) {
    contents = FridgeContents::fromLayout();
    // The program sorts by name as it loads; the command keeps the order the file has.
    contents.sortColumn = -1;
    try {
        read(contents);
    } catch (const FileReadError& e) {
        if (e.reason == FileReadError::Missing) {
            contents = FridgeContents::fromLayout();
            contents.sortColumn = -1;
            return false;
        }
        const std::string why = "cannot read " + escaped(path) + ": " + reasonOf(e, kStoreFileLimit);
        if (cannotOpen(e)) throw CannotOpen(why);
        throw Unreadable(why);
    } catch (const Error& e) {
        throw Unreadable(escaped(path) + " does not read whole as a food store (the fridge says: " + inEnglish(e) +
                         ")");
    }
    contents.sortColumn = -1;
    return true;
}

} // namespace

FridgeContents readStore(const std::string& path, bool* there) {
    FridgeContents contents;
    const bool found = readAsCommand(path, contents, [&path](FridgeContents& into) { readFoodStoreFile(path, into); });
    if (there) *there = found;
    return contents;
}

FridgeContents readStore(const std::string& path, const FoodSink& eachFood, bool* there) {
    FridgeContents contents;
    const bool found = readAsCommand(path, contents, [&](FridgeContents& into) {
        const StoreFileBytes file(path);
        readFoodStore(file.bytes(), into, eachFood);
    });
    if (there) *there = found;
    return contents;
}

StoreFoods::StoreFoods(const std::string& path) {
    there_ = readAsCommand(path, contents_, [&](FridgeContents& into) {
        auto file = std::make_unique<StoreFileBytes>(path);
        readFoodStore(file->bytes(), into, [this](Food&&) { ++count_; });
        bytes_ = std::move(file);
    });
}

StoreFoods::~StoreFoods() = default;

void StoreFoods::forEachFood(const std::function<void(const Food&)>& each) const {
    if (bytes_) readStoredFoods(bytes_->bytes(), [&each](Food&& food) { each(food); });
}

bool cannotOpen(const FileReadError& e) {
    return e.reason != FileReadError::Missing && e.reason != FileReadError::TooLarge;
}

namespace {

// Writes the bytes `checked` makes, its StoreCheckError said as the command says it.
void writeChecked(const std::string& path, const std::function<std::string()>& checked,
                  const std::function<void()>& beforeWriting) {
    std::string bytes;
    try {
        bytes = checked();
    } catch (const StoreCheckError& e) {
        switch (e.reason) {
        case StoreCheckError::TooLarge:
            throw Failure("the store would be " + sizeForPeople(e.size) + ", over the " +
                          sizeForPeople(kStoreFileLimit) +
                          " the fridge reads, and the fridge would start empty; nothing was written");
        case StoreCheckError::Unreadable:
            throw Failure("the fridge could not read the store this would give (" + inEnglish(*e.cause()) +
                          "); nothing was written");
        case StoreCheckError::Changed:
            break;
        }
        throw Failure("the store cannot hold " + e.part +
                      " as given: the fridge would read it back otherwise; nothing was written");
    }
    if (beforeWriting) beforeWriting();
    FoodStoreFile store(path);
    try {
        store.write(bytes);
    } catch (const Error& e) {
        throw Failure("cannot write " + escaped(path) + "; it is left as it was (the fridge says: " + inEnglish(e) +
                      ")");
    }
    if (store.backupError())
        std::cerr << "zumelto-foods: warning: today's copy of the store as it was could not be kept ("
                  << inEnglish(*store.backupError()) << ")\n";
}

} // namespace

void writeStore(const std::string& path, FridgeContents contents, bool onlyFoodsAdded,
                const std::function<void()>& beforeWriting) {
    writeChecked(
        path, [&] { return FoodStoreFile::checkedBytes(std::move(contents), onlyFoodsAdded); }, beforeWriting);
}

void writeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                const std::function<void()>& beforeWriting) {
    writeChecked(
        path, [&] { return FoodStoreFile::checkedBytes(std::move(contents), foods); }, beforeWriting);
}

void writeWholeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                     const std::function<void()>& beforeWriting) {
    writeChecked(
        path,
        [&] {
            // The foods take no part in how the rest is written: checked without them, the rest is checked whole.
            // The rest is then read again from the bytes it was checked in, which read back as it was given, rather
            // than copied before: a store of large pictures would be held three times at once, as the pictures
            // twice and as the bytes.
            const int sortColumn = contents.sortColumn;
            contents.foods.clear();
            std::string rest = FoodStoreFile::checkedBytes(std::move(contents), false);
            FridgeContents checked = FridgeContents::fromLayout();
            checked.sortColumn = sortColumn;
            readFoodStoreGivingBack(rest, checked);
            rest = std::string();
            checked.sortColumn = sortColumn;
            return FoodStoreFile::checkedBytes(std::move(checked), foods);
        },
        beforeWriting);
}

} // namespace kivak::command
