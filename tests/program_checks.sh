# Sourced by the real-window and desktop tests: checks on the program started as $pid.

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

on_failure '[ -n "${xvfb_pid:-}" ] && ! kill -0 "$xvfb_pid" 2>/dev/null && echo "  the X server is gone: $(tail -n 5 "$xvfb_log")"'

running() { kill -0 "$pid" 2>/dev/null; }
# window_at WINDOW "X Y": the window stands there. After a drag, the program has taken the pointer's last moves
# once its window stands where they lead, and only then may what ends it next come.
window_at() { [ "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | awk -F= '/^[XY]=/{printf "%s ", $2}')" = "$2 " ]; }
# The program's windows now shown, one id a line: its menus and boxes among them.
shown_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# from_menu WINDOW [KEY...]: a right-click at 20,20 inside the window, then the keys once the menu it opens is seen
# (sets menu to its window), and returns once the menu has gone. A key pressed before the menu is up goes to
# whatever has the keyboard then, which under load may be nothing of the program's; and the menu has the boxes'
# title, so a box is looked for only once it has gone. Without keys the menu is left open.
from_menu() {
    local before window=$1 WINDOW X Y WIDTH HEIGHT SCREEN
    shift
    before=$(shown_windows)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 20)) $((Y + 20)) click 3
    menu_up() { menu=$(comm -13 <(echo "$before") <(shown_windows) | head -n 1) && [ -n "$menu" ]; }
    eventually menu_up || fail "a right-click on window $window opened no menu"
    [ $# != 0 ] || return 0
    xdotool key "$@"
    menu_gone() { ! xwininfo -id "$menu" 2>/dev/null | grep -q IsViewable; }
    eventually menu_gone || fail "the menu stayed open after the keys $*"
}
# Where a failure leaves the program: still running with these windows (id, title, map state), or ended and how.
program_state() {
    [ -n "${pid:-}" ] || return 0
    if running; then
        local window
        echo "  the program (process $pid) runs; its windows:"
        for window in $(xdotool search --pid "$pid" 2>/dev/null); do
            echo "    $window \"$(xdotool getwindowname "$window" 2>/dev/null)\"" \
                "$(xwininfo -id "$window" 2>/dev/null | awk '/Map State:/{print $NF}')"
        done
    else
        local status=0
        wait "$pid" 2>/dev/null || status=$?
        echo "  the program (process $pid) has ended with status $status"
    fi
}
on_failure program_state
# The fridge's window, found by its title; sets $fridge.
fridge_shown() { fridge=$(window_titled 冷蔵庫); }
bytes_of() { od -c "$1" | head -n 4; }

# ends_with WHEN STATUS: the program must end within ten seconds with the given exit code.
ends_with() {
    for _ in $(seq 100); do
        running || break
        sleep 0.1
    done
    running && fail "the program did not end $1"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = "$2" ] || fail "exit code $status $1, expected $2"
}
ends_cleanly() { ends_with "$1" 0; }

# start_xvfb [SCREEN]: a private virtual X server; sets DISPLAY and xvfb_pid, and adds the server to the
# array `started`. The server picks a free display itself, so that runs
# side by side never race for a number; it lets every local client in, an unprivileged user's too; and it does
# not reset when its last client leaves, since a reset between two runs of the program once cost the second
# run its connection. Its own messages go to $xvfb_log.
start_xvfb() {
    local screen=${1:-1280x1024x24} number_file
    number_file=$(mktemp)
    xvfb_log=$(mktemp)
    scratch+=("$number_file" "$xvfb_log")
    Xvfb -displayfd 3 -ac -noreset -nolisten tcp -screen 0 "$screen" 3>"$number_file" >"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    started+=("$xvfb_pid")
    display_known() { grep -q '^[0-9]' "$number_file"; }
    eventually display_known || fail "no X server: $(tail -n 5 "$xvfb_log")"
    export DISPLAY=":$(head -n 1 "$number_file")"
}

# stop_xvfb [SIGNAL]: the display goes away, as when an X session ends under a program.
stop_xvfb() {
    kill "-${1:-TERM}" "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
