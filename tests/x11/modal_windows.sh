#!/usr/bin/env bash
# Under openbox, with real pointer and keys: a minimised food list comes back at a click on the fridge, at Ctrl+L
# and at a second start; the modal windows ask for no minimise or maximise buttons; a selected row's status ball
# keeps its colours; the icon dialog previews the highlighted icon; Up on December goes round to January. With
# KIVAK_KEEP_SHOTS=DIR the screenshots (also of the Japanese locale's menu and version box) are kept there.
# Usage: modal_windows.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"
cp "$icons/bmp32.ico" apple.ico
cp "$icons/not_an_icon.ico" broken.ico

viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
minimised() { ! viewable "$1" && xprop -id "$1" WM_STATE | grep -q 'Iconic'; }
# No minimise or maximise in the Motif hints: functions resize, move, close; decorations border, handles, title,
# menu.
motif_hints_are_close_only() {
    xprop -id "$1" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x26, 0x1e, 0x0, 0x0$' ||
        fail "$2 asks for more than close: $(xprop -id "$1" _MOTIF_WM_HINTS)"
}

# Japanese dates (yyyy/mm/dd) and the Japanese locale, where the machine can build it.
japanese=()
mkdir locales && localedef -i ja_JP -f UTF-8 locales/ja_JP.UTF-8 2>/dev/null &&
    japanese=(LOCPATH="$work/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)
[ ${#japanese[@]} -gt 0 ] || echo "note: no ja_JP.UTF-8 locale here; dates and fonts as the C locale has them"

printf 'Left=600\r\nTop=400\r\n' >Kivak.ini
env "${japanese[@]}" ./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "no fridge appeared"
fridge=$(window_named '^冷蔵庫$')
eventually active_is "$fridge" || fail "the fridge is not active"

# The menu and the version box in the program's one font.
from_menu "$fridge"
screenshot menu_ja.png
xdotool key v
box=$(focused_window '^Zumelto$') || fail "no version message with the keyboard"
motif_hints_are_close_only "$box" "the version box"
sleep 0.5
screenshot version_ja.png "$box"
xdotool key Return
eventually gone '^Zumelto$' || fail "the version box did not close"

# ---- the food list, minimised, comes back
xdotool key ctrl+l
eventually shown '^食品リスト$' || fail "Ctrl+L showed no food list"
list=$(window_named '^食品リスト$')
eventually active_is "$list" || fail "the food list is not active"
motif_hints_are_close_only "$list" "the food list"

comes_back() { viewable "$list" && active_is "$list"; }
where_is_list() { echo "the list $(xwininfo -id "$list" | grep 'Map State'), the active window $(xdotool getactivewindow)"; }
minimise_list() {
    xdotool windowminimize "$list"
    eventually minimised "$list" || fail "openbox did not minimise the food list"
    # Openbox holds the pointer while it animates the minimising, and a click then never reaches the program.
    sleep 1
}
minimise_list
click_at "$fridge" 20 20
eventually comes_back || fail "a click on the fridge did not bring the minimised food list back: $(where_is_list)"
minimise_list
click_at "$fridge" 20 20 3
eventually comes_back || fail "a right-click on the fridge did not bring the minimised food list back: $(where_is_list)"
minimise_list
xdotool windowactivate "$fridge" 2>/dev/null || true
eventually active_is "$fridge" || fail "the fridge did not get the keyboard"
xdotool key ctrl+l
eventually comes_back || fail "Ctrl+L on the fridge did not bring the minimised food list back"
minimise_list
status=0
timeout 10 env "${japanese[@]}" ./kivak 2>second.log || status=$?
[ "$status" = 0 ] || fail "the second start ended with $status"
eventually comes_back || fail "a second start did not bring the minimised food list back"

# ---- the entry dialog: Up on December goes round to January of the same year, Up on the 31st to the 1st
sleep 0.5
click_at "$list" 20 20
dialog=$(focused_window '^食品の追加$') || fail "the add button opened no dialog with the keyboard"
motif_hints_are_close_only "$dialog" "the entry dialog"
xdotool type --delay 80 'near'
# To the purchase date (today's): its year, then month and day.
xdotool key Tab
sleep 0.2
read -r year month day < <(date '+%Y %-m %-d')
press() { # press KEY TIMES
    local i
    for ((i = 0; i < $2; i++)); do xdotool key "$1"; done
}
# End puts the cursor into the day; Left goes to the field before it, the month.
to_month() { xdotool key End Left; }
to_month
press Up $((12 - month)) # to December
xdotool key End
press Up $((31 - day))   # to the 31st
xdotool key Up           # 31 -> 1
to_month
xdotool key Up           # December -> January
xdotool key End
xdotool key Down         # 1 -> 31
sleep 0.3
# The best-before date: ticked, it is today's, so the food is near its date.
xdotool key alt+l
sleep 0.3
screenshot dialog.png "$dialog"
xdotool key Return
sleep 0.3
xdotool key Escape
eventually gone '^食品の追加$' || fail "Escape did not close the dialog"

# ---- a selected row's status ball, with and without focus
# Rows start under the 40-pixel toolbar and the header.
click_at "$list" 40 66
ball_colours_in() { # ball_colours_in SHOT.xwd X0 Y0 X1 Y1 XPM: how many pixels of each ball colour but white
    PYTHONPATH="$tests" python3 - "$@" <<'PY'
import re, sys
from xwd import Dump
dump, (x0, y0, x1, y1), xpm = Dump(sys.argv[1]), map(int, sys.argv[2:6]), sys.argv[6]
rows = re.findall(r'"([^"]*)"', open(xpm).read())
w, h, ncol, cpp = map(int, rows[0].split()[:4])
colours = {r[:cpp]: r.split()[-1].upper() for r in rows[1:1 + ncol]}
art = rows[1 + ncol:1 + ncol + h]
wanted = {}
for line in art:
    for i in range(0, len(line), cpp):
        c = colours[line[i:i + cpp]]
        if c not in ('NONE', '#FFFFFF'):  # white is the selected text's colour too
            wanted[c] = wanted.get(c, 0) + 1
found = {c: 0 for c in wanted}
for y in range(y0, y1):
    for x in range(x0, x1):
        c = dump.colour(x, y)
        if c in found:
            found[c] += 1
print('ok' if found == wanted else f'shown {found}, the ball has {wanted}')
PY
}
# check_ball WHEN: the selected row shows the whole yellow ball once the click has been painted.
ball_shown() {
    xwd -silent -id "$list" >shot.xwd
    ball=$(ball_colours_in shot.xwd 0 57 60 76 "$resources/ball_near.xpm")
    [ "$ball" = ok ]
}
check_ball() {
    eventually ball_shown || fail "the selected row's yellow ball $1: $ball"
}
check_ball "with focus"
screenshot selected_row.png "$list"
# The palette takes the focus; the row stays selected.
click_at "$list" 470 200
check_ball "without focus"
screenshot selected_row_unfocused.png "$list"

# ---- the icon dialog previews the highlighted file
click_at "$list" 124 20
icon_dialog=$(focused_window '^ｱｲｺﾝの追加$') || fail "the icon button opened no file dialog with the keyboard"
motif_hints_are_close_only "$icon_dialog" "the icon dialog"
orange_pixels() {
    xwd -silent -id "$icon_dialog" >shot.xwd
    PYTHONPATH="$tests" python3 -c '
import sys
from xwd import Dump
d = Dump(sys.argv[1])
print(sum(d.rgb_row(y)[x * 3:x * 3 + 3] == bytes((240, 140, 20)) for y in range(d.height) for x in range(d.width)))' shot.xwd
}
# Typing a name highlights that file in the list.
xdotool type --delay 80 'apple.ico'
# 32x32 less its transparent 4x4 corner, and the 16x16 copy less its smoothed corner and edge.
apple_previewed() {
    shown_orange=$(orange_pixels)
    [ "$shown_orange" -ge $((1008 + 200)) ] && [ "$shown_orange" -le $((1008 + 256)) ]
}
eventually apple_previewed || fail "the preview of apple.ico shows $shown_orange orange pixels"
screenshot icon_dialog.png "$icon_dialog"
xdotool key ctrl+a
xdotool type --delay 80 'broken.ico'
no_preview() { shown_orange=$(orange_pixels) && [ "$shown_orange" = 0 ]; }
eventually no_preview || fail "the preview of a file that is no icon still shows $shown_orange orange pixels"
gone '^Zumelto$' && gone '^エラー$' || fail "a file that is no icon gave an error box in the dialog"
# The first Escape may close the name box's completion list, a window of its own: each Escape is seen to close
# one window before the next is pressed, so that none reaches the food list.
visible_windows() { xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
fewer_than() { [ "$(visible_windows)" -lt "$1" ]; }
for _ in 1 2; do
    shown '^ｱｲｺﾝの追加$' || break
    windows=$(visible_windows)
    xdotool key Escape
    eventually fewer_than "$windows" || fail "Escape closed nothing of the icon dialog"
done
gone '^ｱｲｺﾝの追加$' || fail "Escape did not close the icon dialog"
eventually active_is "$list" || fail "the food list did not get the keyboard back from the icon dialog"

xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu"

# The purchase date went 12/31 -> 12/01 -> 01/01 -> 01/31, all in this year.
if [ ${#japanese[@]} -gt 0 ]; then
    python3 -c 'import sys; sys.exit(sys.argv[2].encode() not in open(sys.argv[1], "rb").read())' Foods.kvk "$year/01/31" ||
        fail "the purchase date is not $year/01/31: Up and Down did not go round within day and month"
fi

[ -n "${KIVAK_KEEP_SHOTS:-}" ] && cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: under openbox a minimised food list comes back at a click, a right-click, Ctrl+L and a second start;" \
    "the modal windows offer only close; a selected row's ball keeps its colours; the icon dialog previews;" \
    "day and month go round"
