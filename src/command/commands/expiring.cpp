// expiring: the foods to eat soon, for a notification or a script.
#include "commands.h"
#include "commands/common.h"
#include "core/text/clock.h"
#include "food_rows.h"
#include "place.h"
#include "store_dates.h"
#include "store_files.h"
#include "table.h"

namespace kivak::command {

namespace {

const char* const kHelp = R"TXT(Usage: zumelto-foods expiring [--days N] [--json|--csv] [--folder DIR|FILE]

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
)TXT";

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

} // namespace

const Subcommand expiringCommand = {
    "expiring", "the foods whose best-before date is near or past (exit status 1 when there are any)", kHelp,
    JsonOption | CsvOption | DaysOption, listExpiring};

} // namespace kivak::command
