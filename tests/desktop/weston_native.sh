#!/usr/bin/env bash
# The fridge as a native Wayland client (Weston, no XWayland): the compositor places it, the program says once
# that it cannot keep its place, a drag with the real pointer carries it all the same, its menu opens the food
# list, and saving keeps Left and Top exactly as they were read.
# Usage: weston_native.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/session.sh"
need_tools weston Xvfb xdotool
[ -n "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-*.so' -print -quit 2>/dev/null)" ] ||
    skip "Qt's Wayland platform is missing (apt-get install qt6-wayland; make test-desktops installs it)"
desktop_work_dir "$program"
start_weston

printf 'Left=-20\r\nTop=5000\r\nDefFood0=milk\r\n' >Kivak.ini
QT_QPA_PLATFORM=wayland ./kivak 2>stderr.txt &
pid=$!
told() { grep -q 'Kivak.ini の Left と Top は読んだまま残します' stderr.txt; }
eventually told || fail "no word that the place cannot be kept: $(cat stderr.txt)"
eventually fridge_on_output >/dev/null || fail "the fridge is not on the screen: $(cat stderr.txt)"
read -r x y < <(fridge_on_output)

# A drag as a person makes it, towards the middle of the output: the compositor moves the window, since a
# Wayland program cannot.
dx=$((x < 320 ? 60 : -60)) dy=$((y < 240 ? 40 : -40))
drag_on_output $((x + 10)) $((y + 25)) "$dx" "$dy"
dragged() { [ "$(fridge_on_output)" = "$((x + dx)) $((y + dy))" ]; }
eventually dragged || fail "the drag from $x,$y by $dx,$dy left the fridge at $(fridge_on_output)"
screenshot_weston weston_native.png
running || fail "the program ended by itself: $(cat stderr.txt)"

# The menu from a right click where the fridge now stands, and its mnemonic L: the food list opens, its two
# empty panes far more white than the fridge alone.
DISPLAY=$input_display xdotool mousemove $((x + dx + 10)) $((y + dy + 25)) click 3
sleep 0.5
DISPLAY=$input_display xdotool key l
list_shown() { [ "$(on_output white)" -gt 40000 ]; }
eventually list_shown || fail "no food list after the menu's L: $(on_output white) white pixels"
screenshot_weston weston_native_food_list.png

# A session's end as Linux delivers it: both files are saved, the position as it was read.
kill -TERM "$pid"
ends_with "after SIGTERM" 0
[ "$(grep -c 'Left と Top は読んだまま' stderr.txt)" = 1 ] || fail "said more than once: $(cat stderr.txt)"
cmp -s Kivak.ini <(printf 'Left=-20\r\nTop=5000\r\nDefFood0=milk\r\n') || fail "Kivak.ini holds $(od -c Kivak.ini | head -n 3)"
[ -s Foods.kvk ] || fail "no food store written"

# The compositor going away ends a Wayland program through a fatal error: it saves first.
rm Foods.kvk
QT_QPA_PLATFORM=wayland ./kivak 2>stderr.txt &
pid=$!
eventually told || fail "the second start did not come up: $(cat stderr.txt)"
# Once it is up: a display lost while the files are still being read saves nothing.
sleep 1
kill "$weston_pid"
ended_by_itself() { ! running; }
eventually ended_by_itself || fail "the program outlived its compositor"
wait "$pid" || true
pid=
grep -q '画面との接続が切れたので保存して終了します' stderr.txt || fail "no word of saving: $(cat stderr.txt)"
[ -s Foods.kvk ] || fail "no food store written when the compositor ended"
cmp -s Kivak.ini <(printf 'Left=-20\r\nTop=5000\r\nDefFood0=milk\r\n') || fail "Kivak.ini holds $(od -c Kivak.ini | head -n 3)"

echo "PASS: native Wayland: told once on standard error, dragged by the compositor, the menu's L opens the" \
    "food list, Left=-20 Top=5000 kept through a save; saved when the compositor ended"
