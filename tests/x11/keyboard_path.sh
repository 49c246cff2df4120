#!/usr/bin/env bash
# The food list from the keyboard alone, with real keys under openbox: Tab goes from the list through the palette
# to the toolbar's buttons, Space and Return press the focused one, Insert in the list opens the entry dialog to
# add, Return on the selected row opens it to change that food. The foods stored at the end say what was done.
# Usage: keyboard_path.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"

open_food_list
# The keyboard starts in the list; Tab, Tab: the palette, then the add button.
xdotool key Tab Tab
sleep 0.5
screenshot add_button_focused.png "$list"
xdotool key space
focused_window '^食品の追加$' >/dev/null || fail "Space on the add button opened no entry dialog"
xdotool type --delay 60 aa
xdotool key Return
sleep 0.3
xdotool key Escape
eventually gone '^食品の追加$' || fail "Escape did not close the entry dialog"
eventually active_is "$list" || fail "the food list is not active after the dialog"

# Back to the list (Shift+Tab past the palette) and Insert: the entry dialog to add.
xdotool key shift+Tab shift+Tab
sleep 0.3
xdotool key Insert
focused_window '^食品の追加$' >/dev/null || fail "Insert in the list opened no entry dialog"
xdotool type --delay 60 bb
xdotool key Return
sleep 0.3
xdotool key Escape
eventually gone '^食品の追加$' || fail "Escape did not close the entry dialog after Insert"
eventually active_is "$list" || fail "the food list is not active after the dialog"

# End, Home: the first row, aa, is selected; Return changes it to cc.
xdotool key End Home
sleep 0.3
xdotool key Return
focused_window '^食品の編集$' >/dev/null || fail "Return on the selected row opened no entry dialog to change it"
xdotool key ctrl+a
xdotool type --delay 60 cc
xdotool key Return
eventually gone '^食品の編集$' || fail "Return did not confirm the change"
eventually active_is "$list" || fail "the food list is not active after the change"

# With cc selected, Tab through the palette, the add and the delete button to the change button: Return presses
# it. Escape leaves that dialog; then Shift+Tab to the delete button and Space deletes cc.
xdotool key Tab Tab Tab Tab
sleep 0.3
xdotool key Return
focused_window '^食品の編集$' >/dev/null || fail "Return on the change button opened no entry dialog"
xdotool key Escape
eventually gone '^食品の編集$' || fail "Escape did not close the entry dialog"
eventually active_is "$list" || fail "the food list is not active after the dialog"
xdotool key shift+Tab
sleep 0.3
xdotool key space
sleep 0.5

xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu"
store_has() { python3 -c 'import sys; sys.exit(sys.argv[1].encode() not in open("Foods.kvk", "rb").read())' "$1"; }
store_has bb || fail "the food added with Insert is not stored"
! store_has aa || fail "aa was not changed"
! store_has cc || fail "the delete button, pressed with Space, did not delete cc"
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: Tab reaches the toolbar, Space and Return press its buttons, Insert adds, Return changes the selected row"
