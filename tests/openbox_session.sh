# Sourced by the real-window tests under a window manager: a virtual X server with openbox, and a person's pointer
# and keys on the program's windows (found by title among the windows of the program started as $pid).
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
resources=$(cd "$tests/../resources" && pwd)
icons=$tests/data/icons

# A failure keeps the screenshots taken so far where KIVAK_KEEP_SHOTS says.
on_failure '[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/" 2>/dev/null'

# under_openbox [SCREEN]: a private X server with openbox on it; skips the test when a tool is missing.
under_openbox() {
    need_tools Xvfb xdotool xwininfo xprop openbox xwd python3 xmodmap
    start_xvfb "$@"
    openbox --sm-disable >/dev/null 2>&1 &
    started+=($!)
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    eventually wm_running || fail "openbox did not start"
}

# keyboard_with TEXT...: a key on the keyboard for each character of the texts beyond ASCII (kana, kanji, the wave
# dash), set before the program starts. Left to itself, xdotool binds such a character to a spare key for one
# stroke and unbinds it at once; a program that reads its keys late, as under load, then looks the key up after
# the unbinding and never sees the character.
keyboard_with() {
    local free keysyms i=0 mapping=()
    read -r -a keysyms < <(python3 -c 'import sys
print(*sorted({f"U{ord(c):04X}" for c in "".join(sys.argv[1:]) if ord(c) > 127}))' "$@")
    # Keycode 8, the first without a symbol, stays free for xdotool's own use.
    read -r -a free < <(xmodmap -pke | awk 'NF == 3 && $2 > 8 {printf "%s ", $2} END {print ""}')
    [ ${#keysyms[@]} -lt ${#free[@]} ] || fail "the keyboard has ${#free[@]} spare keys for ${#keysyms[@]} characters"
    for i in "${!keysyms[@]}"; do mapping+=(-e "keycode ${free[i]} = ${keysyms[i]}"); done
    [ ${#mapping[@]} = 0 ] || xmodmap "${mapping[@]}"
}

geometry_is() { [ "$(geometry_of "$2")" = "$1" ]; }
origin_of() { geometry_of "$1" | awk '{print $1, $2}'; }
window_named() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# focused_window TITLE: the program's window of that title once it is shown and the window manager has given it
# the keyboard, which under load comes a while after the window is mapped; keys typed before then reach the window
# that had the keyboard (or none), not the new one. Fails when it never comes.
focused_window() {
    local window
    eventually shown "$1" || return 1
    window=$(window_named "$1")
    eventually active_is "$window" || return 1
    echo "$window"
}
# editing_row WINDOW Y: the food list in WINDOW shows the in-place editor on its selected row through Y (the name
# being short enough to leave the editor's end blank). The editor opens a while after the click or key that asks
# for it, and keys typed before then go to the list itself.
editing_row() {
    xwd -silent -id "$1" >editing.xwd
    python3 "$tests/xwd.py" editing editing.xwd "$2" 86 96 300 >/dev/null 2>&1
}

# A person's pointer: moves in small steps with pauses, so that drags start and drop targets see the way in.
glide() { # glide X0 Y0 X1 Y1
    local steps=12 i
    for i in $(seq 1 $steps); do
        xdotool mousemove $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
        sleep 0.05
    done
}
drag() { # drag X0 Y0 X1 Y1 with the left button
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.2
    glide "$1" "$2" "$3" "$4"
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
}
# click_at WINDOW X Y [BUTTON]: a click at a point of the window.
click_at() {
    local origin
    read -r -a origin < <(origin_of "$1")
    xdotool mousemove $((origin[0] + $2)) $((origin[1] + $3)) click "${4:-1}"
    sleep 0.3
}
double_click_at() {
    local origin
    read -r -a origin < <(origin_of "$1")
    xdotool mousemove $((origin[0] + $2)) $((origin[1] + $3)) click --repeat 2 --delay 80 1
    sleep 0.5
}

# screenshot FILE.png [WINDOW]: the whole screen or one window, as PNG.
screenshot() {
    if [ -n "${2:-}" ]; then xwd -silent -id "$2" >shot.xwd; else xwd -silent -root >shot.xwd; fi
    python3 "$tests/xwd.py" png shot.xwd "$1"
}

# open_food_list [ENV=VALUE...]: starts ./kivak (with those variables, and through the command in the array
# launch_with when it is set, e.g. setpriv), waits for the fridge to be shown and active, then opens the food list
# with Ctrl+L; sets pid, fridge and list.
launch_with=()
open_food_list() {
    env "$@" "${launch_with[@]}" ./kivak &
    pid=$!
    eventually shown '^冷蔵庫$' || fail "no fridge appeared"
    fridge=$(window_named '^冷蔵庫$')
    eventually active_is "$fridge" || fail "the fridge is not active"
    xdotool key ctrl+l
    eventually shown '^食品リスト$' || fail "Ctrl+L showed no food list"
    list=$(window_named '^食品リスト$')
    eventually active_is "$list" || fail "the food list is not active"
}

# add_foods NAME...: through the open food list's add button, each name confirmed with Enter, then Escape.
add_foods() {
    click_at "$list" 20 20
    focused_window '^食品の追加$' >/dev/null || fail "the add button opened no dialog with the keyboard"
    local name
    for name in "$@"; do
        xdotool type --delay 60 "$name"
        xdotool key Return
        sleep 0.3
    done
    xdotool key Escape
    eventually gone '^食品の追加$' || fail "Escape did not close the dialog"
    eventually active_is "$list" || fail "the food list is not active after the dialog"
}
