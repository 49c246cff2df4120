#!/usr/bin/env bash
# Another user who swaps a link and a FIFO in a shared sticky folder never hangs a read: every command opens the
# store once, without waiting, and reads only a regular file.
source "$(dirname "$0")/command_checks.bash"

# Another user who swaps a link and a FIFO in a shared sticky folder never hangs a read (CI runs as root: the
# reader and the other user are two unprivileged users).
need_root "playing two users for the swapped link and FIFO"
need_tools setpriv
mkdir -m 1777 shared
chmod 755 "$work"
cp "$fixtures/foods_and_icons.kvk" shared/elsewhere.kvk && chmod 644 shared/elsewhere.kvk
as_reader() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# Started directly, not through the function: a function in the background is a subshell of its own, and killing
# that would leave the swapper running (and holding the test's output open).
setpriv --reuid=65533 --regid=65533 --clear-groups \
    bash -c 'cd shared; while [ ! -e ../stop ]; do ln -sfn elsewhere.kvk l && mv -T l Foods.kvk; rm -f p && mkfifo p && mv -T p Foods.kvk; done' 2>/dev/null &
swapper=$!
# Asked to stop rather than killed: a killed loop leaves its last ln or mv running, which can make a name in the
# folder while the scratch directory is being removed.
stop_swapper() {
    touch stop
    wait "$swapper" 2>/dev/null || true
}
at_exit "touch '$work/stop'; wait $swapper 2>/dev/null || true"
printf 'name\nmilk\n' >one.csv && chmod 644 one.csv
commands=(list expiring "import one.csv")
for i in $(seq 45); do
    status=0
    # shellcheck disable=SC2086 # the command's words
    as_reader timeout 5 "$foods" --folder shared ${commands[i % 3]} >/dev/null 2>&1 || status=$?
    [ "$status" != 124 ] || fail "${commands[i % 3]} hung on the swapped link and FIFO (try $i)"
done
stop_swapper
echo "PASS: no read hung on a link and a FIFO swapped by another user"
