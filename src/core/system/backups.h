#pragma once
// Earlier stores, kept in a folder "backups" beside the store: the store as it was before the first write of each
// day (the last seven days), and each store that an import or a restore replaced (the last ten). Each copy has
// the store's own mode and group, so a private list stays private; the folder is the user's own and opened
// without following anyone's links.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/dates.h"

namespace kivak {

inline constexpr const char* kBackupFolderName = "backups";
inline constexpr size_t kDailyCopiesKept = 7;
inline constexpr size_t kReplacedCopiesKept = 10;

// The folder the copies of the store at `storePath` go into: "backups" in the folder its saves write into.
std::string backupFolderOf(const std::string& storePath);

// Before the first write of the day: copies the store as it stands to "<name>-YYYY-MM-DD<ext>" for the day of
// `today`, unless that day's copy is there already, and removes the daily copies beyond the newest seven.
// Returns the copy's path, empty when there was nothing to copy (no store) or the day's copy was there. Throws
// "ファイル %s を作成できません" when no copy could be made.
std::string keepDailyCopy(const std::string& storePath, DateValue today);

// The store about to be replaced by an import or a restore, as "<name>-replaced-YYYYMMDD-HHMMSS<ext>" ("-2",
// "-3" ... rather than replace one), the oldest beyond ten removed. Returns the copy's path, empty when there is
// no store. Throws FileReadError when the store cannot be read, Error when no copy can be made.
std::string keepReplacedCopy(const std::string& storePath, DateValue when);

struct KeptStore {
    enum Kind { Daily, Replaced };
    std::string name; // a plain file name in the backup folder
    Kind kind;
    int64_t modified; // seconds since the epoch
    uint64_t size;
};
// The copies kept for the store, newest first: each kind by the time in its name. None when there is no folder.
std::vector<KeptStore> keptStores(const std::string& storePath);

// The bytes of the kept copy of that plain name (one that keptStores lists). Throws FileReadError when it
// cannot be read, is not one of the kept copies, or holds more than a store may.
std::string readKeptStore(const std::string& storePath, const std::string& name);

} // namespace kivak
