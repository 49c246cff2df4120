#!/usr/bin/env bash
# Every gesture as a person makes it, on a virtual desktop with a window manager (openbox): the fridge on every
# workspace, off the taskbar and pager, undecorated and where it was left; dragging it; its menu and mnemonics;
# Ctrl+L without a click first; the food list's dialog, double clicks, Delete, toolbar, headers, in-place
# renames and a drag from the palette; typed Japanese; the files after the end; a HiDPI picture.
# Usage: gestures.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"
cp "$icons/bmp32.ico" apple.ico
cp "$icons/bmp8.ico" milk.ico

# ---- the fridge as a desktop citizen, at its stored place

# Dates as a Japanese desktop writes them (yyyy/mm/dd), where the machine can build that locale.
japanese_dates=()
mkdir locales && localedef -i ja_JP -f UTF-8 locales/ja_JP.UTF-8 2>/dev/null &&
    japanese_dates=(LOCPATH="$work/locales" LC_TIME=ja_JP.UTF-8)
keyboard_with 'ハム〜チーズ' '豆腐−2' '木綿−3' '青りんご'
printf 'Left=600\r\nTop=400\r\n' >Kivak.ini
env "${japanese_dates[@]}" ./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "no fridge appeared"
fridge=$(window_named '^冷蔵庫$')
eventually geometry_is "600 400 52 77" "$fridge" || fail "the fridge is at '$(geometry_of "$fridge")', not 600,400 52x77"
has_state() { xprop -id "$fridge" _NET_WM_STATE | grep -q "$1"; }
# Openbox keeps a sticky window on every workspace through its desktop number alone and supports no sticky state.
supported_states=$(xprop -root _NET_SUPPORTED | grep -o '_NET_WM_STATE_[A-Z_]*')
for wanted in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_STICKY; do
    grep -qx "$wanted" <<<"$supported_states" || continue
    eventually has_state "$wanted" || fail "no $wanted: $(xprop -id "$fridge" _NET_WM_STATE)"
done
on_every_workspace() { xprop -id "$fridge" _NET_WM_DESKTOP | grep -q '= 4294967295$'; }
eventually on_every_workspace || fail "not on every workspace: $(xprop -id "$fridge" _NET_WM_DESKTOP)"
# Undecorated: openbox put no frame around it.
xprop -id "$fridge" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0$' || fail "decorated: $(xprop -id "$fridge" _NET_FRAME_EXTENTS)"
eventually active_is "$fridge" || fail "the fridge is not the active window when it appears"

# Dragged by a person: press at client (10,30), glide 40 right and 30 down.
drag 611 431 651 461
eventually geometry_is "640 430 52 77" "$fridge" || fail "after the drag the fridge is at '$(geometry_of "$fridge")'"

# The version message through the menu's mnemonic; closing it gives the fridge the focus back.
from_menu "$fridge" v
version=$(focused_window '^Zumelto$') || fail "no version message with the keyboard"
sleep 0.5
screenshot version.png

xdotool key Return
eventually gone '^Zumelto$' || fail "the version message did not close on Enter"
eventually active_is "$fridge" || fail "the fridge is not active after the version message"

# Ctrl+L with no click first.
xdotool key ctrl+l
eventually shown '^食品リスト$' || fail "Ctrl+L showed no food list"
list=$(window_named '^食品リスト$')
sleep 0.5
eventually active_is "$list" || fail "the food list is not active"

# Places inside the food list, as its layout puts them: a 40-pixel toolbar, then the food list (353 wide, a header,
# rows) and the palette on the right, whose icons stand in a grid of 75x70 cells.
add_button=(20 20)
delete_button=(52 20)
header_y=49
row_y() { echo $((66 + 19 * $1)); }
palette_icon=(397 65)

# Two palette icons through the icon file dialog, by typing each file's path.
add_icon() {
    double_click_at "$list" 470 220
    focused_window '^ｱｲｺﾝの追加$' >/dev/null || fail "double-clicking the empty palette opened no file dialog"
    # In Japanese, in the program's font, its detail columns wide enough to read.
    [ -f file_dialog.png ] || {
        xdotool key ctrl+2 # the detail view
        sleep 0.5
        screenshot file_dialog.png "$(window_named '^ｱｲｺﾝの追加$')"
    }
    xdotool type --delay 60 "$work/$1"
    xdotool key Return
    eventually gone '^ｱｲｺﾝの追加$' || fail "the file dialog did not take $1"
}
add_icon apple.ico
add_icon milk.ico

# Two foods through the dialog, each confirmed with Enter; the dialog stays open for the next one.
click_at "$list" "${add_button[@]}"
focused_window '^食品の追加$' >/dev/null || fail "the add button opened no dialog with the keyboard"
xdotool type --delay 150 'ハム〜チーズ'
xdotool key Return
sleep 0.3
xdotool type --delay 150 '豆腐−2'
xdotool key Return
sleep 0.3
xdotool key Escape
eventually gone '^食品の追加$' || fail "Escape did not close the dialog"
eventually active_is "$list" || fail "the food list is not active after the dialog"

# The first palette icon dragged onto the food list adds a food named after it.
read -r -a origin < <(origin_of "$list")
drag $((origin[0] + palette_icon[0])) $((origin[1] + palette_icon[1])) $((origin[0] + 150)) $((origin[1] + 180))
sleep 0.3
screenshot after_drop.png "$list"

# Sorted by name with a header click: apple, ハム〜チーズ, 豆腐−2.
click_at "$list" 40 "$header_y"
# A double click on a row edits it: its name becomes 木綿−3.
double_click_at "$list" 40 "$(row_y 2)"
focused_window '^食品の編集$' >/dev/null || fail "double-clicking a food opened no edit dialog with the keyboard"
xdotool key ctrl+a
xdotool type --delay 150 '木綿−3'
xdotool key Return
eventually gone '^食品の編集$' || fail "Enter did not confirm the change"
eventually active_is "$list" || fail "the food list did not get the keyboard back from the edit dialog"
# In-place renames: F2 on apple, then a slow second click on the same row; each types only once the editor shows.
click_at "$list" 40 "$(row_y 0)"
xdotool key F2
eventually editing_row "$list" "$(row_y 0)" || fail "F2 opened no editor on the selected food"
xdotool key ctrl+a
xdotool type --delay 150 'りんご'
xdotool key Return
sleep 1.2
click_at "$list" 40 "$(row_y 0)"
eventually editing_row "$list" "$(row_y 0)" || fail "a slow second click opened no editor on the selected food"
xdotool key ctrl+a
xdotool type --delay 150 '青りんご'
xdotool key Return
sleep 0.3

# Two more foods, deleted again: one with the Delete key, one with the toolbar.
add_foods doomed1 doomed2
click_at "$list" 40 "$(row_y 3)"
xdotool key Delete
sleep 0.3
click_at "$list" 40 "$(row_y 3)"
click_at "$list" "${delete_button[@]}"
# The purchase column sorts the rest; the list as the README shows it, dates in full.
click_at "$list" 140 "$header_y"
click_at "$list" 300 200
sleep 0.5
screenshot list.png "$list"
screenshot screenshot.png "$list"

# Closing the food list gives the fridge the focus back: Ctrl+L works without a click.
xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
eventually active_is "$fridge" || fail "the fridge is not active after the food list closed"
xdotool key ctrl+l
focused_window '^食品リスト$' >/dev/null || fail "Ctrl+L after closing the food list showed nothing with the keyboard"
xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list again"

# "終了(&X)" through the menu's mnemonic.
from_menu "$fridge" x
ends_cleanly "from its menu"

grep -q $'^Left=640\r$' Kivak.ini && grep -q $'^Top=430\r$' Kivak.ini || fail "Kivak.ini holds $(od -c Kivak.ini | head -n 3)"
store_has() { # store_has NAME HEX: the name's code page 932 bytes are in the food store
    python3 -c 'import sys; sys.exit(bytes.fromhex(sys.argv[2]) not in open(sys.argv[1], "rb").read())' Foods.kvk "$2" ||
        fail "the food store does not hold $1 ($2)"
}
store_has 青りんご 90c282e882f182b2
store_has apple 6170706c65
store_has milk 6d696c6b
# The minus and the wave dash as Linux types them (U+2212, U+301C) are stored as code page 932 holds them.
store_has 木綿−3 96d896c8817c33
store_has ハム〜チーズ 836e838081608360815b8359
python3 -c 'import sys; sys.exit(b"doomed" in open("Foods.kvk", "rb").read())' || fail "a deleted food is still stored"

# At twice the pixel density the picture is the pixel art enlarged pixel by pixel, at the stored place in logical
# pixels, and the settings keep logical pixels.
printf 'Left=100\r\nTop=50\r\n' >Kivak.ini
rm -f Foods.kvk
QT_SCALE_FACTOR=2 ./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "no fridge appeared at scale 2"
fridge=$(window_named '^冷蔵庫$')
eventually geometry_is "200 100 104 154" "$fridge" || fail "at scale 2 the fridge is at '$(geometry_of "$fridge")'"
# The picture once it is painted: what the window shows before then is not the fridge's.
pixel_art_doubled() {
    screenshot fridge_x2.png "$fridge"
    PYTHONPATH="$tests" python3 - shot.xwd "$resources/fridge.xpm" >pixel_art.txt 2>&1 <<'PY'
import re, sys
from xwd import Dump
screen = Dump(sys.argv[1]).colour
rows = re.findall(r'"([^"]*)"', open(sys.argv[2]).read())
w, hgt, ncol, cpp = map(int, rows[0].split()[:4])
colours = {r[:cpp]: r.split()[-1].upper() for r in rows[1:1 + ncol]}
art = rows[1 + ncol:1 + ncol + hgt]
bad = [(x, y) for y in range(2 * hgt) for x in range(2 * w)
       if screen(2 + x, 2 + y) != colours[art[y // 2][x // 2]]]
sys.exit(f'{len(bad)} pixels differ, first at {bad[:3]}' if bad else 0)
PY
}
eventually pixel_art_doubled || fail "at scale 2 the picture is not the pixel art doubled: $(cat pixel_art.txt)"
from_menu "$fridge" x
ends_cleanly "at scale 2"
grep -q $'^Left=100\r$' Kivak.ini && grep -q $'^Top=50\r$' Kivak.ini || fail "at scale 2 Kivak.ini holds $(od -c Kivak.ini | head -n 3)"

[ -n "${KIVAK_KEEP_SHOTS:-}" ] && cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: under openbox the fridge is undecorated, sticky, off taskbar and pager, active, at its place and dragged;" \
    "menu mnemonics, Ctrl+L, icons, foods, a palette drag, edits, renames, deletes, sorting, typed Japanese," \
    "the files after the end, and crisp pixel art at scale 2"
