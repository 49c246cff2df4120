#include "commands/common.h"
#include "source.h"

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system/backups.h"
#include "core/system/files.h"
#include "core/text/clock.h"
#include "core/text/error.h"
#include "failure.h"
#include "shown_text.h"
#include "store_files.h"

namespace kivak::command {

namespace {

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

} // namespace

std::unique_ptr<FolderLock> lockForImport(const Place& place, const std::string& what, const std::string& done) {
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

std::string keepReplaced(const std::string& store, const std::string& nothing) {
    try {
        return keepReplacedCopy(store, now());
    } catch (const FileReadError& e) {
        throw Unreadable("cannot keep a copy of " + escaped(store) +
                         " before replacing it: " + reasonOf(e, kStoreFileLimit) + nothing);
    } catch (const Error& e) {
        throw Failure("cannot keep a copy of " + escaped(store) + " before replacing it (" + inEnglish(e) + ")" +
                      nothing);
    }
}

} // namespace kivak::command
