#!/usr/bin/env bash
# The food list selects and edits as a desktop list view does, with the real pointer under openbox: a plain
# click inside a selection of several selects that row alone, a click edits a name in place only on the row that
# was already the only one selected, and a double click there still opens the entry dialog. What the list did
# is read from the foods stored at the end.
# Usage: list_clicks.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"

open_food_list
# As gestures.sh finds them: rows 19 pixels apart below the header; x=60 is on a name.
row_y() { echo $((66 + 19 * $1)); }
name_x=60
add_foods aa bb cc

# aa, then Ctrl+click bb: both selected. A plain click on aa's name selects aa alone and edits nothing: the
# typed "x" finds no row, and Delete deletes aa only.
click_at "$list" "$name_x" "$(row_y 0)"
sleep 1
xdotool keydown ctrl
click_at "$list" "$name_x" "$(row_y 1)"
xdotool keyup ctrl
sleep 1
click_at "$list" "$name_x" "$(row_y 0)"
sleep 1.2
screenshot one_of_two.png "$list"
xdotool type --delay 60 x
xdotool key Delete
sleep 0.5

# Now bb and cc. A click on cc, not selected before, selects it and edits nothing; a second click on its name,
# now the only selected row, edits it in place once the double-click interval has passed: cc becomes dd.
click_at "$list" "$name_x" "$(row_y 1)"
sleep 1.2
xdotool type --delay 60 q
sleep 0.3
click_at "$list" "$name_x" "$(row_y 1)"
eventually editing_row "$list" "$(row_y 1)" || fail "a click on the only selected row's name opened no editor"
xdotool key ctrl+a
xdotool type --delay 60 dd
xdotool key Return
sleep 0.5
# A double click on the only selected row opens the entry dialog and no editor.
double_click_at "$list" "$name_x" "$(row_y 1)"
focused_window '^食品の編集$' >/dev/null || fail "a double click on the selected row opened no entry dialog"
sleep 1.2
xdotool key Escape
eventually gone '^食品の編集$' || fail "Escape did not close the entry dialog"
eventually active_is "$list" || fail "the food list did not get the keyboard back from the entry dialog"
sleep 0.5
# No editor took a typed "b": it reaches the list, whose search selects bb, and Delete deletes bb.
xdotool type --delay 60 b
sleep 0.3
xdotool key Delete
sleep 0.5

xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu"
store_has() { python3 -c 'import sys; sys.exit(sys.argv[2].encode() not in open("Foods.kvk", "rb").read())' Foods.kvk "$1"; }
store_has dd || fail "the store lost dd"
for gone in aa bb cc; do ! store_has "$gone" || fail "the store still holds $gone"; done
# The only one-letter names would be those an editor took by mistake.
python3 - <<'PY' || fail "a click opened an editor that took a typed letter"
import re, sys
data = open("Foods.kvk", "rb").read()
sys.exit(any(re.search(rb"[\x00-\x20]" + name + rb"[\x00-\x20]", data) for name in (b"x", b"q", b"b")))
PY
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: a click inside a multi-selection selects that row alone, in-place editing only on the only selected" \
    "row, a double click opens the entry dialog"
