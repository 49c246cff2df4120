#!/usr/bin/env bash
# The fridge on a Wayland desktop that offers XWayland (Weston): the program chooses X11 by itself, asks for
# the place Kivak.ini gives, keeps that place through a drag the window manager ignores, and saves when the
# compositor ends, which takes the X server with it.
# Usage: weston_xwayland.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/session.sh"
need_tools weston Xwayland Xvfb xdotool xprop
desktop_work_dir "$program"
start_weston --xwayland

printf 'DefFood0=milk\r\nLeft=200\r\nTop=150\r\n' >Kivak.ini
./kivak 2>stderr.txt &
pid=$!
# Found on the X display: the program went through XWayland, not Wayland.
eventually fridge_shown || fail "no X window appeared: $(cat stderr.txt)"
hints=$(xprop -id "$fridge" WM_NORMAL_HINTS)
grep -q 'user specified location: 200, 150' <<<"$hints" || fail "the stored place was not asked for: $hints"
grep -q 'user specified size: 52 by 77' <<<"$hints" || fail "not 52x77: $hints"
xprop -id "$fridge" _MOTIF_WM_HINTS | grep -qE '= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0,' || fail "asks for decorations: $(xprop -id "$fridge" _MOTIF_WM_HINTS)"
eventually fridge_on_output >/dev/null || fail "the fridge is not on the screen: $(cat stderr.txt)"
screenshot_weston weston_xwayland.png

stored_place_kept() {
    grep -qa $'^DefFood0=milk\r$' Kivak.ini || fail "$1: the name history was lost: $(od -c Kivak.ini | head -n 3)"
    grep -qa $'^Left=200\r$' Kivak.ini && grep -qa $'^Top=150\r$' Kivak.ini ||
        fail "$1: the stored place was overwritten: $(od -c Kivak.ini | head -n 3)"
}

# A drag with the real pointer. Weston's X window manager ignores the program's moves (and its requests to
# carry the window): the fridge stays where Weston put it, and the place saved at SIGTERM is the one read,
# not one the window never had.
read -r x y < <(fridge_on_output)
drag_on_output $((x + 10)) $((y + 25)) 60 40
sleep 0.5
kill -TERM "$pid"
ends_with "after SIGTERM" 0
stored_place_kept "after a drag"

# The compositor goes, XWayland with it; the program saves on its way out. Weston placed the window itself:
# no place the program knew, so the stored one stays.
rm Foods.kvk
./kivak 2>stderr.txt &
pid=$!
eventually fridge_shown || fail "no X window appeared on the second start: $(cat stderr.txt)"
sleep 1
kill "$weston_pid"
ends_with "when the compositor ended" 1
grep -q '画面との接続が切れたので保存して終了します' stderr.txt || fail "no word of saving: $(cat stderr.txt)"
[ -s Foods.kvk ] || fail "no food store written when the compositor ended"
stored_place_kept "when the compositor ended"

echo "PASS: Weston with XWayland: X11 chosen, place 200,150 and 52x77 asked for, undecorated, kept through a" \
    "drag and saved when the compositor ended ($(tr -d '\r' <Kivak.ini | tr '\n' ' '))"
