#!/usr/bin/env bash
# Changes reach the disk within about a second, not only at the end: a food added through the dialog survives
# kill -9 and is seen by zumelto-foods while the fridge runs; a burst of changes gives a few writes, not one each;
# a write that fails (the folder made read-only) is told once, and the ending still rescues what the user had.
# Usage: saving_as_you_go.sh path/to/kivak (zumelto-foods beside it)
set -euo pipefail

program=$(readlink -f "$1")
foods_command=$(dirname "$program")/zumelto-foods
source "$(dirname "$0")/../openbox_session.sh"
[ -x "$foods_command" ] || skip "no zumelto-foods beside $program"
under_openbox
need_tools setpriv
enter_work_dir "$program" "$foods_command"
on_failure '[ -s stderr.txt ] && sed "s/^/  stderr: /" stderr.txt'
on_failure 'ls -la'
on_failure 'screenshot failed.png; [ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp failed.png "$KIVAK_KEEP_SHOTS/"'

listed() { ./zumelto-foods list --csv 2>/dev/null | cut -d, -f3 | grep -cx "$1"; }
has_food() { [ "$(listed "$1")" -ge 1 ] 2>/dev/null; }

# count_replacements FILE: the number of times the store was put in place (renamed over) since the watch began,
# counted by the kernel's own notices, so that no write is missed however quickly they follow each other.
start_counting() {
    rm -f replacements.txt
    python3 - "$PWD" >replacements.txt <<'PY' &
import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
IN_MOVED_TO = 0x80
libc.inotify_add_watch(fd, sys.argv[1].encode(), IN_MOVED_TO)
while True:
    data = os.read(fd, 65536)
    at = 0
    while at < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
        at += 16 + length
        print(name, flush=True)
PY
    counter=$!
    started+=("$counter")
    sleep 0.5
}
replacements_of() { grep -cx "$1" replacements.txt || true; }

# ---- A food added through the dialog is on disk within moments: zumelto-foods sees it, and kill -9 keeps it.
# The fridge has an empty store from an earlier day, which the day's first write keeps: which write that is (the
# food's, or the one that the list's first showing brings, a second before or after it) is the machine's pace.
printf 'name,purchase,best-before,memo\n' >empty.csv
./zumelto-foods import empty.csv >/dev/null 2>&1 || fail "no empty store: $(./zumelto-foods import empty.csv 2>&1)"
cp Foods.kvk earlier.kvk
open_food_list 2>stderr.txt
add_foods milk
eventually has_food milk || fail "zumelto-foods list does not show the food added a while ago: $(./zumelto-foods list 2>&1)"
running || fail "the fridge ended"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ "$(listed milk)" = 1 ] || fail "after kill -9 the store holds $(./zumelto-foods list 2>&1)"
[ -s Kivak.ini ] && grep -q '^DefFood0=milk' Kivak.ini || fail "the name history was not saved: $(bytes_of Kivak.ini)"
# The fridge after the kill starts on it, with the food in its list.
open_food_list 2>stderr.txt
screenshot after_kill.png "$list"

# ---- A burst of 50 foods, as fast as the keys go: a few writes, the last with all of them.
start_counting
screenshot before_burst.png
names=()
for i in $(seq 50); do names+=("b$i"); done
# A Return that comes before the dialog has taken the last one is queued, as a person typing fast would have it.
click_at "$list" 20 20
focused_window '^食品の追加$' >/dev/null || fail "the add button opened no dialog"
began=$(date +%s)
for name in "${names[@]}"; do
    xdotool type --delay 12 "$name"
    xdotool key Return
done
typed=$(date +%s)
xdotool key Escape
eventually gone '^食品の追加$' || fail "Escape did not close the dialog"
screenshot after_burst.png
all_there() { [ "$(./zumelto-foods list --csv 2>/dev/null | cut -d, -f3 | grep -c '^b[0-9]*$')" = 50 ]; }
eventually all_there || fail "the store does not hold the 50 foods: $(./zumelto-foods list 2>&1 | tail -n 3)"
# The ending writes the store once more, and no autosave runs after it: what came before it is the burst's.
kill -TERM "$pid"
ends_cleanly "after SIGTERM"
# About one write a second while the keys come, and at most a few: never one per food.
writes=$(($(replacements_of Foods.kvk) - 1))
seconds=$((typed - began + 1))
[ "$writes" -ge 1 ] && [ "$writes" -le $((seconds + 2)) ] && [ "$writes" -le 10 ] ||
    fail "50 foods typed in $seconds s made $writes writes of the store"
echo "50 foods typed in $seconds s: $writes writes of Foods.kvk before the ending's"
# The day's first write kept the store it replaced in backups/, byte for byte, with the store's mode.
today=backups/Foods-$(date +%F).kvk
[ -f "$today" ] && [ "$(stat -c %a "$today")" = "$(stat -c %a Foods.kvk)" ] || fail "no copy of the day: $(ls -la backups)"
cmp -s "$today" earlier.kvk || fail "the day's copy is not the store as the first save found it"

# ---- A write that fails is told once; the ending still rescues. As a user, since root writes anywhere.
need_root "making the folder read-only for an unprivileged user"
on_failure "cat stderr.txt"
home=$(mktemp -d)
scratch+=("$home")
chown 65534:65534 . "$home"
chmod 755 .
launch_with=(setpriv --reuid=65534 --regid=65534 --clear-groups)
rm -f Foods.kvk Kivak.ini
open_food_list HOME="$home" XDG_DATA_HOME="$home/data" 2>stderr.txt
add_foods first other
eventually has_food other || fail "the foods were not saved"
chmod 555 .
# The first food deleted from the list, with no dialog open: the box comes over the list.
click_at "$list" 100 66
xdotool key Delete
answer_box Zumelto "telling that the change could not be saved"
eventually active_is "$list" || fail "the food list is not active after the box"
grep -q '保存できませんでした' stderr.txt || fail "the failed write was not named on stderr"
failures() { grep -c '保存できませんでした' stderr.txt; }
told=$(failures)
# A second change, the food renamed in place (the entry dialog's own writing of the history would report its
# failure itself).
click_at "$list" 100 66
xdotool key F2
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 60 second
xdotool key Return
more_failures() { [ "$(failures)" -gt "$told" ]; }
eventually more_failures || fail "the next change did not try again"
window_titled Zumelto >/dev/null && fail "the second failure was told again in a box"
kill -TERM "$pid"
ends_with "after SIGTERM in a folder made read-only" 1
rescue=$(find "$home/data/Zumelto/rescue" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$rescue" ] || fail "no rescue folder"
rescued() { ./zumelto-foods --folder "$rescue" list --csv | cut -d, -f3 | grep -cx "$1"; }
[ "$(rescued second)" = 1 ] && [ "$(rescued first)" = 0 ] && [ "$(rescued other)" = 0 ] ||
    fail "the rescued store is not what the user had: $(./zumelto-foods --folder "$rescue" list 2>&1)"
grep -q '^DefFood0=other' "$rescue/Kivak.ini" || fail "the rescued settings lack the name history"
chmod 755 .
[ "$(listed first)" = 1 ] && [ "$(listed other)" = 1 ] && [ "$(listed second)" = 0 ] || fail "the store in the read-only folder changed"

echo "PASS: a food added is on disk within moments (kill -9 keeps it, zumelto-foods sees it); 50 foods in" \
    "$seconds s gave $writes writes; a failed write is told once, tried again, and the ending rescues"
