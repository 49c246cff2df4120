// list: every food, in aligned columns, JSON or CSV.
#include <algorithm>
#include <functional>

#include "commands.h"
#include "commands/common.h"
#include "core/text/clock.h"
#include "food_rows.h"
#include "place.h"
#include "shown_text.h"
#include "store_dates.h"
#include "store_files.h"
#include "table.h"

namespace kivak::command {

namespace {

// Prints the store's foods in one of three formats, narrowed to the statuses asked for. The status
// words are checked first, then the store is opened and its absence told, and last the rows go to
// printRows with a filter that looks at each row's status word. The exit status does not tell
// whether a row matched.
const char* const kHelp = R"TXT(Usage: zumelto-foods list [--status S[,S...]] [--json|--csv] [--folder DIR|FILE]

One line per food, in the order the store holds them: status as of today (fresh, near, expired; none
without a best-before date), best-before date, name, purchase date, memo and icon caption. Dates are
ISO 8601 (2026-12-16) whatever short date format the store's texts were written in; a text that cannot be
read as a date is shown as it stands and named on standard error.

  --status S  only the foods of these statuses: fresh, near, expired, none (no best-before date) or
              unknown (a date that cannot be read), apart by commas
  --json      a JSON array of objects, for programs
  --csv       CSV with a header line (UTF-8)
Without --json or --csv: aligned columns for a terminal.
)TXT";

int listFoods(const Place& place, const Options& options) {
    static const std::vector<std::string> known = {"fresh", "near", "expired", "none", "unknown"};
    // One unknown word refuses the whole call before the store is opened: "near,old" fails on
    // "old" and lists no foods.
    for (const std::string& status : options.statuses)
        if (std::find(known.begin(), known.end(), status) == known.end())
            throw UsageError{"--status takes fresh, near, expired, none or unknown, not " + shown(status), "list"};
    const StoreFoods store(place.store);
    sayWhenMissing(place, store.there());
    const Format format = options.has(JsonOption)  ? Format::Json
                          : options.has(CsvOption) ? Format::Csv
                                                   : Format::Aligned;
    // An empty status is matched under the word none: with "none,near" such a row is looked up as
    // "none" and kept, while a fresh one is dropped. Over an empty list of statuses this would
    // keep no row at all.
    auto keep = [&options](const FoodRow& row) {
        const std::string status = row.status.empty() ? "none" : row.status;
        return std::find(options.statuses.begin(), options.statuses.end(), status) != options.statuses.end();
    };
    // No statuses means no filter, passed as an empty function. Its type is spelled out so that
    // both arms of the choice agree, the lambda converting to it.
    printRows(FoodRows(store, readingDates(store, now)), format,
              options.statuses.empty() ? std::function<bool(const FoodRow&)>() : keep);
    return 0;
}

} // namespace

const Subcommand listCommand = {"list",
                                "every food: status as of today, best-before date, name, purchase date, memo, icon",
                                kHelp, JsonOption | CsvOption | StatusOption, listFoods};

} // namespace kivak::command
