#!/usr/bin/env bash
# The fridge on a Wayland desktop that offers XWayland (Weston): the program chooses X11 by itself,
# asks for the place Kivak.ini gives, and saves when the compositor ends, which takes the X server with it.
# Usage: weston_xwayland.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/session.sh"
command -v weston >/dev/null && command -v Xwayland >/dev/null && command -v xdotool >/dev/null || {
    echo "SKIP: weston, xwayland or xdotool is missing (make test-desktops installs them)"
    exit 0
}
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
sleep 1
screenshot_weston weston_xwayland.png

# The compositor goes, XWayland with it; the program saves on its way out.
kill "$weston_pid"
ends_with "when the compositor ended" 1
grep -q '画面との接続が切れたので保存して終了します' stderr.txt || fail "no word of saving: $(cat stderr.txt)"
[ -s Foods.kvk ] || fail "no food store written when the compositor ended"
grep -qa $'^DefFood0=milk\r$' Kivak.ini || fail "the name history was lost: $(od -c Kivak.ini | head -n 3)"
# Weston places such a window itself: the place it chose is none the program knew, so the stored one stays.
grep -qa $'^Left=200\r$' Kivak.ini && grep -qa $'^Top=150\r$' Kivak.ini ||
    fail "the stored place was overwritten: $(od -c Kivak.ini | head -n 3)"

echo "PASS: Weston with XWayland: X11 chosen, place 200,150 and 52x77 asked for, undecorated, saved when the" \
    "compositor ended ($(tr -d '\r' <Kivak.ini | tr '\n' ' '))"
