#!/usr/bin/env bash
# Nothing the user kept is lost, however the program ends and whatever stands on disk: the display going
# away after a drag (also once a save as it went has run), SIGTERM with a folder the program may not write, a
# store cut short or one the user may not read, both files behind symbolic links, a second start in the same
# folder and a start after SIGKILL.
# Each case runs the real program on a private X server. Usage: never_lose.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
data=$(cd "$(dirname "$0")/../data/fridge" && pwd)
source "$(dirname "$0")/../xvfb_session.sh"
need_tools Xvfb xdotool xwininfo setpriv
need_root "running the program as an unprivileged user in folders root made"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

root=$(mktemp -d)
chmod 755 "$root"
scratch+=("$root")
on_failure '[ -s stderr.txt ] && sed "s/^/  stderr: /" stderr.txt'
on_failure 'for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do echo "  window: $(xdotool getwindowname "$window")"; done'
on_failure 'ls -l'
ended() { ! running; }

# A new folder holding a copy of the program, the current directory from now on.
new_folder() {
    folder="$root/$1"
    mkdir -p "$folder"
    cp "$program" "$folder/kivak"
    cd "$folder"
}
box_shown() { window_titled "$1" >/dev/null; }
# "終了(&X)" from the fridge's menu.
exit_through_menu() {
    from_menu "$fridge" x
}

start_xvfb 800x600x24

# ---- The display goes away after a drag: the position and the store are saved all the same.
new_folder display-lost
printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
./kivak 2>stderr.txt &
pid=$!
eventually fridge_shown || fail "no fridge appeared"
xdotool mousemove 111 131 mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((111 + 3 * step)) $((131 + step))
    sleep 0.05
done
xdotool mouseup 1
eventually window_at "$fridge" "115 105" || fail "the drag left the fridge at '$(geometry_of "$fridge")'"
stop_xvfb KILL
eventually ended || fail "the program outlived its display"
wait "$pid" || true
pid=
cmp -s Kivak.ini <(printf 'Left=115\r\nTop=105\r\n') || fail "after the display went Kivak.ini holds $(bytes_of Kivak.ini)"
[ -s Foods.kvk ] || fail "no food store written when the display went"
start_xvfb 800x600x24

# ---- The display goes away after a second drag, the first saved as it went: the text conversions that the first
# save made for itself are still there for the ending's save, which runs inside exit().
new_folder display-lost-after-saving
./kivak 2>stderr.txt &
pid=$!
eventually fridge_shown || fail "no fridge appeared"
drag_by_five() { # drag_by_five X Y: a press at the screen point, moved 15 right and 5 down
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $(($1 + 3 * step)) $(($2 + step))
        sleep 0.05
    done
    xdotool mouseup 1
}
drag_by_five 11 31
settings_hold() { cmp -s Kivak.ini <(printf "Left=$1\r\nTop=$2\r\n"); }
eventually settings_hold 15 5 || fail "the first drag was not saved as it went: $(bytes_of Kivak.ini)"
drag_by_five 26 36
eventually window_at "$fridge" "30 10" || fail "the second drag left the fridge at '$(geometry_of "$fridge")'"
stop_xvfb KILL
eventually ended || fail "the program outlived its display"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -lt 128 ] || fail "the program died of signal $((status - 128)) when the display went"
settings_hold 30 10 || fail "after the display went Kivak.ini holds $(bytes_of Kivak.ini)"
start_xvfb 800x600x24

# ---- SIGTERM with a folder the user may not write: the files go to a rescue folder, and the program ends with 1.
new_folder read-only
printf 'DefFood0=milk\r\nLeft=30\r\nTop=40\r\n' >Kivak.ini
cp "$data/three_expired_foods.kvk" Foods.kvk
chmod 755 . && chmod 644 Kivak.ini Foods.kvk
home="$root/home-nobody"
mkdir -p "$home" && chown 65534:65534 "$home"
HOME="$home" XDG_DATA_HOME="$home/data" setpriv --reuid=65534 --regid=65534 --clear-groups ./kivak 2>stderr.txt &
pid=$!
eventually box_shown Zumelto || fail "no notice appeared"
kill -TERM "$pid"
ends_with "after SIGTERM in a read-only folder" 1
rescue=$(find "$home/data/Zumelto/rescue" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$rescue" ] || fail "no rescue folder; stderr: $(cat stderr.txt)"
grep -qF "$rescue" stderr.txt || fail "stderr does not name $rescue: $(cat stderr.txt)"
cmp -s "$rescue/Kivak.ini" <(printf 'DefFood0=milk\r\nLeft=30\r\nTop=40\r\n') ||
    fail "rescued Kivak.ini holds $(bytes_of "$rescue/Kivak.ini")"
[ -s "$rescue/Foods.kvk" ] || fail "no rescued store"
cmp -s Foods.kvk "$data/three_expired_foods.kvk" || fail "the store in the read-only folder changed"

# ---- A store cut short, and one the user may not read: both stay on disk byte for byte, under a new name.
for kind in cut-short unreadable; do
    new_folder "$kind"
    chown 65534:65534 .
    head -c 300 "$data/three_near_foods.kvk" >Foods.kvk
    [ "$kind" = unreadable ] && cp "$data/three_near_foods.kvk" Foods.kvk && chmod 200 Foods.kvk
    cp Foods.kvk original.kvk 2>/dev/null || cp "$data/three_near_foods.kvk" original.kvk
    chown 65534:65534 Foods.kvk
    HOME="$root" setpriv --reuid=65534 --regid=65534 --clear-groups ./kivak 2>stderr.txt &
    pid=$!
    answer_box Zumelto "for the $kind store"
    eventually fridge_shown || fail "no fridge after the $kind store's report"
    exit_through_menu
    answer_box Zumelto "telling where the $kind store went"
    ends_with "after the $kind store" 0
    aside=$(ls Foods.kvk.damaged-* 2>/dev/null | head -n 1)
    [ -n "$aside" ] || fail "the $kind store was not kept: $(ls)"
    chmod 600 "$aside"
    cmp -s "$aside" original.kvk || fail "the $kind store changed when it was set aside"
    [ -s Foods.kvk ] || fail "no new store beside the $kind one"
done

# ---- Both files behind symbolic links: the links stay, the files they lead to change.
new_folder links
mkdir -p ../dotfiles
printf 'Left=50\r\nTop=60\r\n' >../dotfiles/Kivak.ini
cp "$data/three_expired_foods.kvk" ../dotfiles/Foods.kvk
ln -s ../dotfiles/Kivak.ini Kivak.ini
ln -s ../dotfiles/Foods.kvk Foods.kvk
./kivak &
pid=$!
eventually fridge_shown || fail "no fridge with linked files"
for _ in 1 2 3; do answer_box Zumelto "with linked files"; done
xdotool mousemove 61 71 mousedown 1 mousemove 66 76 mousemove 71 81 mouseup 1
eventually window_at "$fridge" "60 70" || fail "the drag left the fridge with linked files at '$(geometry_of "$fridge")'"
exit_through_menu
ends_with "with linked files" 0
[ -L Kivak.ini ] && [ -L Foods.kvk ] || fail "a link was replaced: $(ls -l)"
cmp -s ../dotfiles/Kivak.ini <(printf 'Left=60\r\nTop=70\r\n') ||
    fail "the linked Kivak.ini holds $(bytes_of ../dotfiles/Kivak.ini)"

# ---- A second start in the same folder ends at once and touches nothing; a fridge killed outright blocks nothing.
new_folder twice
printf 'Left=200\r\nTop=200\r\n' >Kivak.ini
./kivak &
pid=$!
first=$pid
eventually fridge_shown || fail "no first fridge"
before=$(stat -c %Y.%s Kivak.ini)
status=0
timeout 10 ./kivak 2>second.txt || status=$?
[ "$status" = 0 ] || fail "the second start ended with $status"
running || fail "the second start ended the first"
[ "$(stat -c %Y.%s Kivak.ini)" = "$before" ] && [ ! -e Foods.kvk ] || fail "the second start touched the files"
grep -q . second.txt || fail "the second start said nothing"
kill -9 "$first"
wait "$first" 2>/dev/null || true
./kivak &
pid=$!
eventually fridge_shown || fail "no fridge after one was killed with SIGKILL"
kill -TERM "$pid"
ends_with "after SIGTERM" 0

echo "PASS: display lost after a drag saves; SIGTERM in a read-only folder rescues; cut-short and unreadable" \
    "stores kept aside byte for byte; links stay links; a second start and a start after SIGKILL"
