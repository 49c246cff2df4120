# Sourced by the desktop tests: a temporary directory holding a copy of the program (its two files land beside
# it), a private runtime directory, the compositor or X server started there, and checks that retry.
# Whatever was started goes on exit, and so does the directory.

source "$(dirname "${BASH_SOURCE[0]}")/../program_checks.sh"
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# under_session_bus "$0" ARGS...: runs the calling script again inside a private D-Bus session (xfwm4 keeps its
# settings behind one, screen readers talk through one); returns once inside.
under_session_bus() {
    [ -n "${KIVAK_SESSION_BUS:-}" ] && return 0
    command -v dbus-run-session >/dev/null || return 0
    export KIVAK_SESSION_BUS=1
    exec dbus-run-session -- bash "$@"
}

# desktop_work_dir PROGRAM: copies the program into a fresh directory and makes it the current one.
desktop_work_dir() {
    unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
    work=$(mktemp -d)
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    scratch+=("$work")
    cp "$1" "$work/"
    cd "$work"
}

# start_weston [OPTIONS...]: Weston with a private socket, drawing its 640x480 output into a window at the
# top-left of a private X server (start_xvfb), so that xdotool there moves its pointer and presses its keys
# as a person would (its headless backend has no input devices at all). Sets WAYLAND_DISPLAY; DISPLAY to the
# X display of XWayland when --xwayland is among the options, else to none; and input_display to the X
# server whose screen coordinates are the output's.
start_weston() {
    # One row more than the output: room below Weston's window for the pointer to leave it.
    start_xvfb 640x481x24
    input_display=$DISPLAY
    weston --backend=x11-backend.so --use-pixman --debug --idle-time=0 --width=640 --height=480 \
        --socket=zumelto-wl --log="$work/weston.log" "$@" >/dev/null 2>&1 &
    weston_pid=$!
    started+=("$weston_pid")
    eventually test -S "$XDG_RUNTIME_DIR/zumelto-wl" || fail "Weston did not start: $(tail -n 5 "$work/weston.log")"
    output_window() { weston_window=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$work/weston.log"); }
    eventually output_window || fail "Weston opened no X window: $(tail -n 5 "$work/weston.log")"
    # Weston's X11 backend puts its pointer where the X pointer is only when the X pointer enters its window,
    # and from then on moves it by the X pointer's differences. Its window is mapped under the X pointer, and
    # about one start in two that leaves Weston's pointer in the output's top-left corner while it counts the
    # differences from the middle: every later press lands off the mark, on the panel's launcher, say. Out
    # through the spare row and back in, then the cursor Weston draws shows that the two pointers agree.
    # Not with XWayland: there the crossing often kept Weston from ever showing the program's X window.
    pointer_entered() {
        DISPLAY=$input_display xdotool mousemove 320 480 mousemove 320 240
        on_output pointer 320 240
    }
    if [[ " $* " != *" --xwayland "* ]]; then
        eventually pointer_entered || fail "Weston's pointer is not where the X pointer entered its output"
    fi
    export WAYLAND_DISPLAY=zumelto-wl
    unset DISPLAY
    if [[ " $* " == *" --xwayland "* ]]; then
        x_display() { DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log"); }
        eventually x_display || fail "XWayland opened no display: $(tail -n 5 "$work/weston.log")"
        export DISPLAY
    fi
}

# drag_on_output X Y DX DY: the real pointer presses at X,Y on Weston's output, moves by DX,DY in small steps
# and lets go.
drag_on_output() {
    local step
    DISPLAY=$input_display xdotool mousemove "$1" "$2"
    sleep 0.3
    DISPLAY=$input_display xdotool mousedown 1
    for step in 1 2 3 4 5; do
        DISPLAY=$input_display xdotool mousemove $(($1 + $3 * step / 5)) $(($2 + $4 * step / 5))
        sleep 0.05
    done
    DISPLAY=$input_display xdotool mouseup 1
}

# on_output QUESTION [X Y]: asks tests/xwd.py about what Weston's output shows now: `white`, how many pixels are
# pure white; `fridge`, "x y" where the fridge's picture stands (nothing, and failure, while it is not there);
# `pointer X Y`, whether Weston's cursor points at X,Y.
on_output() {
    DISPLAY=$input_display xwd -id "$weston_window" -silent >"$work/output.xwd"
    python3 "$tests_dir/xwd.py" "$1" "$work/output.xwd" "${@:2}" 2>/dev/null
}
fridge_on_output() { on_output fridge; }

# screenshot_weston FILE: what Weston's output shows, when KIVAK_SCREENSHOTS names a folder to keep it in.
screenshot_weston() {
    [ -n "${KIVAK_SCREENSHOTS:-}" ] || return 0
    (cd "$work" && weston-screenshooter >/dev/null 2>&1) || return 0
    mv "$(ls -t "$work"/wayland-screenshot-*.png | head -n 1)" "$KIVAK_SCREENSHOTS/$1"
}

# The program's first visible X window.
fridge_shown() {
    fridge=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$fridge" ]
}
