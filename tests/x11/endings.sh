#!/usr/bin/env bash
# Every way the desktop ends the program writes both files once, or the rescue copy where nobody can answer a
# box, and ends within ten seconds: the session manager's "die" after a drag, with and without a save-yourself
# first; the session manager gone without a word; "die" in a folder the user may not write, after the save-yourself's box was answered, with the display
# killed behind it; a save-yourself that saved, then a folder turned read-only before "die"; and a storm of
# SIGTERMs during an ending from the menu. The session manager is tests/x11/session_manager.cpp (built beside
# kivak). Usage: endings.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
session_manager=$(dirname "$program")/test_session_manager
source "$(dirname "$0")/../xvfb_session.sh"
need_tools Xvfb xdotool xwininfo setpriv
need_root "running the program as an unprivileged user in folders root made"
[ -x "$session_manager" ] || fail "no $session_manager: build the test_session_manager target"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER

root=$(mktemp -d)
chmod 755 "$root"
scratch+=("$root")
sm_pid=
at_exit '[ -z "$sm_pid" ] || kill "$sm_pid" 2>/dev/null'
on_failure '[ -s stderr.txt ] && sed "s/^/  stderr: /" stderr.txt'
on_failure '[ -s sm.out ] && sed "s/^/  session manager: /" sm.out'
on_failure 'ls -l'

# A new folder owned by the unprivileged user, holding a copy of the program: the current directory from now on.
new_folder() {
    folder="$root/$1"
    mkdir -p "$folder"
    cp "$program" "$folder/kivak"
    chown 65534:65534 "$folder"
    cd "$folder"
}
# The session manager of this folder, commands through a pipe held open on descriptor 7.
start_session_manager() {
    mkfifo sm.in
    "$session_manager" <sm.in >sm.out 2>sm.err &
    sm_pid=$!
    exec 7>sm.in
    eventually grep -q / sm.out || fail "the session manager did not start: $(cat sm.err)"
    SESSION_MANAGER=$(head -n 1 sm.out)
}
stop_session_manager() {
    exec 7>&-
    wait "$sm_pid" 2>/dev/null || true
    sm_pid=
}
told() { grep -qx "$1" sm.out; }
# The program as the unprivileged user, in the session.
start_program() {
    home="$folder/home"
    mkdir -p "$home" && chown 65534:65534 "$home"
    SESSION_MANAGER=$SESSION_MANAGER HOME="$home" XDG_DATA_HOME="$home/data" \
        setpriv --reuid=65534 --regid=65534 --clear-groups ./kivak 2>stderr.txt &
    pid=$!
    eventually fridge_shown || fail "no fridge appeared"
    eventually told registered || fail "the program did not join the session"
}
any_box_shown() { window_titled Zumelto >/dev/null || window_titled エラー >/dev/null; }
# drag_fridge_by DX DY, from 10,10 inside the fridge; returns once the fridge stands there.
drag_fridge_by() {
    eval "$(xdotool getwindowgeometry --shell "$fridge")"
    local to="$((X + $1)) $((Y + $2))"
    xdotool mousemove $((X + 10)) $((Y + 10)) mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $((X + 10 + $1 * step / 5)) $((Y + 10 + $2 * step / 5))
        sleep 0.05
    done
    xdotool mouseup 1
    eventually window_at "$fridge" "$to" || fail "the drag left the fridge at '$(geometry_of "$fridge")', not $to"
}
# No box may appear while the program ends.
ends_without_box() { # WHEN STATUS
    for _ in $(seq 100); do
        running || break
        any_box_shown && fail "a box appeared $1"
        sleep 0.1
    done
    ends_with "$1" "$2"
}
rescue_folder() { find "$home/data/Zumelto/rescue" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1; }

start_xvfb 800x600x24

# ---- A drag, then "die" without a save-yourself first: the new place is in Kivak.ini, and the store is written.
for way in die save-then-die; do
    new_folder "$way"
    printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
    chown 65534:65534 Kivak.ini
    start_session_manager
    start_program
    drag_fridge_by 30 20
    if [ "$way" = save-then-die ]; then
        echo save >&7
        eventually told "save-yourself-done success=1" || fail "the save-yourself was not answered"
        cmp -s Kivak.ini <(printf 'Left=130\r\nTop=120\r\n') || fail "the save-yourself wrote $(bytes_of Kivak.ini)"
        drag_fridge_by 10 10
    fi
    echo die >&7
    ends_without_box "after \"die\" ($way)" 0
    if [ "$way" = die ]; then left=130 top=120; else left=140 top=130; fi
    cmp -s Kivak.ini <(printf 'Left=%d\r\nTop=%d\r\n' $left $top) ||
        fail "after \"die\" ($way) Kivak.ini holds $(bytes_of Kivak.ini)"
    [ -s Foods.kvk ] || fail "no food store after \"die\" ($way)"
    [ -z "$(rescue_folder)" ] || fail "a rescue copy although the files were saved ($way)"
    stop_session_manager
done

# ---- The session manager gone without a word (libICE then ends the process through exit()): saved all the same.
new_folder manager-gone
printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
chown 65534:65534 Kivak.ini
start_session_manager
start_program
drag_fridge_by 30 20
kill -KILL "$sm_pid"
wait "$sm_pid" 2>/dev/null || true
sm_pid=
exec 7>&-
for _ in $(seq 100); do running || break; sleep 0.1; done
running && fail "the program outlived its session manager"
wait "$pid" || true
pid=
cmp -s Kivak.ini <(printf 'Left=130\r\nTop=120\r\n') || fail "after the session manager went Kivak.ini holds $(bytes_of Kivak.ini)"
[ -s Foods.kvk ] || fail "no food store after the session manager went"

# ---- A folder the user may not write: the save-yourself's box is answered and the shutdown refused; then "die"
# anyway, and the display killed behind it. The rescue copy, status 1, no box, within ten seconds.
new_folder read-only
printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
chmod 644 Kivak.ini
chown root:root .
chmod 755 .
start_session_manager
start_program
drag_fridge_by 30 20
echo save >&7
answer_box Zumelto "for the failed save-yourself"
eventually told "save-yourself-done success=0" || fail "the failed save-yourself did not refuse the shutdown"
running || fail "the program ended although its files could not be saved"
echo die >&7
stop_xvfb KILL
ends_with "after \"die\" and the display killed in a read-only folder" 1
rescue=$(rescue_folder)
[ -n "$rescue" ] || fail "no rescue folder after \"die\" in a read-only folder"
cmp -s "$rescue/Kivak.ini" <(printf 'Left=130\r\nTop=120\r\n') || fail "rescued Kivak.ini holds $(bytes_of "$rescue/Kivak.ini")"
[ -s "$rescue/Foods.kvk" ] || fail "no rescued store"
[ "$(find "$home/data/Zumelto/rescue" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 1 ] || fail "more than one rescue copy"
cmp -s Kivak.ini <(printf 'Left=100\r\nTop=100\r\n') || fail "Kivak.ini in the read-only folder changed"
stop_session_manager
start_xvfb 800x600x24

# ---- A save-yourself that saved; then the folder turns read-only, and "die": the ending's one save fails, and
# the program writes the rescue copy and ends at once (status 1), with no box and no save after it.
new_folder turned-read-only
start_session_manager
start_program
drag_fridge_by 30 20
echo save >&7
eventually told "save-yourself-done success=1" || fail "the save-yourself was not answered"
chmod 555 .
drag_fridge_by 10 10
echo die >&7
ends_without_box "after \"die\" in a folder turned read-only" 1
[ -n "$(rescue_folder)" ] || fail "no rescue folder after \"die\" in a folder turned read-only"
chmod 755 .
stop_session_manager

# ---- 200 SIGTERMs while the program ends from its menu: both files saved, status 0.
new_folder storm
printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
chown 65534:65534 Kivak.ini
start_session_manager
start_program
drag_fridge_by 30 20
from_menu "$fridge"
xdotool key x &
for _ in $(seq 200); do kill -TERM "$pid" 2>/dev/null || break; done
wait $! || true
ends_without_box "with SIGTERMs during the ending" 0
cmp -s Kivak.ini <(printf 'Left=130\r\nTop=120\r\n') || fail "after the storm Kivak.ini holds $(bytes_of Kivak.ini)"
[ -s Foods.kvk ] || fail "no food store after the storm"
stop_session_manager

echo "PASS: \"die\" after a drag keeps the place, with or without a save-yourself, and so does the session" \
    "manager gone; \"die\" in a read-only folder" \
    "with the display gone rescues and ends with 1; a failing ending save rescues at once; a signal storm during" \
    "the ending ends with 0"
