#!/usr/bin/env bash
# The dependency step waits while another package manager holds the package lock, saying so once, and then goes on;
# held for longer than it waits, it stops and says what to do. The lock is a file of the test's own, taken as dpkg
# takes its own (a POSIX lock), and the package manager a stand-in that records what it was asked: nothing is
# installed.
#
# Usage: package_lock.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "${1:?usage: package_lock.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/lib/common.bash"
need_tools python3 lslocks
need_root "the dependency step installs only as root, so its waiting"
temp=$(mktemp -d)
scratch+=("$temp")
lock=$temp/lock-frontend
: >"$lock"
printf '#!/bin/sh\necho "$@" >>"%s/apt.log"\n' "$temp" >"$temp/apt-get"
chmod +x "$temp/apt-get"
# No Debian package has this name, so it is always missing.
missing=zumelto-test-no-such-package
deps() { # deps WAIT: the dependency step with the test's lock and stand-in
    make --no-print-directory -C "$source_dir" deps PACKAGES="$missing" PACKAGE_LOCKS="/nonexistent $lock" \
        PACKAGE_LOCK_WAIT="$1" APT_GET="$temp/apt-get"
}
hold_lock() {
    python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(600)' "$lock" >"$temp/holder.out" &
    holder=$!
    started+=("$holder")
    held() { grep -q held "$temp/holder.out"; }
    eventually held || fail "the test could not take its lock"
}

# Held, then let go while the step waits: it says so once, waits, and installs.
hold_lock
deps 120 >"$temp/deps.log" 2>&1 &
step=$!
started+=("$step")
waiting() { grep -q "^Another package manager holds $lock (process $holder); waiting" "$temp/deps.log"; }
eventually waiting || fail "the step did not say it waits: $(cat "$temp/deps.log")"
[ ! -e "$temp/apt.log" ] || fail "the step ran apt-get while the lock was held: $(cat "$temp/apt.log")"
kill "$holder"
status=0
wait "$step" || status=$?
[ "$status" = 0 ] || fail "the step ended with $status after the lock was let go: $(cat "$temp/deps.log")"
[ "$(grep -c 'waiting' "$temp/deps.log")" = 1 ] || fail "the step said it waits more than once: $(cat "$temp/deps.log")"
grep -q "^The package lock is free: going on." "$temp/deps.log" || fail "no word of going on: $(cat "$temp/deps.log")"
grep -q "update" "$temp/apt.log" && grep -q "install .*$missing" "$temp/apt.log" ||
    fail "apt-get was not asked to update and install: $(cat "$temp/apt.log" 2>/dev/null)"

# Held for longer than the step waits: it stops with an error, and apt-get never runs.
rm -f "$temp/apt.log"
hold_lock
status=0
deps 4 >"$temp/deps.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the step ended with 0 while the lock stayed held"
grep -q "^Still held after .*: $lock (process $holder). Run make again once it has finished." "$temp/deps.log" ||
    fail "the step did not say what to do: $(cat "$temp/deps.log")"
[ ! -e "$temp/apt.log" ] || fail "the step ran apt-get while the lock was held: $(cat "$temp/apt.log")"

# Free from the start: no word of waiting.
kill "$holder"
wait "$holder" 2>/dev/null || true
deps 4 >"$temp/deps.log" 2>&1 || fail "the step failed with a free lock: $(cat "$temp/deps.log")"
! grep -q waiting "$temp/deps.log" || fail "the step waited for a free lock: $(cat "$temp/deps.log")"
echo "PASS: the dependency step waits for a package lock another holds, then goes on; and gives up with a message"
