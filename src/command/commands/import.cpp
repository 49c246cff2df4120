// import: the foods of a CSV file added, or the store replaced with a JSON export.
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "commands.h"
#include "commands/common.h"
#include "core/formats/food_store.h"
#include "core/system/folder_lock.h"
#include "core/text/clock.h"
#include "failure.h"
#include "import_csv.h"
#include "packed_store_foods.h"
#include "place.h"
#include "shown_text.h"
#include "source.h"
#include "store_dates.h"
#include "store_files.h"
#include "store_json.h"
#include "store_size.h"

namespace kivak::command {

namespace {

const char* const kHelp = R"TXT(Usage: zumelto-foods import [--json | --encoding E] FILE [--folder DIR|FILE]

Without --json: adds the foods of a CSV file (a header line naming the columns name, purchase,
best-before, memo; other columns are passed over) to the store, as the fridge's entry dialog adds them:
status computed, names and memos at most 255 bytes of code page 932, and each food put among the others
by name, as the fridge keeps its list. Dates are year-month-day (2026-12-16), year first with / or ., or
in this machine's short date format; an empty purchase date is today, an empty best-before date (or
-----) none. They are written in the format of the store's own dates (this machine's for a store
without dates; without a locale, year first as 2026/12/16, and it says so). A text code page 932 cannot hold is refused, invisible characters (U+200B, U+FEFF, variation
selectors) included; after twenty bad rows the rest is not read. Blank lines are passed over (more than
4 MiB of them in a row is no file of foods); a CSV export's foods import as they stand.

  --encoding E  utf-8 or cp932 (Shift_JIS, as Japanese spreadsheets save CSV); without it, a file that
                is not UTF-8 is read as code page 932

With --json: replaces the store with a JSON export of zumelto-foods (a byte-order mark is fine). What the
store cannot hold as given is refused, never changed, and so is what the fridge would change once it shows
it (a negative list or column size, a stored status other than -1 to 2); the store it replaces is kept in
backups/ beside it as Foods-replaced-YYYYMMDD-HHMMSS.kvk (the last ten such copies are kept; see
'zumelto-foods backups').

Everything is checked before anything is written: a bad row is named with its line number, a store the
fridge could not read (over its 256 MiB) is refused, and the store stays as it was. The store is written
whole and atomically. A running fridge owns its folder: import refuses while one runs there. FILE may be
- for standard input; at most 3.5 GiB is read.
)TXT";

int importFoods(const Place& place, const Options& options) {
    if (options.operands.size() != 1)
        throw UsageError{options.operands.empty() ? "import needs a file" : "import takes one file", "import"};
    if (options.has(JsonOption) && options.has(EncodingOption))
        throw UsageError{"--encoding is for CSV files; JSON is UTF-8", "import"};
    const std::string& file = options.operands[0];
    const std::unique_ptr<FolderLock> lock = lockForImport(place);
    Source source(file);
    const std::string name = file == "-" ? "standard input" : escaped(file);
    // The caller's locale, read once: the file's dates are read in its format, and new dates follow it where the
    // store has none of its own to follow.
    const std::optional<DateFormat> locale = DateFormat::chosenInLocale();
    if (options.has(JsonOption)) {
        JsonRestore restored;
        std::optional<NewDates> written;
        try {
            restored = importJsonPacked(source, now(), locale, &written);
        } catch (const Failure& e) {
            // A fault of the file is named with the file; a failure to read it says already which it is.
            if (e.kind() != Failure::Kind::BadData && e.kind() != Failure::Kind::CutShort) throw;
            throw Failure(name + ": " + e.what() + "; nothing was written");
        } catch (const Error& e) {
            throw Failure(name + ": " + inEnglish(e) + "; nothing was written");
        }
        // The foods stay packed as they were read, each made only as the store is written and checked.
        const size_t foods = restored.foods.size(), icons = restored.contents.palette.size();
        std::string aside;
        writeWholeStore(place.store, std::move(restored.contents), std::cref(restored.foods), [&] {
            lock->checkSaveInto(place.store);
            aside = keepReplaced(place.store, "; nothing was imported");
        });
        std::cerr << "zumelto-foods: " << escaped(place.store) << " now holds the " << foods << " foods and " << icons
                  << " icons of " << name << "\n";
        if (!aside.empty()) std::cerr << "zumelto-foods: the store it replaced is kept as " << escaped(aside) << "\n";
        if (written && written->chosenForNoLocale) std::cerr << noLocaleNotice(*written) << "\n";
        return 0;
    }
    // The store first, for the room its foods leave: an input that could only make a store over the fridge's cap
    // is refused as soon as that is certain. Should the store not read, a bad row is still named first.
    // The store's foods are kept packed: as Food values they would take more than the store itself.
    FridgeContents contents;
    PackedStoreFoods stored;
    std::exception_ptr unreadable;
    StoreRoom room;
    // New dates are written as the store's own are, whatever this caller's locale.
    NewDates newDates{DateFormat::fallback()};
    try {
        uint64_t foodBytes = 0;
        contents = readStore(place.store, [&](Food&& food) {
            foodBytes += storedSize(food);
            stored.push_back(food);
        });
        newDates = newDatesFormat(
            [&stored](const std::function<bool(const std::string&)>& each) { return stored.eachDateText(each); },
            locale, yearOf(now()));
        room.dates = dateTextLengths(newDates.format);
        room.taken = leastStoreSize(contents) + foodBytes;
    } catch (const Failure&) {
        unreadable = std::current_exception();
    }
    CsvImport imported = readCsvFoods(source, now(), locale.value_or(DateFormat::fallback()), options.encoding, room);
    if (!imported.faults.empty()) {
        for (const std::string& fault : imported.faults)
            std::cerr << "zumelto-foods: " << name << ", " << fault << "\n";
        if (imported.notReadAfter)
            std::cerr << "zumelto-foods: " << name << ": stopped after " << imported.faults.size()
                      << " bad rows; the rows after line " << imported.notReadAfter << " were not looked at\n";
        throw Failure("nothing was imported: " + escaped(place.store) + " is as it was");
    }
    if (unreadable) std::rethrow_exception(unreadable);
    const DateContext written{newDates.format, std::nullopt, now};
    // The new foods stay packed as they were read, each made only as the store is written and checked.
    const size_t count = imported.foods.size();
    const FoodsByName foods(std::cref(stored), imported.foods, written);
    writeStore(place.store, std::move(contents), std::cref(foods), [&] { lock->checkSaveInto(place.store); });
    std::cerr << "zumelto-foods: read " << imported.rows << (imported.rows == 1 ? " row" : " rows") << ", added "
              << count << (count == 1 ? " food" : " foods") << " to " << escaped(place.store)
              << (imported.encoding == Encoding::Cp932 ? " (the file read as code page 932)" : "") << "\n";
    if (newDates.chosenForNoLocale && count > 0) std::cerr << noLocaleNotice(newDates) << "\n";
    return 0;
}

} // namespace

const Subcommand importCommand = {"import", "adds the foods of a CSV file, or replaces the store with a JSON export",
                                  kHelp, JsonOption | EncodingOption | FileOperand, importFoods};

} // namespace kivak::command
