// export: the whole store, for a backup a person can read.
#include "commands.h"
#include "commands/common.h"
#include "core/text/clock.h"
#include "output.h"
#include "place.h"
#include "store_dates.h"
#include "store_json.h"

namespace kivak::command {

namespace {

// Reads the whole store first, then builds one date context from it and hands both to either the
// JSON or the CSV writer, so the two forms start from the same reading.
const char* const kHelp = R"TXT(Usage: zumelto-foods export --json|--csv [--folder DIR|FILE] > backup

The whole store on standard output.
  --json  foods with every field (also the texts exactly as stored), the palette's captions, both icon
          lists with every icon's pictures as PNG, the food list's columns and widths;
          'zumelto-foods import --json' of it gives back the same store byte for byte.
  --csv   three tables a spreadsheet opens, each after a blank line with a header line of its own: the
          foods (their first four columns are those import reads), the palette's captions, and the food
          list's width and columns.
)TXT";

int exportStore(const Place& place, const Options& options) {
    // Checked before the store is read, so a call that names no form fails as wrong usage whatever
    // state the store is in.
    if (!options.has(JsonOption) && !options.has(CsvOption)) throw UsageError{"export needs --json or --csv", "export"};
    // A folder without a store still exports, as an empty fridge; the line saying so goes to
    // standard error, apart from the export.
    const FridgeContents contents = readStoreSayingWhenMissing(place);
    Output out;
    const DateContext dates = readingDates(contents, now);
    // JSON is tested first: were both options set, only JSON would be written.
    if (options.has(JsonOption))
        exportJson(contents, dates, out);
    else
        exportCsv(contents, dates, out);
    return 0;
}

} // namespace

const Subcommand exportCommand = {"export", "the whole store as JSON or CSV, for a backup a person can read", kHelp,
                                  JsonOption | CsvOption, exportStore};

} // namespace kivak::command
