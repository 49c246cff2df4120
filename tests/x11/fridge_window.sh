#!/usr/bin/env bash
# The fridge as a real window on a virtual X server: its size and place on a first start, the taskbar hint,
# a drag with the left button, Ctrl+L, and ending through its menu, which writes the position beside the
# program. Usage: fridge_window.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
data=$(cd "$(dirname "$0")/../data/fridge" && pwd)
source "$(dirname "$0")/../xvfb_session.sh"
need_tools Xvfb xdotool xwininfo xprop
start_xvfb
# A copy, so that its two files land in the temporary directory.
enter_work_dir "$program"

geometry_is() { [ "$(geometry_of "$fridge")" = "$1" ]; }
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
visible_windows_are() { [ "$(visible_windows)" = "$1" ]; }

./kivak &
pid=$!
fridge_shown() {
    fridge=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$fridge" ]
}
eventually fridge_shown || fail "no window appeared"

# First start, no settings file: 52x77 at the top-left corner.
eventually geometry_is "0 0 52 77" || fail "first window is '$(geometry_of "$fridge")', expected '0 0 52 77'"
xprop -id "$fridge" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "no skip-taskbar state: $(xprop -id "$fridge" _NET_WM_STATE)"

# Press at client (10,30), which is (11,31) on the screen, and move the pointer 15 right and 4 down.
xdotool mousemove 11 31 mousedown 1
xdotool mousemove 26 35
eventually geometry_is "15 4 52 77" || fail "after the drag the window is at '$(geometry_of "$fridge")'"
xdotool mouseup 1

# A fast drag: one jump far beyond the window, which must follow since it holds the pointer.
xdotool mousemove 40 50 mousedown 1
xdotool mousemove 340 250
eventually geometry_is "315 204 52 77" || fail "after the fast drag the window is at '$(geometry_of "$fridge")'"
xdotool mouseup 1

# The right button never moves it (released up and to the left, away from the menu it opens).
xdotool mousemove 330 230 mousedown 3 mousemove 250 150 mouseup 3
xdotool key Escape
sleep 0.3
geometry_is "315 204 52 77" || fail "the right button moved the window to '$(geometry_of "$fridge")'"

# "終了(&X)" through the real menu: right click, then the item's mnemonic.
from_menu "$fridge" x
ends_cleanly "from its menu"

cmp -s Kivak.ini <(printf 'Left=315\r\nTop=204\r\n') || fail "Kivak.ini holds $(od -c Kivak.ini | head -n 3)"
[ -s Foods.kvk ] || fail "no food store written"

# The next start puts the fridge back where it was, whole on the screen: 20 pixels of it were off the left
# edge. Ctrl+L opens the food list once a click has made the fridge the active window; SIGTERM, as a session's
# end sends it, saves and ends the program even then, keeping the place the person chose (the screen only
# moved it for this run).
printf 'DefFood0=milk\r\nLeft=-20\r\nTop=700\r\n' >Kivak.ini
./kivak &
pid=$!
eventually fridge_shown || fail "no window appeared on the second start"
eventually geometry_is "0 700 52 77" || fail "second start at '$(geometry_of "$fridge")', expected '0 700 52 77'"
grep -q 'Left=-20' Kivak.ini || fail "the correction was saved before the program saved"
xdotool mousemove 10 720 click 1 key ctrl+l
eventually visible_windows_are 2 || fail "Ctrl+L showed no food list"
kill -TERM "$pid"
ends_cleanly "after SIGTERM"
cmp -s Kivak.ini <(printf 'DefFood0=milk\r\nLeft=-20\r\nTop=700\r\n') || fail "after SIGTERM Kivak.ini holds $(od -c Kivak.ini | head -n 3)"

# A store of three foods long expired ("a", "b", "c"): the first notice is a plain box captioned "Zumelto".
# SIGTERM while it is open saves and ends the program at once; the other two notices never open.
cp "$data/three_expired_foods.kvk" Foods.kvk
./kivak &
pid=$!
notice_shown() { xdotool search --onlyvisible --pid "$pid" --name '^Zumelto$' >/dev/null 2>&1; }
eventually notice_shown || fail "no notice box appeared"
kill -TERM "$pid"
ends_cleanly "after SIGTERM during the notices"

echo "PASS: 52x77 at 0,0, skip-taskbar, drags, exit from the menu writing Left=315 Top=204;" \
    "restored from -20,700 whole at 0,700 and saved as -20,700, Ctrl+L, SIGTERM saving, SIGTERM during the notices"
