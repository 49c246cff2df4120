// restore: a kept store put back in place.
#include <iostream>
#include <memory>

#include "commands.h"
#include "commands/common.h"
#include "core/formats/food_store.h"
#include "core/store/store_file.h"
#include "core/system/backups.h"
#include "core/system/files.h"
#include "core/system/folder_lock.h"
#include "core/text/error.h"
#include "failure.h"
#include "place.h"
#include "shown_text.h"
#include "source.h"

namespace kivak::command {

namespace {

// Puts a kept store back as the current one, working on its raw bytes throughout. Under the folder
// lock it reads the kept bytes, proves that they parse, sets the present store aside and only then
// writes. Each failure before that write ends its message with the same "nothing was restored".
const char* const kHelp = R"TXT(Usage: zumelto-foods restore NAME [--folder DIR|FILE]

Puts the kept store NAME (as 'zumelto-foods backups' lists it, e.g. Foods-2026-12-18.kvk) back in place
of Foods.kvk, byte for byte, once it reads whole as the fridge reads it. The store it replaces is kept in
backups/ as Foods-replaced-YYYYMMDD-HHMMSS.kvk, so a restore can be undone by another. A running fridge
owns its folder: restore refuses while one runs there (end it first; it saves as it ends).
)TXT";

int restoreBackup(const Place& place, const Options& options) {
    if (options.operands.size() != 1)
        throw UsageError{options.operands.empty()
                             ? "restore needs the name of a kept store (see 'zumelto-foods backups')"
                             : "restore takes one name",
                         "restore"};
    const std::string& name = options.operands[0];
    const std::string nothing = "; nothing was restored";
    // Taken before the kept store is read and held until the function returns, so that no fridge
    // starts on the store between the check and the write.
    const std::unique_ptr<FolderLock> lock = lockForImport(place, "restore", "restored");
    std::string bytes;
    try {
        bytes = readKeptStore(place.store, name);
    } catch (const FileReadError& e) {
        // A name that matches nothing gets its own message, pointing to the list of names; other
        // read errors give their reason.
        if (e.reason == FileReadError::Missing)
            throw Failure("no kept store is named " + shown(name) + " (see 'zumelto-foods backups')" + nothing);
        throw Failure("cannot read the kept store " + shown(name) + ": " + reasonOf(e, kStoreFileLimit) + nothing);
    }
    // Only what the fridge reads whole goes back in its place.
    try {
        // The parsed contents are thrown away: parsing is only the test, and the bytes themselves
        // are written, so the restored store equals the kept one byte for byte.
        FridgeContents contents = FridgeContents::fromLayout();
        readFoodStore(bytes, contents);
    } catch (const Error& e) {
        throw Failure("the kept store " + shown(name) + " does not read whole (" + inEnglish(e) + ")" + nothing);
    }
    lock->checkSaveInto(place.store);
    // The kept store is already in memory here, so adding a copy to the backup folder cannot
    // change what is written below. If the copy fails, this throws and the present store is not
    // replaced.
    const std::string aside = keepReplaced(place.store, nothing);
    FoodStoreFile store(place.store);
    try {
        store.write(bytes);
    } catch (const Error& e) {
        throw Failure("cannot write " + escaped(place.store) +
                      "; it is left as it was (the fridge says: " + inEnglish(e) + ")");
    }
    std::cerr << "zumelto-foods: " << escaped(place.store) << " is now " << escaped(name) << " again\n";
    // An empty path means that no copy was made, so there is none to name.
    if (!aside.empty()) std::cerr << "zumelto-foods: the store it replaced is kept as " << escaped(aside) << "\n";
    return 0;
}

} // namespace

const Subcommand restoreCommand = {"restore", "puts a kept store (see backups) back in place of Foods.kvk", kHelp,
                                   FileOperand, restoreBackup};

} // namespace kivak::command
