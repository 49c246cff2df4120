#!/usr/bin/env bash
# Nobody else can touch the user's fridge, and nothing on disk can hang it: another user squatting the lock's
# names, one folder reached by a bind mount, a link or a new name, another user's links in a shared sticky
# folder, Kivak.ini linked to /dev/null and a device node in its place (no files), a FIFO and a huge sparse .ico,
# a huge sparse store, a killed save's leftovers, and a settings file with a UTF-8 byte-order mark.
# Two local users play the user and the other user; they are made here when missing (as root, as in CI).
# Usage: nobody_else.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
source "$(dirname "$0")/../xvfb_session.sh"
need_tools Xvfb xdotool xwininfo xprop openbox setpriv python3 useradd usermod
need_root "making the two users and running as them"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

make_users zumelto-user zumelto-other
uid=$(id -u zumelto-user) other_uid=$(id -u zumelto-other)

root=$(mktemp -d)
chmod 755 "$root"
home="$root/home"
mkdir -p "$home" && chown zumelto-user: "$home" && chmod 700 "$home"
scratch+=("$root")
at_exit 'mountpoint -q "$root/bound" 2>/dev/null && umount "$root/bound"'
# What the other user squatted in /tmp, and what the user's fridge kept there.
scratch+=("/tmp/zumelto-$uid")
on_failure '[ -s "$folder/stderr.txt" ] && sed "s/^/  stderr: /" "$folder/stderr.txt"'
on_failure 'ls -la "$folder"'
# The program finds the user's home for its lock in the password database, whatever HOME says.
usermod --home "$home" zumelto-user
# The user's session, and the other user's: no runtime folder, so the lock goes into the home's cache folder.
as_user=(env -u XDG_RUNTIME_DIR HOME="$home" setpriv --reuid="$uid" --regid="$uid" --clear-groups)
as_other=(env -u XDG_RUNTIME_DIR HOME=/nonexistent setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups)

# A new folder of the user's holding a copy of the program, the current directory from now on.
new_folder() {
    folder="$root/$1"
    mkdir -p "$folder"
    cp "$program" "$folder/kivak"
    chown -R zumelto-user: "$folder"
    cd "$folder"
}
start() {
    "${as_user[@]}" ./kivak 2>stderr.txt &
    pid=$!
}
shown() { window_titled "$1" >/dev/null; }
gone() { ! shown "$1"; }
# A second start of the user's in that folder: ends at once, and the running fridge heard it.
second_start_finds_it() {
    local status=0
    (cd "$1" && timeout 10 "${as_user[@]}" ./kivak) 2>second.txt || status=$?
    [ "$status" = 0 ] || fail "the start through $1 ended with $status"
    grep -q 'この冷蔵庫はもう動いています' second.txt || fail "the start through $1 said: $(cat second.txt)"
    running || fail "the start through $1 ended the running fridge"
}

start_xvfb 800x600x24
openbox --sm-disable >/dev/null 2>&1 &
started+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
eventually wm_running || fail "openbox did not start"

# ---- Another user squats names a lock could once have had: the folder in /tmp, and, listening with a full queue,
# the socket name an older fridge used. The user's fridge starts all the same, and finds itself.
new_folder squatted
rm -rf "/tmp/zumelto-$uid"
"${as_other[@]}" mkdir -m 700 "/tmp/zumelto-$uid"
"${as_other[@]}" /usr/bin/python3 - "$folder" >"$root/squatting.txt" <<'EOF' &
import os, socket, sys, time
# The name an older fridge computed from the folder's path (FNV-1a of its real path).
h = 14695981039346656037
for c in os.path.realpath(sys.argv[1]).encode():
    h = ((h ^ c) * 1099511628211) % 2**64
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(b"\0zumelto-fridge-%016x" % h)
server.listen(0)
clients = []
try:
    while True:
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.setblocking(False)
        c.connect(b"\0zumelto-fridge-%016x" % h)
        clients.append(c)
except BlockingIOError:
    pass
print("squatting", flush=True)
time.sleep(600)
EOF
started+=($!)
squatting() { grep -qx squatting "$root/squatting.txt"; }
eventually squatting || fail "the other user's squatter did not start"
start
eventually fridge_shown || fail "another user's squatting kept the fridge from starting"
second_start_finds_it "$folder"
ls "$home/.cache/zumelto/"fridge-*.lock >/dev/null 2>&1 || fail "the lock is not in the user's own folder"
[ "$(stat -c %u "/tmp/zumelto-$uid")" = "$other_uid" ] || fail "the squatted folder changed hands"
kill -TERM "$pid"
ends_cleanly "after the squatted start"

# With a home in the password database that is not there, the lock has no place: the fridge starts unguarded, and
# says so, rather than let another user keep it closed. A HOME that names a private folder of the user's changes
# nothing: the lock's place is the user's, not the environment's.
if [ ! -d "/run/user/$uid" ]; then
    new_folder no-home
    usermod --home /nonexistent zumelto-user
    "${as_user[@]}" ./kivak 2>stderr.txt &
    pid=$!
    eventually fridge_shown || fail "with no home and the /tmp folder squatted, the fridge did not start"
    grep -q '鍵なしで動きます' stderr.txt || fail "no word of running without a lock: $(cat stderr.txt)"
    kill -TERM "$pid"
    ends_cleanly "after the start without a lock"
    usermod --home "$home" zumelto-user
fi

# ---- One folder by any name: through a bind mount, a link, and after a rename, there is still one fridge.
new_folder one
start
eventually fridge_shown || fail "no fridge in the folder"
mkdir -p "$root/bound"
if mount --bind "$folder" "$root/bound" 2>/dev/null; then
    second_start_finds_it "$root/bound"
    umount "$root/bound"
else
    echo "note: bind mounts are not allowed here; that case was skipped"
fi
ln -s one "$root/alias"
second_start_finds_it "$root/alias"
mv "$root/one" "$root/renamed"
folder="$root/renamed"
second_start_finds_it "$root/renamed"
kill -TERM "$pid"
ends_cleanly "after the starts by other names"

# ---- Another user's links in a shared sticky folder, made while the fridge runs, lead to the user's own files:
# those files stay untouched, and what could not be saved goes to the rescue folder.
folder="$root/shared"
mkdir -p "$folder" && chmod 1777 "$folder" && cd "$folder"
cp "$program" kivak && chown zumelto-user: kivak
printf 'my thesis\n' >"$home/thesis.txt"
printf 'alias ll="ls -l"\n' >"$home/.bashrc"
chown zumelto-user: "$home/thesis.txt" "$home/.bashrc"
start
eventually fridge_shown || fail "no fridge in the shared folder"
"${as_other[@]}" ln -s "$home/thesis.txt" Foods.kvk
"${as_other[@]}" ln -s "$home/.bashrc" Kivak.ini
kill -TERM "$pid"
ends_with "with another user's links in place" 1
[ "$(cat "$home/thesis.txt")" = "my thesis" ] || fail "thesis.txt was overwritten: $(od -c "$home/thesis.txt" | head -3)"
[ "$(cat "$home/.bashrc")" = 'alias ll="ls -l"' ] || fail ".bashrc was overwritten: $(od -c "$home/.bashrc" | head -3)"
[ -L Foods.kvk ] && [ -L Kivak.ini ] || fail "the other user's links are gone"
ls "$home/.local/share/Zumelto/rescue/"*/Foods.kvk >/dev/null 2>&1 || fail "nothing was rescued"

# ---- Kivak.ini linked to /dev/null, and a device node in its place: no file, so the fridge says so at its start
# and never writes into it; the menu's exit moves it aside by its name, says where, and writes the settings as a
# file.
new_folder dev-null
ln -s /dev/null Kivak.ini
start
answer_box Zumelto "for Kivak.ini linked to /dev/null"
eventually fridge_shown || fail "no fridge with Kivak.ini linked to /dev/null"
from_menu "$fridge" x
answer_box Zumelto "saying where the link to /dev/null went"
ends_cleanly "through the menu with Kivak.ini linked to /dev/null"
[ "$(readlink Kivak.ini.damaged-*)" = /dev/null ] || fail "the link to /dev/null was not set aside: $(ls -l)"
[ -c /dev/null ] || fail "/dev/null is no device any more"
grep -q '^Left=' Kivak.ini || fail "the settings were not written as a file: $(ls -l Kivak.ini)"

# A device node of the test's own, run as root: never written into, and set aside whole.
new_folder device-node
mknod Kivak.ini c 1 3
./kivak 2>stderr.txt &
pid=$!
answer_box Zumelto "for a device node as Kivak.ini"
eventually fridge_shown || fail "no fridge with a device node as Kivak.ini"
from_menu "$fridge" x
answer_box Zumelto "saying where the device node went"
ends_cleanly "through the menu with a device node as Kivak.ini"
[ -c Kivak.ini.damaged-* ] || fail "the device node was not set aside: $(ls -l)"
[ -f Kivak.ini ] || fail "the settings were not written as a file: $(ls -l Kivak.ini)"

# ---- A huge sparse store: refused before it is read, with the error box; SIGTERM during the box ends the
# program at once and writes nothing.
new_folder sparse-store
"${as_user[@]}" truncate -s 3G Foods.kvk
start
eventually shown Zumelto || fail "no error box for the huge store"
kill -TERM "$pid"
ends_with "after SIGTERM during the huge store's box" 143
[ "$(stat -c %s Foods.kvk)" = 3221225472 ] || fail "the huge store changed"

# ---- A FIFO and a huge sparse .ico chosen in the icon dialog: an error box, the window still answers, and SIGTERM
# ends the program.
new_folder icons
mkfifo pipe.ico && chown zumelto-user: pipe.ico
"${as_user[@]}" truncate -s 3G huge.ico
start
eventually fridge_shown || fail "no fridge for the icon cases"
from_menu "$fridge" l # 食品リスト(&L)
eventually shown 食品リスト || fail "the menu's L opened no food list"
list=$(window_titled 食品リスト)
for icon in pipe.ico huge.ico; do
    read -r x y _ < <(geometry_of "$list")
    xdotool mousemove $((x + 470)) $((y + 220)) click --repeat 2 --delay 80 1
    eventually shown ｱｲｺﾝの追加 || fail "no icon dialog for $icon"
    dialog=$(window_titled ｱｲｺﾝの追加)
    dialog_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]; }
    eventually dialog_active || fail "the icon dialog for $icon did not get the keyboard"
    xdotool type --delay 40 "$folder/$icon"
    xdotool key Return
    eventually gone ｱｲｺﾝの追加 || fail "the icon dialog did not take $icon"
    answer_box Zumelto "for $icon"
    running || fail "the program ended on $icon"
done
kill -TERM "$pid"
ends_cleanly "after SIGTERM following the icon cases"

# ---- A save killed between naming its temporary and renaming it: the next start clears what is the program's
# own, and only that.
new_folder leftovers
dead=$("${as_user[@]}" sh -c 'echo $$')
for name in "Kivak.ini.$dead-0.tmp" "Foods.kvk.$dead-1.tmp" Foods.kvk.bak "Foods.kvk.$dead-2.tmp"; do
    printf 'half a save' >"$name" && chown zumelto-user: "$name"
done
chown zumelto-other: "Foods.kvk.$dead-2.tmp"
start
eventually fridge_shown || fail "no fridge with leftovers"
[ ! -e "Kivak.ini.$dead-0.tmp" ] && [ ! -e "Foods.kvk.$dead-1.tmp" ] || fail "leftovers were not removed: $(ls)"
[ -e Foods.kvk.bak ] && [ -e "Foods.kvk.$dead-2.tmp" ] || fail "more than leftovers was removed: $(ls)"
kill -TERM "$pid"
ends_cleanly "after the leftovers"

# ---- A settings file saved with a UTF-8 byte-order mark: the place is read, and written back without the mark.
new_folder byte-order-mark
printf '\xEF\xBB\xBFLeft=100\r\nTop=120\r\n' >Kivak.ini && chown zumelto-user: Kivak.ini
start
eventually fridge_shown || fail "no fridge with the byte-order mark"
at_stored_place() { [ "$(geometry_of "$fridge" | cut -d' ' -f1,2)" = "100 120" ]; }
eventually at_stored_place || fail "the fridge is at $(geometry_of "$fridge"), not 100,120"
kill -TERM "$pid"
ends_cleanly "after the byte-order mark"
cmp -s Kivak.ini <(printf 'Left=100\r\nTop=120\r\n') || fail "Kivak.ini holds $(od -c Kivak.ini | head -3)"

echo "PASS: another user's squatting, bind mount, link and rename, another user's links, /dev/null and a device" \
    "node, a FIFO and huge sparse .ico and store, leftovers, and the byte-order mark"
