#!/usr/bin/env bash
# A running fridge owns its store: import refuses while the real program runs on it, however the folder is named,
# through the fridge's own link into another folder, and whatever environment either was started in (a desktop's
# runtime folder, or cron's and ssh's none and no HOME); it writes nothing; the read-only commands work meanwhile;
# once the fridge has ended, import works. An import that holds the store is named as such by another import,
# and a fridge started meanwhile waits for it and then shows what it wrote.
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

# Where each was started: a desktop session with a runtime folder of its own, cron with neither runtime folder
# nor HOME, ssh with another runtime folder and no HOME.
mkdir -m 700 runtime-desktop runtime-ssh
from_desktop=(env XDG_RUNTIME_DIR="$work/runtime-desktop")
from_cron=(env -u XDG_RUNTIME_DIR -u HOME)
from_ssh=(env -u HOME XDG_RUNTIME_DIR="$work/runtime-ssh")

# refuses FOLDER-OPTION SHOWN HOLDER STORE ORIGINAL: the import is refused from every environment, naming the
# folder and what holds it, and the store stays as it was.
refuses() {
    local from status
    for from in plain cron ssh; do
        local environment=(env)
        [ "$from" = plain ] || eval "environment=(\"\${from_$from[@]}\")"
        status=0
        "${environment[@]}" "$foods" --folder "$1" import milk.csv >out 2>err || status=$?
        [ "$status" = 1 ] || fail "import into $1 ($from) while $3 holds it ended with $status: $(cat err)"
        grep -qF "$3 $2" err || fail "the refusal for $1 ($from) said $(cat err)"
        cmp -s "$4" "$5" || fail "import into $1 ($from) changed the store"
    done
}

"${from_desktop[@]}" ./fridge/kivak &
pid=$!
eventually fridge_shown || fail "no fridge appeared"
refuses fridge fridge/ "a fridge is running on" fridge/Foods.kvk "$data/fridge/three_near_foods.kvk"
refuses "$work/fridge/Foods.kvk" "$work/fridge/" "a fridge is running on" fridge/Foods.kvk "$data/fridge/three_near_foods.kvk"
refuses linked linked/ "a fridge is running on" fridge/Foods.kvk "$data/fridge/three_near_foods.kvk"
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

# ---- A fridge whose Foods.kvk is a link of the user's into a synced folder, started with no runtime folder:
# an import into the synced folder is refused, from every environment; the fridge's save at its end goes through
# the link, and then the synced folder is free.
mkdir home synced
cp "$program" home/kivak
cp "$data/fridge/three_near_foods.kvk" synced/Foods.kvk
cp synced/Foods.kvk synced.before
ln -s ../synced/Foods.kvk home/Foods.kvk
"${from_cron[@]}" ./home/kivak &
pid=$!
eventually fridge_shown || fail "no fridge appeared on the linked store"
refuses synced synced/ "a fridge is running on" synced/Foods.kvk synced.before
refuses home home/ "a fridge is running on" synced/Foods.kvk synced.before
kill -TERM "$pid"
ends_cleanly "after SIGTERM on the linked store"
[ -L home/Foods.kvk ] || fail "the fridge replaced its link: $(ls -l home)"
"${from_ssh[@]}" "$foods" --folder synced import milk.csv 2>err || fail "import into the synced folder failed: $(cat err)"

# ---- An import that holds the store (it waits for its standard input): another import names it, and a fridge
# started on the store through its link waits for it to end, then shows the store as the import left it.
mkfifo feed
"${from_cron[@]}" "$foods" --folder synced import - <feed >import.out 2>import.err &
importer=$!
started+=("$importer")
exec 8>feed
# Asked before the import has taken the store, another import would take it itself, and the import started
# here would then be the one refused: so first the import is seen waiting on its standard input (a system call
# on descriptor 0), which it reads only once it holds the store.
reads_its_input() {
    local call
    read -r _ call _ </proc/"$importer"/syscall 2>/dev/null && [ "$call" = 0x0 ]
}
eventually reads_its_input || fail "the import through the pipe never waited for its input: $(cat import.err)"
another_import_named() {
    local status=0
    "$foods" --folder synced import milk.csv 2>err || status=$?
    [ "$status" = 1 ] && grep -qF "another import is writing to synced/" err
}
eventually another_import_named || fail "the second import said: $(cat err)"
cp synced/Foods.kvk synced.now
refuses home home/ "another import is writing to" synced/Foods.kvk synced.now
# Not given the pipe's open end, which would keep the import waiting.
"${from_desktop[@]}" ./home/kivak 2>fridge.err 8>&- &
pid=$!
# Seen waiting: asleep between two tries of the store's lock, which it does before it opens the display.
asleep() { running && [[ $(cat /proc/"$pid"/wchan 2>/dev/null) == *nanosleep* ]]; }
eventually asleep || fail "the fridge did not wait for the import: $(cat fridge.err)"
! fridge_shown || fail "the fridge started while an import held its store"
printf 'name,purchase,best-before,memo\negg,2026-12-02,,\n' >&8
exec 8>&-
wait "$importer" || fail "the import through the pipe failed: $(cat import.err)"
eventually fridge_shown || fail "the fridge did not start once the import had ended: $(cat fridge.err)"
kill -TERM "$pid"
ends_cleanly "after SIGTERM following the import"
"$foods" --folder synced list --csv | grep -q '^,,egg,2026-12-02,,$' ||
    fail "the fridge's save lost the food the import wrote while it waited: $("$foods" --folder synced list --csv)"
echo "PASS: import waits for the fridge to end, through links and from any environment; a fridge waits for an import"
