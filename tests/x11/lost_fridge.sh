#!/usr/bin/env bash
# A fridge that Kivak.ini puts off the screen, as after a monitor was unplugged or the resolution lowered, comes
# back whole on an 800x600 screen under openbox; Kivak.ini keeps its values until the program saves, which
# then writes the place it was brought to. Usage: lost_fridge.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../openbox_session.sh"
under_openbox 800x600x24
enter_work_dir "$program"

# Left Top as saved -> where the whole fridge stands.
cases=(
    "1200 900 -> 748 523" # off the right and the bottom: a 5x7 corner used to show
    "-30 -40 -> 0 0"      # off the left and the top
    "-100 300 -> 0 300"   # wholly off the left
    "700 -5 -> 700 0"     # a few rows off the top
    "600 400 -> 600 400"  # whole already: stays
)
for case in "${cases[@]}"; do
    read -r left top _ x y <<<"$case"
    printf 'Left=%s\r\nTop=%s\r\n' "$left" "$top" >Kivak.ini
    ./kivak &
    pid=$!
    eventually shown '^冷蔵庫$' || fail "$case: no fridge appeared"
    fridge=$(window_named '^冷蔵庫$')
    eventually geometry_is "$x $y 52 77" "$fridge" || fail "$case: the fridge is at '$(geometry_of "$fridge")'"
    [ -f lost.png ] || screenshot lost.png
    cmp -s Kivak.ini <(printf 'Left=%s\r\nTop=%s\r\n' "$left" "$top") || fail "$case: Kivak.ini changed before saving"
    kill -TERM "$pid"
    ends_cleanly "$case: after SIGTERM"
    cmp -s Kivak.ini <(printf 'Left=%s\r\nTop=%s\r\n' "$x" "$y") || fail "$case: saved $(tr '\r\n' '  ' <Kivak.ini)"
done
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: a fridge saved off an 800x600 screen, or off its left and top edges, comes back whole"
