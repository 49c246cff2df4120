#pragma once
// Where the command finds the fridge's files, reading them the way the program does, and the texts it shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/model/model.h"
#include "core/system/files.h"
#include "core/text/dates.h"
#include "failure.h"

namespace kivak {
class StoreFileBytes;
}

namespace kivak::command {

// Whether a reason for which a file could not be read is one of those.
bool cannotOpen(const FileReadError& e);

struct Place {
    std::string folder;   // with its trailing separator; the folder a fridge would run in
    std::string store;    // Foods.kvk there, or the store file that was named
    std::string settings; // Kivak.ini there
};
// The folder (or store file) given with --folder; the folder of the command's own executable when empty. A
// folder that is not there is Unreadable ("no such folder"), never an empty fridge.
Place placeOf(const std::string& given);

// The store's contents in the order the file holds them (not re-sorted by name as the program shows them);
// the contents of an empty fridge when there is no store. Read through the core's one reader: one open, no
// wait on a FIFO, no link of another user's followed. Throws Unreadable with the reason.
// `there` hears whether there was a store.
FridgeContents readStore(const std::string& path, bool* there = nullptr);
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

// The fewest bytes the whole store's contents take (each item as kivak::storedSize counts it, and the image lists):
// so that what could only make a store over the fridge's cap is refused before it is built.
uint64_t leastStoreSize(const FridgeContents& contents);

// Code page 932 -> UTF-8, straight through for plain ASCII.
std::string utf8(std::string_view cp932);
// A text for a terminal: control characters and bytes that are not UTF-8 shown as escapes (\n, \x1b), so that
// nothing read from a file can move the cursor or recolour the terminal.
std::string escaped(std::string_view utf8);
// A short quoted excerpt of a text for a message: escaped and cut to `most` characters.
std::string shown(std::string_view utf8, size_t most = 40);

// "2026-12-16"; and its reading (false for anything else, a day that the month has not included).
std::string isoDate(DateValue value);
bool readIsoDate(std::string_view text, DateValue& value);
// The store's dates as the command reads them: in the caller's short date format, else in the store's own
// when its dates were written in another (as the fridge reads them), else year first.
DateContext readingDates(const FridgeContents& contents, const Clock& clock);
DateContext readingDates(const StoreFoods& store, const Clock& clock);
// The short date format dates added to the store are written in: the store's own (every date text of it in that
// format, written back the same), else the caller's locale's, four-digit years either way; for a store without
// dates under no locale, year first (yyyy/mm/dd), the one form every reader takes, with `chosenForNoLocale` set.
struct NewDates {
    DateFormat format;
    bool chosenForNoLocale = false;
};
NewDates newDatesFormat(const FridgeContents& contents, const std::optional<DateFormat>& locale, int thisYear);
// The same for foods given as their date texts.
NewDates newDatesFormat(const foods::DateTextWalk& texts, const std::optional<DateFormat>& locale, int thisYear);
// The line that says so, for standard error.
std::string noLocaleNotice(const NewDates& dates);
// The short date format as a person reads it, e.g. "m/d/yyyy", for messages.
std::string shortDateFormatForMessages(const DateFormat& format);

} // namespace kivak::command
