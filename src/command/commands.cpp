#include "commands.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/formats/food_store.h"
#include "core/formats/settings.h"
#include "core/model/foods.h"
#include "core/store/settings_file.h"
#include "core/store/store_file.h"
#include "core/system/backups.h"
#include "core/system/files.h"
#include "core/system/folder_lock.h"
#include "core/system/rescue.h"
#include "core/text/clock.h"
#include "core/text/error.h"
#include "core/text/integers.h"
#include "food_rows.h"
#include "import_csv.h"
#include "output.h"
#include "source.h"
#include "store_json.h"

namespace kivak::command {

namespace {

const char* const kExitStatus = R"TXT(
Exit status: 0 done; 1 failed, nothing changed (for expiring: there are foods to eat); 2 wrong usage;
3 the fridge's files cannot be found or read (a folder that is not there, a store that does not read
whole, for expiring also a date it cannot read).
)TXT";

// ---- the lock

// Only the store's owner imports into it. Another user, root included, cannot meet the lock the owner's fridge
// holds (it is kept where only the owner may enter), so that fridge would write its list over the import when
// it ends; and the store would change hands, so that the owner's next saves fail. Where there is no store yet,
// the folder's owner stands for it, except in a shared sticky folder, where nobody may replace another's entry.
void refuseGuests(const Place& place) {
    struct stat info {};
    if (::stat(place.store.c_str(), &info) == 0) {
        // A FIFO or a device is no one's store: reading it refuses, and nothing is written.
        if (!S_ISREG(info.st_mode)) return;
    } else if (::stat(folderWrittenBy(place.store).c_str(), &info) != 0 || (info.st_mode & S_ISVTX)) {
        return;
    }
    if (info.st_uid == ::geteuid()) return;
    const std::string owner = userName(info.st_uid);
    throw Failure(escaped(place.store) + " is " + owner + "'s: only they import into it (their fridge would not see " +
                  "this import, and the store would become yours); run it as them: sudo -u " + owner +
                  " zumelto-foods --folder " + escaped(place.folder) + " import ...; nothing was imported");
}

// A running fridge writes its whole list when it ends and would undo the import, and so would another import
// writing meanwhile; no fridge may start on the store until the import is written. The lock covers every folder
// that the fridge's saves and this import write into, so it is met by whatever path either reached the store.
// `what` names the command in the message ("import"), `done` what it would have done ("imported").
std::unique_ptr<FolderLock> lockForImport(const Place& place, const std::string& what = "import",
                                          const std::string& done = "imported") {
    const std::string nothing = "; nothing was " + done;
    refuseGuests(place);
    auto lock = std::make_unique<FolderLock>(foldersWrittenBy({place.store, place.settings}), LockHolder::Import);
    if (lock->held()) return lock;
    if (lock->privateFolder().empty())
        throw Failure("no folder of your own to keep the lock in: " + escaped(lock->place()) +
                      " cannot be made, or is not yours alone (no link, closed to others)" + nothing);
    switch (lock->holder()) {
    case LockHolder::Fridge:
        throw Failure("a fridge is running on " + escaped(place.folder) + ": end it (its menu's last item) and " +
                      what + " again" + nothing);
    case LockHolder::Import:
        throw Failure("another import is writing to " + escaped(place.folder) + ": " + what +
                      " again once it has ended" + nothing);
    case LockHolder::Unknown:
        break;
    }
    throw Failure("a fridge or another import is using " + escaped(place.folder) + ": " + what +
                  " again once it has ended" + nothing);
}

// ---- the subcommands

// A folder without a store is an empty fridge, but also what a wrong folder looks like: one line says where the
// command looked, so that a wrong path is never silent.
void sayWhenMissing(const Place& place, bool there) {
    if (!there)
        std::cerr << "zumelto-foods: " << escaped(place.store)
                  << " is not there: an empty fridge (name the fridge's folder with --folder)\n";
}

FridgeContents readStoreSayingWhenMissing(const Place& place) {
    bool there = true;
    FridgeContents contents = readStore(place.store, &there);
    sayWhenMissing(place, there);
    return contents;
}

int listFoods(const Place& place, const Options& options) {
    static const std::vector<std::string> known = {"fresh", "near", "expired", "none", "unknown"};
    for (const std::string& status : options.statuses)
        if (std::find(known.begin(), known.end(), status) == known.end())
            throw UsageError{"--status takes fresh, near, expired, none or unknown, not " + shown(status), "list"};
    const StoreFoods store(place.store);
    sayWhenMissing(place, store.there());
    const Format format = options.has(JsonOption)  ? Format::Json
                          : options.has(CsvOption) ? Format::Csv
                                                   : Format::Aligned;
    auto keep = [&options](const FoodRow& row) {
        const std::string status = row.status.empty() ? "none" : row.status;
        return std::find(options.statuses.begin(), options.statuses.end(), status) != options.statuses.end();
    };
    printRows(FoodRows(store, readingDates(store, now)), format,
              options.statuses.empty() ? std::function<bool(const FoodRow&)>() : keep);
    return 0;
}

int listExpiring(const Place& place, const Options& options) {
    const StoreFoods store(place.store);
    sayWhenMissing(place, store.there());
    const Format format = options.has(JsonOption) ? Format::Json : options.has(CsvOption) ? Format::Csv : Format::Lines;
    // Without --days, the fridge's own rule decides: the foods it shows near or expired.
    const bool days = options.has(DaysOption);
    const long within = options.days;
    const auto expiring = [days, within](const FoodRow& row) {
        if (days) return row.daysLeft && *row.daysLeft <= within;
        return row.status == statusWord(status::Near) || row.status == statusWord(status::Expired);
    };
    // A date it cannot read is no "nothing expiring": the store's whole list is read before anything is said.
    const DateContext dates = readingDates(store, now);
    FoodRows(store, dates, true).forEach([](const Food&, FoodRow&) {}, false);
    return printRows(FoodRows(store, dates), format, expiring) ? 1 : 0;
}

int exportStore(const Place& place, const Options& options) {
    if (!options.has(JsonOption) && !options.has(CsvOption)) throw UsageError{"export needs --json or --csv", "export"};
    const FridgeContents contents = readStoreSayingWhenMissing(place);
    Output out;
    const DateContext dates = readingDates(contents, now);
    if (options.has(JsonOption))
        exportJson(contents, dates, out);
    else
        exportCsv(contents, dates, out);
    return 0;
}

// The store an import or a restore replaces, kept in the backup folder as it was.
std::string keepReplaced(const std::string& store, const std::string& nothing) {
    try {
        return keepReplacedCopy(store, now());
    } catch (const FileReadError& e) {
        throw Unreadable("cannot keep a copy of " + escaped(store) +
                         " before replacing it: " + reasonOf(e, kStoreFileLimit) + nothing);
    } catch (const Error& e) {
        throw Failure("cannot keep a copy of " + escaped(store) + " before replacing it (" + escaped(utf8(e.what())) +
                      ")" + nothing);
    }
}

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
        FridgeContents contents;
        std::optional<NewDates> written;
        try {
            contents = importJson(source, now(), locale, &written);
        } catch (const std::runtime_error& e) {
            if (dynamic_cast<const Failure*>(&e)) throw;
            throw Failure(name + ": " + e.what() + "; nothing was written");
        }
        const size_t foods = contents.foods.size(), icons = contents.palette.size();
        std::string aside;
        writeStore(place.store, std::move(contents), false, [&] {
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
    FridgeContents contents;
    std::exception_ptr unreadable;
    StoreRoom room;
    // New dates are written as the store's own are, whatever this caller's locale.
    NewDates newDates{DateFormat::fallback()};
    try {
        contents = readStore(place.store);
        newDates = newDatesFormat(contents, locale, yearOf(now()));
        room.dates = dateTextLengths(newDates.format);
        room.taken = leastStoreSize(contents);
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
    const std::vector<Food> stored = std::exchange(contents.foods, {});
    const size_t count = imported.foods.size();
    const FoodsByName foods(stored, imported.foods, written);
    writeStore(place.store, std::move(contents), std::cref(foods), [&] { lock->checkSaveInto(place.store); });
    std::cerr << "zumelto-foods: read " << imported.rows << (imported.rows == 1 ? " row" : " rows") << ", added "
              << count << (count == 1 ? " food" : " foods") << " to " << escaped(place.store)
              << (imported.encoding == Encoding::Cp932 ? " (the file read as code page 932)" : "") << "\n";
    if (newDates.chosenForNoLocale && count > 0) std::cerr << noLocaleNotice(newDates) << "\n";
    return 0;
}

std::string localTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

int listBackups(const Place& place, const Options&) {
    const std::vector<KeptStore> kept = keptStores(place.store);
    if (kept.empty()) {
        std::cerr << "zumelto-foods: no stores are kept in " << escaped(backupFolderOf(place.store)) << " yet\n";
        return 0;
    }
    for (const KeptStore& copy : kept)
        std::cout << localTime(copy.modified) << "  " << (copy.kind == KeptStore::Daily ? "day     " : "replaced")
                  << "  " << std::string(std::max<int>(0, 10 - int(std::to_string(copy.size).size())), ' ') << copy.size
                  << "  " << escaped(copy.name) << "\n";
    return 0;
}

int restoreBackup(const Place& place, const Options& options) {
    if (options.operands.size() != 1)
        throw UsageError{options.operands.empty()
                             ? "restore needs the name of a kept store (see 'zumelto-foods backups')"
                             : "restore takes one name",
                         "restore"};
    const std::string& name = options.operands[0];
    const std::string nothing = "; nothing was restored";
    const std::unique_ptr<FolderLock> lock = lockForImport(place, "restore", "restored");
    std::string bytes;
    try {
        bytes = readKeptStore(place.store, name);
    } catch (const FileReadError& e) {
        if (e.reason == FileReadError::Missing)
            throw Failure("no kept store is named " + shown(name) + " (see 'zumelto-foods backups')" + nothing);
        throw Failure("cannot read the kept store " + shown(name) + ": " + reasonOf(e, kStoreFileLimit) + nothing);
    }
    // Only what the fridge reads whole goes back in its place.
    try {
        FridgeContents contents = FridgeContents::fromLayout();
        readFoodStore(bytes, contents);
    } catch (const Error& e) {
        throw Failure("the kept store " + shown(name) + " does not read whole (" + escaped(utf8(e.what())) + ")" +
                      nothing);
    }
    lock->checkSaveInto(place.store);
    const std::string aside = keepReplaced(place.store, nothing);
    FoodStoreFile store(place.store);
    try {
        store.write(bytes);
    } catch (const Error& e) {
        throw Failure("cannot write " + escaped(place.store) +
                      "; it is left as it was (the fridge says: " + escaped(utf8(e.what())) + ")");
    }
    std::cerr << "zumelto-foods: " << escaped(place.store) << " is now " << escaped(name) << " again\n";
    if (!aside.empty()) std::cerr << "zumelto-foods: the store it replaced is kept as " << escaped(aside) << "\n";
    return 0;
}

int checkFiles(const Place& place, const Options&) {
    bool whole = true;
    // A FIFO, a link that leads nowhere and the like are no files the fridge could read: not merely damaged.
    bool opened = true;
    const std::string store = escaped(place.store), settingsFile = escaped(place.settings);
    try {
        bool there = false;
        FridgeContents contents = readStore(place.store, &there);
        if (!there) {
            std::cerr << store << ": not there; the fridge starts with no foods\n";
        } else {
            size_t unreadable = 0;
            std::string first;
            // As the fridge reads them.
            const DateContext dates = readingDates(contents, now);
            const int thisYear = dates.thisYear();
            for (size_t i = 0; i < contents.foods.size(); ++i) {
                const Food& food = contents.foods[i];
                DateValue value;
                const bool purchaseRead = dates.tryRead(food.purchaseText, thisYear, value);
                const bool bestBeforeRead =
                    food.bestBeforeText == foods::kNoDate || dates.tryRead(food.bestBeforeText, thisYear, value);
                if (purchaseRead && bestBeforeRead) continue;
                if (unreadable++ == 0)
                    first = "food " + std::to_string(i + 1) + " (" + shown(utf8(food.name)) +
                            "): " + shown(utf8(purchaseRead ? food.bestBeforeText : food.purchaseText));
            }
            std::cerr << store << ": reads whole: " << contents.foods.size() << " foods, " << contents.palette.size()
                      << " icons\n";
            if (unreadable) {
                whole = false;
                std::cerr << store << ": " << unreadable << " foods have dates that the short date format "
                          << shortDateFormatForMessages(dates.format)
                          << " of this machine cannot read (nor the format of the store's other dates, nor year "
                             "first), so the fridge will report an error when it shows its list; the first is "
                          << first << "\n";
            }
        }
    } catch (const Failure& e) {
        whole = false;
        opened = opened && !dynamic_cast<const CannotOpen*>(&e);
        std::cerr << e.what() << "\n";
    }
    try {
        SettingsList settings;
        bool there = true;
        try {
            loadSettingsFile(settings, place.settings);
        } catch (const FileReadError& e) {
            if (e.reason != FileReadError::Missing) throw;
            there = false;
        }
        if (!there) {
            std::cerr << settingsFile << ": not there; the fridge starts at its default place with no names\n";
        } else {
            foods::NameHistory history;
            history.readFrom(settings);
            for (const char* key : {"Left", "Top"}) {
                try {
                    strToInt(settings.value(key));
                } catch (const Error&) {
                    throw Failure(settingsFile + ": does not read whole: " + key + " is " +
                                  shown(utf8(settings.value(key))) +
                                  ", not a whole number, and the fridge will say so when it starts");
                }
            }
            std::cerr << settingsFile << ": reads whole: the fridge's place and " << history.names().size()
                      << " names\n";
        }
    } catch (const Failure& e) {
        whole = false;
        std::cerr << e.what() << "\n";
    } catch (const FileReadError& e) {
        whole = false;
        opened = opened && !cannotOpen(e);
        std::cerr << settingsFile << ": cannot be read: " << reasonOf(e, kSettingsFileLimit) << "\n";
    } catch (const Error& e) {
        whole = false;
        std::cerr << settingsFile << ": cannot be read (the fridge says: " << escaped(utf8(e.what())) << ")\n";
    }
    return !opened ? 3 : whole ? 0 : 1;
}

const char* const kUsage = R"TXT(Usage: zumelto-foods [--folder DIR|FILE] COMMAND [OPTIONS]

The foods of the Zumelto fridge, outside its window. COMMAND is one of:
)TXT";

const char* const kUsageEnd = R"TXT(
Options for every command:
  -f, --folder DIR|FILE  the fridge's folder, or its Foods.kvk (default: the folder this command lives in);
                         a folder without a Foods.kvk is an empty fridge, said in one line on standard error
  -h, --help             help for the command
      --version          the version
)TXT";

} // namespace

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> table = {
        {"list", "every food: status as of today, best-before date, name, purchase date, memo, icon",
         R"TXT(Usage: zumelto-foods list [--status S[,S...]] [--json|--csv] [--folder DIR|FILE]

One line per food, in the order the store holds them: status as of today (fresh, near, expired; none
without a best-before date), best-before date, name, purchase date, memo and icon caption. Dates are
ISO 8601 (2026-12-16) whatever short date format the store's texts were written in; a text that cannot be
read as a date is shown as it stands and named on standard error.

  --status S  only the foods of these statuses: fresh, near, expired, none (no best-before date) or
              unknown (a date that cannot be read), apart by commas
  --json      a JSON array of objects, for programs
  --csv       CSV with a header line (UTF-8)
Without --json or --csv: aligned columns for a terminal.
)TXT",
         JsonOption | CsvOption | StatusOption, listFoods},
        {"expiring", "the foods whose best-before date is near or past (exit status 1 when there are any)",
         R"TXT(Usage: zumelto-foods expiring [--days N] [--json|--csv] [--folder DIR|FILE]

The foods whose best-before date is within N days from today, or past, one line each, fit for a
notification, in the fridge's own words (those of its start-up notices) and then the date:
  牛乳の賞味期限が近づいています｡  2026-12-22
  鮭の賞味期限が切れています｡  2026-12-18
Without --days, the fridge's own rule: today, tomorrow and the day after are near. Foods without a
best-before date never expire. The lines are Japanese whatever the locale; --json and --csv give the
statuses as words (near, expired) for scripts. The store's dates are read in this machine's short date format, the
format of the store's own dates, or year first (2026/12/16), so that it works from cron and systemd
without a locale.

Exit status 0 when there are none, 1 when there are some, 2 wrong usage, 3 when the store or one of its
dates cannot be read; so a script can write:
  out=$(zumelto-foods expiring) || notify-send Zumelto "$out"

  --days N       how many days ahead count (0 = today only)
  --json, --csv  as for list
)TXT",
         JsonOption | CsvOption | DaysOption, listExpiring},
        {"export", "the whole store as JSON or CSV, for a backup a person can read",
         R"TXT(Usage: zumelto-foods export --json|--csv [--folder DIR|FILE] > backup

The whole store on standard output.
  --json  foods with every field (also the texts exactly as stored), the palette's captions, both icon
          lists with every icon's pictures as PNG, the food list's columns and widths;
          'zumelto-foods import --json' of it gives back the same store byte for byte.
  --csv   three tables a spreadsheet opens, each after a blank line with a header line of its own: the
          foods (their first four columns are those import reads), the palette's captions, and the food
          list's width and columns.
)TXT",
         JsonOption | CsvOption, exportStore},
        {"import", "adds the foods of a CSV file, or replaces the store with a JSON export",
         R"TXT(Usage: zumelto-foods import [--json | --encoding E] FILE [--folder DIR|FILE]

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
)TXT",
         JsonOption | EncodingOption | FileOperand, importFoods},
        {"backups", "the earlier stores kept in backups/: each day's first, and those an import or restore replaced",
         R"TXT(Usage: zumelto-foods backups [--folder DIR|FILE]

The stores kept in the folder backups/ beside Foods.kvk, one line each: when it was kept, its kind, its
size in bytes and its name, the newest of each kind first.
  day       the store as it was before the first save of that day, by the fridge or by this command
            (Foods-YYYY-MM-DD.kvk; the last seven days are kept)
  replaced  a store that import --json or restore replaced (Foods-replaced-YYYYMMDD-HHMMSS.kvk; the
            last ten are kept)
Each copy has the store's own permissions and group. Put one back with 'zumelto-foods restore NAME'.
)TXT",
         0, listBackups},
        {"restore", "puts a kept store (see backups) back in place of Foods.kvk",
         R"TXT(Usage: zumelto-foods restore NAME [--folder DIR|FILE]

Puts the kept store NAME (as 'zumelto-foods backups' lists it, e.g. Foods-2026-12-18.kvk) back in place
of Foods.kvk, byte for byte, once it reads whole as the fridge reads it. The store it replaces is kept in
backups/ as Foods-replaced-YYYYMMDD-HHMMSS.kvk, so a restore can be undone by another. A running fridge
owns its folder: restore refuses while one runs there (end it first; it saves as it ends).
)TXT",
         FileOperand, restoreBackup},
        {"check", "whether the store and the settings file read whole",
         R"TXT(Usage: zumelto-foods check [--folder DIR|FILE]

Reads Foods.kvk and Kivak.ini as the fridge would and says on standard error whether each reads whole,
and whether the store's dates read as the fridge reads them here (this machine's short date format, the
store's own, or year first). A missing file is fine: the fridge starts without it. Exit status 0 when
everything reads, 1 when something does not read whole, 3 for a folder that is not there or a file that
cannot be opened as one (a FIFO, a device or a folder in its place, a link that leads nowhere, one you
may not read).
)TXT",
         0, checkFiles},
    };
    return table;
}

namespace {

const Subcommand* find(const std::string& name) {
    for (const Subcommand& subcommand : subcommands())
        if (name == subcommand.name) return &subcommand;
    return nullptr;
}

std::string overallHelp() {
    std::string help = kUsage;
    for (const Subcommand& subcommand : subcommands()) {
        std::string name = subcommand.name;
        name.resize(12, ' ');
        help += "  " + name + subcommand.summary + "\n";
    }
    help += kUsageEnd;
    help += kExitStatus;
    help += "Run 'zumelto-foods COMMAND --help' for a command's options.\n";
    return help;
}

const char* optionName(Option option) {
    switch (option) {
    case JsonOption:
        return "--json";
    case CsvOption:
        return "--csv";
    case DaysOption:
        return "--days";
    case StatusOption:
        return "--status";
    case EncodingOption:
        return "--encoding";
    case FileOperand:
        break;
    }
    return "a file";
}

Options parse(int argc, char** argv) {
    Options a;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name=value" or "--name value".
        auto valueOf = [&](const std::string& option) -> std::optional<std::string> {
            if (arg == option) {
                if (i + 1 >= argc) throw UsageError{option + " needs a value", a.command};
                return std::string(argv[++i]);
            }
            if (arg.rfind(option + "=", 0) == 0) return arg.substr(option.size() + 1);
            return std::nullopt;
        };
        if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (auto folder = arg == "-f" ? valueOf("-f") : valueOf("--folder")) {
            if (folderGiven) throw UsageError{"--folder is given twice", a.command};
            folderGiven = true;
            a.folder = *folder;
            if (a.folder.empty()) throw UsageError{"--folder needs a folder or a store file", a.command};
        } else if (arg == "--json") {
            a.given |= JsonOption;
        } else if (arg == "--csv") {
            a.given |= CsvOption;
        } else if (auto days = valueOf("--days")) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(days->c_str(), &end, 10);
            if (days->empty() || *end || errno || value < 0 || value > 100000)
                throw UsageError{"--days needs a whole number of days from 0 to 100000, not " + shown(*days),
                                 a.command};
            a.days = value;
            a.given |= DaysOption;
        } else if (auto status = valueOf("--status")) {
            for (size_t start = 0;;) {
                const size_t comma = status->find(',', start);
                a.statuses.push_back(status->substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            a.given |= StatusOption;
        } else if (auto encoding = valueOf("--encoding")) {
            std::string e;
            for (char c : *encoding)
                if (c != '-' && c != '_') e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (e == "utf8")
                a.encoding = Encoding::Utf8;
            else if (e == "cp932" || e == "shiftjis" || e == "sjis" || e == "windows31j")
                a.encoding = Encoding::Cp932;
            else
                throw UsageError{"--encoding takes utf-8 or cp932, not " + shown(*encoding), a.command};
            a.given |= EncodingOption;
        } else if (arg == "-" || arg.empty() || arg[0] != '-') {
            if (a.command.empty())
                a.command = arg;
            else
                a.operands.push_back(arg);
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                (a.command.empty() ? a.command : a.operands.emplace_back()) = argv[i];
        } else {
            throw UsageError{"unknown option '" + escaped(arg) + "'", a.command};
        }
    }
    if (!a.operands.empty()) a.given |= FileOperand;
    return a;
}

int run(const Options& a) {
    if (a.version) {
        std::cout << "zumelto-foods " << KIVAK_VERSION << "\n";
        return 0;
    }
    if (a.command.empty()) {
        if (a.help) {
            std::cout << overallHelp();
            return 0;
        }
        throw UsageError{"a command is missing", ""};
    }
    const Subcommand* subcommand = find(a.command);
    if (!subcommand) throw UsageError{"unknown command '" + escaped(a.command) + "'", ""};
    if (a.help) {
        std::cout << subcommand->help << kExitStatus;
        return 0;
    }
    for (unsigned bit = 1; bit <= FileOperand; bit <<= 1)
        if ((a.given & bit) && !(subcommand->options & bit))
            throw UsageError{bit == FileOperand ? "unexpected '" + escaped(a.operands[0]) + "'"
                                                : std::string(optionName(static_cast<Option>(bit))) +
                                                      " is not an option of " + a.command,
                             a.command};
    if (a.has(JsonOption) && a.has(CsvOption)) throw UsageError{"--json and --csv do not go together", a.command};
    return subcommand->run(placeOf(a.folder), a);
}

} // namespace

int runCommand(int argc, char** argv) {
    // The user's locale for the collator and the short date format, as the program takes them.
    std::setlocale(LC_ALL, "");
    std::string command;
    auto statusOfFailure = [&command] { return command == "expiring" ? 3 : 1; };
    try {
        const Options options = parse(argc, argv);
        command = options.command;
        const int status = run(options);
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "zumelto-foods: cannot write the output"
                      << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
            return statusOfFailure();
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << "zumelto-foods: " << e.message << "\nTry 'zumelto-foods "
                  << (e.command.empty() ? "" : e.command + " ") << "--help'.\n";
        return 2;
    } catch (const Unreadable& e) {
        std::cerr << "zumelto-foods: " << e.what() << "\n";
        return 3;
    } catch (const Failure& e) {
        std::cerr << "zumelto-foods: " << e.what() << "\n";
        return statusOfFailure();
    } catch (const kivak::Error& e) {
        std::cerr << "zumelto-foods: " << escaped(utf8(e.what())) << "\n";
        return statusOfFailure();
    } catch (const std::bad_alloc&) {
        std::cerr << "zumelto-foods: out of memory; nothing was written\n";
        return statusOfFailure();
    } catch (const std::exception& e) {
        std::cerr << "zumelto-foods: " << escaped(e.what()) << "\n";
        return statusOfFailure();
    }
}

} // namespace kivak::command
