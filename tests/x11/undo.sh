#!/usr/bin/env bash
# Undo and redo in the food list with the real keys and pointer under openbox: Ctrl+A, Delete, Ctrl+Z brings back
# every food; an icon deleted and brought back, a drop of a palette icon taken back and done again, a food deleted
# and brought back through the list's menu opened with the menu key, one deleted through the menu of a right-click,
# and the menu from Shift+F10. Each state is
# waited for on the screen; the store after the end must then hold every food with its texts and its picture.
# Usage: undo.sh path/to/kivak (zumelto-foods beside it writes the store to start from)
set -euo pipefail

program=$(readlink -f "$1")
command=$(dirname "$program")/zumelto-foods
source "$(dirname "$0")/../openbox_session.sh"
[ -x "$command" ] || skip "no zumelto-foods beside $program"
under_openbox
enter_work_dir "$program"
python3 "$tests/x11/undo_store.py" >start.json
"$command" import --json start.json --folder . >/dev/null 2>&1 || fail "zumelto-foods did not write the store"
"$command" export --json --folder . >before.json

open_food_list
# In the window, as its layout puts them: rows 18 pixels apart below the header (the date column has text on every
# row there is), the palette's icons in cells 76 wide and 70 high.
row_y() { echo $((67 + 18 * $1)); }
palette_icon() { echo $((394 + 76 * ($1 % 2))) $((58 + 70 * ($1 / 2))); }
# shows ROWS ICONS: the list shows that many foods and the palette that many icons.
shows() {
    xwd -silent -id "$list" >state.xwd
    PYTHONPATH="$tests" python3 - state.xwd "$1" "$2" <<'PY'
import sys
from xwd import Dump
dump = Dump(sys.argv[1])
def inked(x0, x1, y0, y1):
    return any(dump.colour(x, y) != '#FFFFFF' for y in range(y0, y1) for x in range(x0, x1))
rows = sum(inked(100, 160, 67 + 18 * i - 3, 67 + 18 * i + 4) for i in range(10))
icons = sum(inked(x - 8, x + 8, y - 8, y + 8) for x, y in ((394, 58), (470, 58), (394, 128), (470, 128)))
sys.exit((rows, icons) != (int(sys.argv[2]), int(sys.argv[3])))
PY
}
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# menu_painted FILE.png: the newest window of the program (the menu) shows its items, which FILE.png then holds.
menu_painted() {
    local menu
    menu=$(comm -13 <(echo "$before_menu") <(shown_windows) | head -n 1)
    [ -n "$menu" ] || return 1
    xwd -silent -id "$menu" >menu.xwd
    PYTHONPATH="$tests" python3 - menu.xwd <<'PY' || return 1
import sys
from xwd import Dump
dump = Dump(sys.argv[1])
# Items are dark text on a light ground; a menu not yet painted is black all over.
sys.exit(sum(dump.rgb_row(y).count(b'\xff\xff\xff') for y in range(dump.height)) < dump.width * dump.height // 4)
PY
    # A dump of the screen shows the menu black (its window has a visual of its own): the menu's own dump.
    python3 "$tests/xwd.py" png menu.xwd "$1"
}
eventually shows 5 3 || fail "the food list does not show the five foods and three icons"
windows=$(visible_windows)
before_menu=$(shown_windows)

# Every food, gone with two keys and back with a third, selected.
click_at "$list" 60 "$(row_y 0)"
xdotool key ctrl+a Delete
eventually shows 0 3 || fail "Ctrl+A, Delete left foods in the list"
screenshot all_deleted.png "$list"
xdotool key ctrl+z
eventually shows 5 3 || fail "Ctrl+Z did not bring back the five foods"
screenshot all_back.png "$list"

# The one icon no food uses, deleted and brought back: the foods keep their pictures (checked in the store).
read -r x y < <(palette_icon 1)
click_at "$list" "$x" "$y"
xdotool key Delete
eventually shows 5 2 || fail "Delete in the palette did not delete the free icon"
xdotool key ctrl+z
eventually shows 5 3 || fail "Ctrl+Z did not bring back the deleted icon"

# A drop of the green icon adds a food; Ctrl+Z takes it back, Ctrl+Y and Ctrl+Shift+Z do it again.
read -r x y < <(palette_icon 0)
read -r -a origin < <(origin_of "$list")
click_at "$list" "$x" "$y"
drag $((origin[0] + x)) $((origin[1] + y)) $((origin[0] + 150)) $((origin[1] + 220))
eventually shows 6 3 || fail "the drop added no food"
xdotool key ctrl+z
eventually shows 5 3 || fail "Ctrl+Z did not take the drop back"
xdotool key ctrl+y
eventually shows 6 3 || fail "Ctrl+Y did not do the drop again"
xdotool key ctrl+z ctrl+shift+z
eventually shows 6 3 || fail "Ctrl+Shift+Z did not do the drop again"

# f1 deleted, then brought back through the menu that the menu key opens on the list: 元に戻す by its mnemonic.
click_at "$list" 60 "$(row_y 0)"
xdotool key Delete
eventually shows 5 3 || fail "Delete did not delete f1"
xdotool key Menu
menu_shown() { [ "$(visible_windows)" -gt "$windows" ]; }
menu_gone() { [ "$(visible_windows)" -le "$windows" ]; }
eventually menu_shown || fail "the menu key opened no menu on the food list"
eventually menu_painted menu.png || fail "the menu was never painted"
xdotool key u
eventually shows 6 3 || fail "元に戻す in the menu did not bring f1 back"
eventually menu_gone || fail "the menu stayed open after 元に戻す"
# A right-click on f2 selects it and opens the menu; 削除 deletes it, Ctrl+Z brings it back.
click_at "$list" 60 "$(row_y 1)" 3
eventually menu_shown || fail "a right-click on a food opened no menu"
eventually menu_painted menu_right_click.png || fail "the menu from a right-click was never painted"
xdotool key d
eventually shows 5 3 || fail "削除 in the menu did not delete the food under the pointer"
eventually menu_gone || fail "the menu stayed open after 削除"
xdotool key ctrl+z
eventually shows 6 3 || fail "Ctrl+Z did not bring back the food deleted through the menu"
# Shift+F10 opens the same menu; Escape closes it and changes nothing.
eventually active_is "$list" || fail "the food list is not active after the menu"
xdotool key shift+F10
eventually menu_shown || fail "Shift+F10 opened no menu on the food list"
eventually menu_painted menu_shift_f10.png || fail "the menu from Shift+F10 was never painted"
xdotool key Escape
eventually menu_gone || fail "Escape did not close the menu"

xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu"

# Every food as it was, with its texts and its icon's picture, the palette and both icon lists as they were, and the
# dropped food (named after green, with green's picture) at the end.
"$command" export --json --folder . >after.json
python3 - before.json after.json <<'PY' || fail "the store after the undos is not the store before"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
assert after['icons'] == before['icons'], 'the icon lists changed'
assert after['palette'] == before['palette'], 'the palette changed'
assert after['foods'][:5] == before['foods'], (after['foods'][:5], before['foods'])
dropped = after['foods'][5:]
assert [(f['name'], f['icon']) for f in dropped] == [('green', 0)], dropped
PY
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: Ctrl+A, Delete, Ctrl+Z, an icon deleted and back, a drop undone and redone (Ctrl+Y, Ctrl+Shift+Z)," \
    "元に戻す through the menu key's menu, 削除 through a right-click's, Shift+F10's menu; every food kept its texts and picture"
