# Sourced by the real-window test and the start-up benchmark: runs the calling script again on a virtual X
# server, and gives it a temporary directory holding copies of the programs, so that the files they write
# land there. On exit the directory goes, and so does a program still running as $pid.
source "$(dirname "${BASH_SOURCE[0]}")/program_checks.sh"

# under_xvfb "$0" ARGS...: returns 1 when xvfb-run is missing; otherwise does not return when not yet on the
# virtual server, and returns 0 once there.
under_xvfb() {
    [ -n "${KIVAK_UNDER_XVFB:-}" ] && return 0
    command -v xvfb-run >/dev/null || return 1
    export KIVAK_UNDER_XVFB=1
    exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$@"
}

# enter_work_dir FILE...: copies the files into a fresh temporary directory and makes it the current one.
enter_work_dir() {
    # The ui tests run offscreen; these need the real X server.
    unset QT_QPA_PLATFORM
    work=$(mktemp -d)
    pid=
    trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    cp "$@" "$work/"
    cd "$work"
}

geometry_of() { # prints "x y width height" of a window
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                              /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
