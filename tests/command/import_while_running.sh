#!/usr/bin/env bash
# A running fridge owns its folder: import refuses while the real program runs there, however the folder is
# named, and writes nothing; the read-only commands work meanwhile; once the fridge has ended, import works.
# Usage: import_while_running.sh path/to/zumelto-foods path/to/kivak
set -euo pipefail

foods=$(readlink -f "$1")
source "$(dirname "$0")/../xvfb_session.sh"
[ -n "${2:-}" ] || skip "the program is not built (configured without the ui)"
program=$(readlink -f "$2")
data=$(cd "$(dirname "$0")/../data" && pwd)
need_tools Xvfb xdotool
start_xvfb
enter_work_dir "$program"
mkdir fridge
mv kivak fridge/
cp "$data/fridge/three_near_foods.kvk" fridge/Foods.kvk
ln -s fridge linked
printf 'name,purchase,best-before,memo\nmilk,2026-12-01,,\n' >milk.csv

refuses() { # folder-option: the import is refused, naming the folder, and the store stays as it was
    local status=0
    "$foods" --folder "$1" import milk.csv >out 2>err || status=$?
    [ "$status" = 1 ] || fail "import into $1 while the fridge runs ended with $status: $(cat err)"
    grep -qF "a fridge is running on $2" err || fail "the refusal for $1 said $(cat err)"
    cmp -s fridge/Foods.kvk "$data/fridge/three_near_foods.kvk" || fail "import into $1 changed the store"
}

./fridge/kivak &
pid=$!
fridge_shown() { xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
eventually fridge_shown || fail "no fridge appeared"
refuses fridge fridge/
refuses "$work/fridge/Foods.kvk" "$work/fridge/"
refuses linked linked/
# JSON replaces the store: refused all the same.
"$foods" --folder fridge export --json >store.json
status=0
"$foods" --folder fridge import --json store.json 2>err || status=$?
[ "$status" = 1 ] && grep -q "a fridge is running on fridge/" err || fail "import --json was not refused: $(cat err)"
# Reading is fine meanwhile.
"$foods" --folder fridge list --csv >out || fail "list failed while the fridge runs"
[ "$(wc -l <out)" = 4 ] || fail "list while the fridge runs gave $(cat out)"

# The fridge ends (as at the end of a session) and saves; then the folder is free.
kill -TERM "$pid"
ends_cleanly "after SIGTERM"
"$foods" --folder fridge import milk.csv 2>err || fail "import after the fridge ended failed: $(cat err)"
"$foods" --folder fridge list --csv | grep -q '^,,milk,2026-12-01,,$' || fail "the import after the fridge ended is missing"
echo "PASS: import waits for the fridge to end"
