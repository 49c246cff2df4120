// backups: the earlier stores kept beside the store.
#include <algorithm>
#include <ctime>
#include <iostream>
#include <string>

#include "commands.h"
#include "core/system/backups.h"
#include "place.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

const char* const kHelp = R"TXT(Usage: zumelto-foods backups [--folder DIR|FILE]

The stores kept in the folder backups/ beside Foods.kvk, one line each: when it was kept, its kind, its
size in bytes and its name, the newest of each kind first.
  day       the store as it was before the first save of that day, by the fridge or by this command
            (Foods-YYYY-MM-DD.kvk; the last seven days are kept)
  replaced  a store that import --json or restore replaced (Foods-replaced-YYYYMMDD-HHMMSS.kvk; the
            last ten are kept)
Each copy has the store's own permissions and group. Put one back with 'zumelto-foods restore NAME'.
)TXT";

std::string localTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // The text takes 16 characters for a four-digit year, well within the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

int listBackups(const Place& place, const Options&) {
    const std::vector<KeptStore> kept = keptStores(place.store);
    // Nothing kept counts as success: the note goes to standard error, so a script reading
    // standard output sees no lines, and the status is 0.
    if (kept.empty()) {
        std::cerr << "zumelto-foods: no stores are kept in " << escaped(backupFolderOf(place.store)) << " yet\n";
        return 0;
    }
    // Sizes are right-aligned to 10 places: 12345 has five digits and gets five spaces. The max
    // keeps the count from going below zero for longer sizes, where it would become a huge string
    // length. Both kind labels are eight characters wide, so the columns after them stay aligned.
    for (const KeptStore& copy : kept)
        std::cout << localTime(copy.modified) << "  " << (copy.kind == KeptStore::Daily ? "day     " : "replaced")
                  << "  " << std::string(std::max<int>(0, 10 - int(std::to_string(copy.size).size())), ' ') << copy.size
                  << "  " << escaped(copy.name) << "\n";
    return 0;
}

} // namespace

// With 0 for its options, run refuses each option bit and any operand before listBackups is
// called.
const Subcommand backupsCommand = {
    "backups", "the earlier stores kept in backups/: each day's first, and those an import or restore replaced", kHelp,
    0, listBackups};

} // namespace kivak::command
