#!/usr/bin/env bash
# The food list comes back at the size the person dragged it to, and where they moved it, after a restart under
# openbox; Kivak.ini keeps both in keys of their own beside Left and Top.
# Usage: list_size.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox
enter_work_dir "$program"
printf 'Left=1100\r\nTop=100\r\n' >Kivak.ini

open_food_list
# The title bar dragged 60 left and 250 up, then the frame's bottom right corner (its last pixel) 182 right and 422
# down: 760x700, as a person who wants to see more rows makes it.
read -r x y width height < <(geometry_of "$list")
drag $((x + 200)) $((y - 10)) $((x + 140)) $((y - 260))
moved() { read -r x2 y2 _ < <(geometry_of "$list") && [ "$x2 $y2" = "$((x - 60)) $((y - 250))" ]; }
eventually moved || fail "dragging the title bar put the list at '$(geometry_of "$list")'"
read -r x y width height < <(geometry_of "$list")
read -r _ right _ bottom < <(xprop -id "$list" _NET_FRAME_EXTENTS | awk -F' = ' '{gsub(",", ""); print $2}')
corner_x=$((x + width + right - 1)) corner_y=$((y + height + bottom - 1))
drag "$corner_x" "$corner_y" $((corner_x + 182)) $((corner_y + 422))
grown() { geometry_is "$x $y $((width + 182)) $((height + 422))" "$list"; }
eventually grown || fail "dragging the corner made the list '$(geometry_of "$list")', not $((width + 182))x$((height + 422))"
read -r x y width height < <(geometry_of "$list")
screenshot enlarged.png
xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu"
grep -q "^FoodListWidth=$width"$'\r'"\$" Kivak.ini && grep -q "^FoodListHeight=$height"$'\r'"\$" Kivak.ini ||
    fail "Kivak.ini holds no size $width x $height: $(tr '\r\n' '  ' <Kivak.ini)"
head -n 2 Kivak.ini | cmp -s - <(printf 'Left=1100\r\nTop=100\r\n') || fail "Left and Top moved: $(tr '\r\n' '  ' <Kivak.ini)"

open_food_list
eventually geometry_is "$x $y $width $height" "$list" ||
    fail "after the restart the list is at '$(geometry_of "$list")', not '$x $y $width $height'"
xdotool key alt+F4
eventually gone '^食品リスト$' || fail "Alt+F4 did not close the food list"
from_menu "$fridge" x
ends_cleanly "from its menu after the restart"
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: the food list comes back at the size and place it was left at"
