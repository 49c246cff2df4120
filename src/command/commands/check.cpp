// check: whether the fridge's files read whole.
#include <iostream>

#include "commands.h"
#include "core/formats/settings.h"
#include "core/model/foods.h"
#include "core/store/settings_file.h"
#include "core/system/files.h"
#include "core/text/clock.h"
#include "core/text/error.h"
#include "core/text/integers.h"
#include "failure.h"
#include "place.h"
#include "shown_text.h"
#include "source.h"
#include "store_dates.h"
#include "store_files.h"

namespace kivak::command {

namespace {

const char* const kHelp = R"TXT(Usage: zumelto-foods check [--folder DIR|FILE]

Reads Foods.kvk and Kivak.ini as the fridge would and says on standard error whether each reads whole,
and whether the store's dates read as the fridge reads them here (this machine's short date format, the
store's own, or year first). A missing file is fine: the fridge starts without it. Exit status 0 when
everything reads, 1 when something does not read whole, 3 for a folder that is not there or a file that
cannot be opened as one (a FIFO, a device or a folder in its place, a link that leads nowhere, one you
may not read).
)TXT";

// The store and the settings are checked in separate try blocks, so a fault in one does not hide
// the state of the other. Both flags start true and are only ever cleared; the status is worked
// out from them at the end.
int checkFiles(const Place& place, const Options&) {
    bool whole = true;
    // A FIFO, a link that leads nowhere and the like are no files the fridge could read: not merely damaged.
    bool opened = true;
    const std::string store = escaped(place.store), settingsFile = escaped(place.settings);
    try {
        bool there = false;
        // A store that is not there comes back through the flag and not as a Failure, so it leaves
        // both flags alone and the status can still be 0.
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
                // Needed only as a place for tryRead to write to; what counts is whether the text
                // could be read.
                DateValue value;
                const bool purchaseRead = dates.tryRead(food.purchaseText, thisYear, value);
                // The no-date mark is accepted for the best-before date alone; a purchase date
                // with that text still has to pass tryRead.
                const bool bestBeforeRead =
                    food.bestBeforeText == foods::kNoDate || dates.tryRead(food.bestBeforeText, thisYear, value);
                if (purchaseRead && bestBeforeRead) continue;
                // Every such food is counted, but only the first is described, numbered from 1.
                // Its purchase date is the one shown when both dates fail.
                if (unreadable++ == 0)
                    first = "food " + std::to_string(i + 1) + " (" + shown(utf8(food.name)) +
                            "): " + shown(utf8(purchaseRead ? food.bestBeforeText : food.purchaseText));
            }
            std::cerr << store << ": reads whole: " << contents.foods.size() << " foods, " << contents.palette.size()
                      << " icons\n";
            if (unreadable) {
                // The store was read whole as a file, yet unreadable dates still make the check
                // fail with status 1.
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
        // A store that cannot be opened leads to 3, while any other Failure leaves opened as it is
        // and leads to 1.
        opened = opened && e.kind() != Failure::Kind::CannotOpen;
        std::cerr << e.what() << "\n";
    }
    try {
        SettingsList settings;
        bool there = true;
        try {
            loadSettingsFile(settings, place.settings);
        } catch (const FileReadError& e) {
            // Only a missing file is accepted here. Any other reason is thrown on to the outer
            // handlers, which report it and choose between 1 and 3.
            if (e.reason != FileReadError::Missing) throw;
            there = false;
        }
        if (!there) {
            std::cerr << settingsFile << ": not there; the fridge starts at its default place with no names\n";
        } else {
            foods::NameHistory history;
            history.readFrom(settings);
            // The first bad key ends the check: if both are wrong, only Left is reported, and the
            // line saying that the file reads whole is not printed.
            for (const char* key : {"Left", "Top"}) {
                try {
                    strToInt(settings.value(key));
                } catch (const Error&) {
                    // Thrown from inside a handler, so it passes to the outer Failure handler
                    // below. That one clears whole but not opened, so a bad number gives 1.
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
        // Keeps a false left by the store check, so a settings file that does open cannot undo it.
        opened = opened && !cannotOpen(e);
        std::cerr << settingsFile << ": cannot be read: " << reasonOf(e, kSettingsFileLimit) << "\n";
    } catch (const Error& e) {
        whole = false;
        std::cerr << settingsFile << ": cannot be read (the fridge says: " << inEnglish(e) << ")\n";
    }
    // Not being able to open a file outweighs damage: an unopenable store beside a damaged
    // settings file gives 3, and damage alone gives 1.
    return !opened ? 3 : whole ? 0 : 1;
}

} // namespace

const Subcommand checkCommand = {"check", "whether the store and the settings file read whole", kHelp, 0, checkFiles};

} // namespace kivak::command
