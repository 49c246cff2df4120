# Sourced by every shell test: failing and skipping, the exit trap that stops and removes what the test started
# and made, waiting for what happens asynchronously, the tools a test needs, and answering a box as a person would.
#
# A skip exits 77, which CMake registers as "skipped" for every shell test, so a test that did not run never
# counts as passed (and CI, where `make test` installs every tool, fails on it).

# What the test started in the background (servers, window managers, helpers) and the files and folders it
# made: the exit trap stops and removes them. The program under test runs as $pid and is killed outright.
started=() scratch=() exit_steps=() failure_notes=()
pid=

# The caller's locale never reaches the test: a test that needs one sets the variable itself, and an LC_ALL or
# LANGUAGE from the caller's shell would override it. Unset variables fall back on LANG. Nor do the caller's own
# locale files (LOCPATH): a test that needs a locale builds it and names its folder itself.
unset LC_ALL LANGUAGE LOCPATH $(compgen -e | grep '^LC_' || true)
export LANG=C.UTF-8
# Nor does the caller's make: a `make test BUILD=...` passes its variables down to every make a test runs.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES

# at_exit COMMAND: run by the exit trap after the program is killed, the last registered first, before the servers
# stop and the scratch goes (an unmount before its folder is removed).
at_exit() { exit_steps=("$1" "${exit_steps[@]}"); }
# on_failure COMMAND: run by fail before the test ends, to say what helps find the fault (an output, a folder).
on_failure() { failure_notes+=("$1"); }

run_exit_steps() {
    local step
    [ -z "${pid:-}" ] || kill -KILL "$pid" 2>/dev/null || true
    for step in "${exit_steps[@]}"; do eval "$step" || true; done
    for step in "${started[@]}"; do kill "$step" 2>/dev/null || true; done
    [ ${#scratch[@]} = 0 ] || rm -rf -- "${scratch[@]}"
}
trap run_exit_steps EXIT

fail() {
    echo "FAIL: $*"
    local note
    for note in "${failure_notes[@]}"; do eval "$note" || true; done
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# The Debian package of each tool the tests use, for the skip's message.
declare -A package_of=(
    [Xvfb]=xvfb [xdotool]=xdotool [xwininfo]=x11-utils [xprop]=x11-utils [xwd]=x11-apps [openbox]=openbox [xmodmap]=x11-xserver-utils
    [xfwm4]=xfwm4 [weston]=weston [Xwayland]=xwayland [dbus-run-session]=dbus [python3]=python3
    [setpriv]=util-linux [localedef]=locales [useradd]=passwd [usermod]=passwd
)

# need_tools TOOL...: skips the test when a tool is missing, naming what installs it.
need_tools() {
    local tool missing=() packages=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        missing+=("$tool")
        packages+=("${package_of[$tool]:-$tool}")
    done
    [ ${#missing[@]} = 0 ] || skip "missing: ${missing[*]} (apt-get install ${packages[*]}; make test installs it)"
}

# need_root WHY: skips the test for a user who cannot do what it needs.
need_root() {
    [ "$(id -u)" = 0 ] || skip "$1 needs root"
}

# make_users NAME...: system users without a home or a shell, for the cases of several users (needs root).
# The accounts are the machine's, not the checkout's: a test of another checkout may be changing the same one (its
# home, its processes) at the same time, so each is held under a lock until the test ends, taken in one order so
# that two tests wanting the same two never wait for each other. The locks live in /run, where only root writes;
# opened for reading, the program run as the user inherits nothing it could write to.
make_users() {
    local name fd
    for name in $(printf '%s\n' "$@" | sort -u); do
        : >>"/run/zumelto-test-account-$name.lock"
        exec {fd}<"/run/zumelto-test-account-$name.lock"
        flock -w 240 "$fd" || fail "the account $name stayed in use by another test (another checkout's?) for 4 minutes"
    done
    for name in "$@"; do
        id -u "$name" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$name"
    done
}

# Retries a check for up to thirty seconds; X requests, compositors and processes are asynchronous, and a
# program starting beside a load of twice the machine's cores once took over ten. Only a failure waits that long.
eventually() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# The visible window of exactly that title of the program running as $pid. (xdotool's own --name also matches
# the window class, and every window of the program has the class "Zumelto".)
window_titled() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ] && echo "$window" && return 0
    done
    return 1
}

# answer_box TITLE [WHEN]: Enter on the box of that title, as the user would, and it goes. A real key on the
# focused box: keys sent to a window directly are synthetic and may land elsewhere. Under a window manager the
# box is activated through it; without one, focused directly. A box is given its time to go before it is
# answered again, since a second Enter after it has gone would answer what comes next.
answer_box() {
    eventually window_titled "$1" >/dev/null || fail "no box \"$1\" appeared ${2:-}"
    local box
    box=$(window_titled "$1")
    box_gone() { ! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable; }
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || return 0
        xdotool key Return
        eventually box_gone && return 0
    done
    fail "the box \"$1\" did not go ${2:-}"
}
