# Sourced by the real-window and desktop tests: checks on the program started as $pid.

fail() {
    echo "FAIL: $*"
    exit 1
}

# Retries a check for up to ten seconds; X requests and compositors are asynchronous.
eventually() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

running() { kill -0 "$pid" 2>/dev/null; }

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
