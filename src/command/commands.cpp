#include "commands.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>

#include "core/clock.h"
#include "core/error.h"
#include "core/files.h"
#include "core/folder_lock.h"
#include "core/food_store.h"
#include "core/foods.h"
#include "core/integers.h"
#include "core/settings.h"
#include "import_csv.h"
#include "output.h"
#include "store_json.h"

namespace kivak::command {

namespace {

// The first faults of a bad import are named; the rest are counted.
constexpr size_t kFaultsNamed = 20;

std::string readInput(const std::string& file) {
    if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    try {
        return readWholeFile(file);
    } catch (const Error&) {
        throw Failure("cannot read " + file + ": " + std::strerror(errno));
    }
}

// A running fridge writes its whole list when it ends and would undo the import, and so would another import
// writing meanwhile; no fridge may start on the store until the import is written. The lock covers every folder
// that the fridge's saves and this import write into, so it is met by whatever path either reached the store.
std::unique_ptr<FolderLock> lockForImport(const Place& place) {
    auto lock = std::make_unique<FolderLock>(foldersWrittenBy({place.store, place.settings}), LockHolder::Import);
    if (lock->held()) return lock;
    if (lock->privateFolder().empty())
        throw Failure("no folder of your own to keep the lock in (/run/user/<uid>, ~/.cache/zumelto or "
                      "/tmp/zumelto-<uid>, each yours and closed to others); nothing was imported");
    switch (lock->holder()) {
    case LockHolder::Fridge:
        throw Failure("a fridge is running on " + place.folder +
                      ": end it (its menu's last item) and import again; nothing was imported");
    case LockHolder::Import:
        throw Failure("another import is writing to " + place.folder +
                      ": import again once it has ended; nothing was imported");
    case LockHolder::Unknown:
        break;
    }
    throw Failure("a fridge or another import is using " + place.folder +
                  ": import again once it has ended; nothing was imported");
}

} // namespace

int listFoods(const Place& place, Format format) {
    const FridgeContents contents = readStore(place.store);
    printRows(FoodRows(contents, now()), format);
    return 0;
}

int listExpiring(const Place& place, Format format, std::optional<long> days) {
    const FridgeContents contents = readStore(place.store);
    // Without --days, the fridge's own rule decides: the foods it shows near or expired.
    const auto expiring = [days](const FoodRow& row) {
        if (days) return row.daysLeft && *row.daysLeft <= *days;
        return row.status == statusWord(status::Near) || row.status == statusWord(status::Expired);
    };
    const size_t found = printRows(FoodRows(contents, now()), format, expiring);
    return found ? 1 : 0;
}

int exportStore(const Place& place, bool json) {
    const FridgeContents contents = readStore(place.store);
    Output out;
    if (json)
        exportJson(contents, now(), out);
    else
        exportCsv(contents, now(), out);
    return 0;
}

int importFile(const Place& place, const std::string& file, bool json) {
    const std::unique_ptr<FolderLock> lock = lockForImport(place);
    const std::string source = file == "-" ? "standard input" : file;
    if (json) {
        FridgeContents contents;
        try {
            contents = importJson(readInput(file));
        } catch (const std::runtime_error& e) {
            throw Failure(source + ": " + e.what() + "; nothing was written");
        }
        writeStore(place.store, contents, true);
        std::cerr << "zumelto-foods: " << place.store << " now holds the " << contents.foods.size() << " foods and "
                  << contents.palette.size() << " icons of " << source << "\n";
        return 0;
    }
    CsvImport imported = readCsvFoods(readInput(file), now());
    if (!imported.faults.empty()) {
        for (size_t i = 0; i < imported.faults.size() && i < kFaultsNamed; ++i)
            std::cerr << "zumelto-foods: " << source << ", " << imported.faults[i] << "\n";
        if (imported.faults.size() > kFaultsNamed)
            std::cerr << "zumelto-foods: " << source << ": " << imported.faults.size() - kFaultsNamed
                      << " more bad rows\n";
        throw Failure("nothing was imported: " + place.store + " is as it was");
    }
    const size_t count = imported.foods.size();
    FridgeContents contents = readStore(place.store, count);
    foods::insertByName(contents.foods, std::move(imported.foods));
    writeStore(place.store, contents);
    std::cerr << "zumelto-foods: added " << count << " foods to " << place.store << "\n";
    return 0;
}

int checkFiles(const Place& place) {
    bool whole = true;
    if (!fileExists(place.store)) {
        std::cerr << place.store << ": not there; the fridge starts with no foods\n";
    } else {
        try {
            FridgeContents contents = readStore(place.store);
            size_t unreadable = 0;
            std::string first;
            for (size_t i = 0; i < contents.foods.size(); ++i) {
                const Food& food = contents.foods[i];
                DateValue value;
                const bool purchaseRead = tryStrToDate(food.purchaseText, value);
                const bool bestBeforeRead =
                    food.bestBeforeText == foods::kNoDate || tryStrToDate(food.bestBeforeText, value);
                if (purchaseRead && bestBeforeRead) continue;
                if (unreadable++ == 0)
                    first = "food " + std::to_string(i + 1) + " (" + utf8(food.name) + "): \"" +
                            utf8(purchaseRead ? food.bestBeforeText : food.purchaseText) + "\"";
            }
            std::cerr << place.store << ": reads whole: " << contents.foods.size() << " foods, "
                      << contents.palette.size() << " icons\n";
            if (unreadable) {
                whole = false;
                std::cerr << place.store << ": " << unreadable << " foods have dates that the short date format "
                          << shortDateFormatForMessages()
                          << " of this machine cannot read, so the fridge will report an error when it shows its "
                             "list; the first is "
                          << first << "\n";
            }
        } catch (const Failure& e) {
            whole = false;
            std::cerr << e.what() << "\n";
        }
    }
    if (!fileExists(place.settings)) {
        std::cerr << place.settings << ": not there; the fridge starts at its default place with no names\n";
    } else {
        try {
            SettingsList settings;
            settings.loadFromFile(place.settings);
            foods::NameHistory history;
            history.readFrom(settings);
            for (const char* key : {"Left", "Top"}) {
                try {
                    strToInt(settings.value(key));
                } catch (const Error&) {
                    throw Failure(place.settings + ": does not read whole: " + key + " is \"" +
                                  utf8(settings.value(key)) + "\", not a whole number, and the fridge will say so " +
                                  "when it starts");
                }
            }
            std::cerr << place.settings << ": reads whole: the fridge's place and " << history.names().size()
                      << " names\n";
        } catch (const Failure& e) {
            whole = false;
            std::cerr << e.what() << "\n";
        } catch (const Error& e) {
            whole = false;
            std::cerr << place.settings << ": cannot be read (the fridge says: " << utf8(e.what()) << ")\n";
        }
    }
    return whole ? 0 : 1;
}

} // namespace kivak::command
