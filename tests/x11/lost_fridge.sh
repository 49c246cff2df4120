#!/usr/bin/env bash
# A fridge that Kivak.ini puts off the screen, as after a monitor was unplugged, the resolution lowered or a scale
# factor set, comes back whole on an 800x600 screen under openbox, and so does a running fridge whose screen
# shrinks under it; such a place is for the run only: Kivak.ini keeps the place the person chose, and a screen
# that grows back brings the fridge back there. A drag is the person's choice, and it is saved.
# Usage: lost_fridge.sh path/to/kivak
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
    kill -TERM "$pid"
    ends_cleanly "$case: after SIGTERM"
    cmp -s Kivak.ini <(printf 'Left=%s\r\nTop=%s\r\n' "$left" "$top") || fail "$case: saved $(tr '\r\n' '  ' <Kivak.ini)"
done

# ---- A session with a scale factor: the saved place lies off the scaled screen, so the fridge goes whole onto it
# for this run, and Kivak.ini keeps the place for the next run without one.
printf 'Left=700\r\nTop=300\r\n' >Kivak.ini
QT_SCALE_FACTOR=2 ./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "scaled: no fridge appeared"
fridge=$(window_named '^冷蔵庫$')
# Twice 800x600 makes a 400x300 screen of 52x77 fridges: whole in its bottom right corner, 104x154 pixels.
eventually geometry_is "696 446 104 154" "$fridge" || fail "scaled: the fridge is at '$(geometry_of "$fridge")'"
kill -TERM "$pid"
ends_cleanly "scaled: after SIGTERM"
cmp -s Kivak.ini <(printf 'Left=700\r\nTop=300\r\n') || fail "scaled: saved $(tr '\r\n' '  ' <Kivak.ini)"

# ---- The screen shrinks under the running fridge, as when a lower resolution is chosen: on a fresh 1280x1024
# server, a fridge whole near its bottom right corner is off an 800x600 screen once RandR has changed the size,
# and comes back whole on it.
stop_xvfb
under_openbox 1280x1024x24
screen_size() { xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w "x" h}'; }
# The size is a mode of the server's one output; Xvfb keeps a mode made by one xrandr for the next since it does
# not reset between clients.
output_and_mode() { xrandr | awk '/ connected/{output = $1} /\*/{print output, $1; exit}'; }
shrink_screen() { # shrink_screen WIDTH HEIGHT
    local output
    output=$(xrandr | awk '/ connected/{print $1; exit}')
    [ -n "$output" ] &&
        xrandr --newmode lower 40 "$1" $(($1 + 40)) $(($1 + 168)) $(($1 + 256)) "$2" $(($2 + 1)) $(($2 + 5)) $(($2 + 28)) &&
        xrandr --addmode "$output" lower && xrandr --output "$output" --mode lower
}
printf 'Left=1200\r\nTop=900\r\n' >Kivak.ini
./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "shrinking: no fridge appeared"
fridge=$(window_named '^冷蔵庫$')
eventually geometry_is "1200 900 52 77" "$fridge" || fail "shrinking: before, the fridge is at '$(geometry_of "$fridge")'"
read -r output full_mode < <(output_and_mode) || true
command -v xrandr >/dev/null && shrink_screen 800 600 >/dev/null 2>&1 && [ "$(screen_size)" = 800x600 ] ||
    skip "the cases on an 800x600 screen passed; this X server cannot change its screen size at run time (RandR)"
eventually geometry_is "748 523 52 77" "$fridge" ||
    fail "shrinking: on the 800x600 screen the fridge is at '$(geometry_of "$fridge")'"
screenshot shrunk.png
# Saved on the small screen (the session's end, say): the chosen place, not the one the small screen gave.
kill -TERM "$pid"
ends_cleanly "shrinking: after SIGTERM"
cmp -s Kivak.ini <(printf 'Left=1200\r\nTop=900\r\n') || fail "shrinking: saved $(tr '\r\n' '  ' <Kivak.ini)"

# Started on the small screen, then docked again: the screen grows back and the fridge goes back to its place.
./kivak &
pid=$!
eventually shown '^冷蔵庫$' || fail "growing: no fridge appeared"
fridge=$(window_named '^冷蔵庫$')
eventually geometry_is "748 523 52 77" "$fridge" || fail "growing: on the small screen the fridge is at '$(geometry_of "$fridge")'"
xrandr --output "$output" --mode "$full_mode" >/dev/null 2>&1 && [ "$(screen_size)" = 1280x1024 ] ||
    fail "the screen did not grow back to $full_mode"
eventually geometry_is "1200 900 52 77" "$fridge" ||
    fail "growing: back on the 1280x1024 screen the fridge is at '$(geometry_of "$fridge")', not its place 1200,900"
# The person drags it: that is its place from now on, saved.
drag 1211 911 1111 811
eventually geometry_is "1100 800 52 77" "$fridge" || fail "after the drag the fridge is at '$(geometry_of "$fridge")'"
kill -TERM "$pid"
ends_cleanly "growing: after SIGTERM"
cmp -s Kivak.ini <(printf 'Left=1100\r\nTop=800\r\n') || fail "after the drag: saved $(tr '\r\n' '  ' <Kivak.ini)"

[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: a fridge saved off an 800x600 screen, or off its left and top edges, comes back whole, and so does one" \
    "whose screen shrinks under it or is scaled; Kivak.ini keeps the chosen place, to which the fridge returns when the screen" \
    "grows back; a drag is saved"
