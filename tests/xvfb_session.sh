# Sourced by the real-window tests and the start-up benchmark: puts the calling script on a virtual X server,
# and gives it a temporary directory holding copies of the programs, so that the files they write land there.
# On exit the directory goes, and so do the server and a program still running as $pid.
source "$(dirname "${BASH_SOURCE[0]}")/program_checks.sh"

# under_xvfb [SCREEN]: returns 1 when Xvfb is missing (a test calls need_tools first and skips); otherwise starts a
# private X server (start_xvfb) for the rest of the script.
under_xvfb() {
    command -v Xvfb >/dev/null || return 1
    start_xvfb "$@"
}

# enter_work_dir FILE...: copies the files into a fresh temporary directory and makes it the current one.
enter_work_dir() {
    # The ui tests run offscreen; these need the real X server.
    unset QT_QPA_PLATFORM
    work=$(mktemp -d)
    scratch+=("$work")
    # A soak run (tests/soak.sh) keeps the core files that a crash left here.
    [ -z "${KIVAK_CORE_DIR:-}" ] ||
        at_exit 'find "$work" -maxdepth 1 -name "core*" -type f -exec mv -t "$KIVAK_CORE_DIR" {} +'
    cp "$@" "$work/"
    cd "$work"
}

geometry_of() { # prints "x y width height" of a window
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                              /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
