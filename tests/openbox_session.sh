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
    need_tools Xvfb xdotool xwininfo xprop openbox xwd python3
    start_xvfb "$@"
    openbox --sm-disable >/dev/null 2>&1 &
    started+=($!)
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    eventually wm_running || fail "openbox did not start"
}

geometry_is() { [ "$(geometry_of "$2")" = "$1" ]; }
origin_of() { geometry_of "$1" | awk '{print $1, $2}'; }
window_named() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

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

# open_food_list [ENV=VALUE...]: starts ./kivak (with those variables), waits for the fridge to be shown and
# active, then opens the food list with Ctrl+L; sets pid, fridge and list.
open_food_list() {
    env "$@" ./kivak &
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
    eventually shown '^食品の追加$' || fail "the add button opened no dialog"
    sleep 0.3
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
