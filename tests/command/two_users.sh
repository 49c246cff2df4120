#!/usr/bin/env bash
# The fridge and zumelto-foods as two local users see them, with the real program on real files: the lock stays
# in one place when the session's runtime folder comes or goes; root's import is refused while the owner's fridge
# runs, and the store stays the owner's; a folder deleted and made anew under a running fridge gets an import and
# keeps it, the fridge's list going to the rescue folder; another user's FIFOs named Foods.kvk and Kivak.ini in a
# shared sticky folder are never read, written into or waited for; 200 temporary names planted by another user
# do not keep a save from landing; a link of the user's own that leads nowhere is no empty fridge; the store written
# in place of a damaged one set aside keeps its mode and group when it was the user's own.
# Two local users play the user and the other user; they are made here when missing (as root, as in CI).
# Usage: two_users.sh path/to/zumelto-foods path/to/kivak
set -euo pipefail

foods=$(readlink -f "$1")
source "$(dirname "$0")/../xvfb_session.sh"
[ -n "${2:-}" ] || skip "the program is not built (configured without the ui)"
program=$(readlink -f "$2")
data=$(cd "$(dirname "$0")/../data" && pwd)
need_tools Xvfb xdotool xwininfo xprop openbox setpriv useradd usermod
need_root "making the two users and running as them"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

make_users zumelto-user zumelto-other
uid=$(id -u zumelto-user) other_uid=$(id -u zumelto-other)
root=$(mktemp -d)
chmod 755 "$root"
scratch+=("$root")
home="$root/home"
mkdir -p "$home" && chown zumelto-user: "$home" && chmod 700 "$home"
# The program finds the user's home for its lock in the password database, whatever HOME says.
usermod --home "$home" zumelto-user
runtime="/run/user/$uid"
[ ! -e "$runtime" ] || skip "$runtime is there already: the test makes and removes it"
at_exit 'rm -rf "$runtime"'
on_failure '[ -s "$folder/stderr.txt" ] && sed "s/^/  stderr: /" "$folder/stderr.txt"'
on_failure 'ls -la "$folder"'
as_user=(env -u XDG_RUNTIME_DIR HOME="$home" setpriv --reuid="$uid" --regid="$uid" --clear-groups)
as_other=(env -u XDG_RUNTIME_DIR HOME=/nonexistent setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups)
printf 'name,purchase,best-before,memo\nmilk,2026-12-01,,\n' >"$root/milk.csv"

start_xvfb 800x600x24
openbox --sm-disable >/dev/null 2>&1 &
started+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
eventually wm_running || fail "openbox did not start"

# A new folder of the user's holding a copy of the program and a store of three foods, the current one from now on.
new_folder() {
    folder="$root/$1"
    mkdir -p "$folder"
    cp "$program" "$folder/kivak"
    cp "$data/fridge/three_near_foods.kvk" "$folder/Foods.kvk"
    chown -R zumelto-user: "$folder"
    cd "$folder"
}
start() {
    "${as_user[@]}" "$@" ./kivak 2>stderr.txt &
    pid=$!
}
# imports AS STATUS WORDS...: an import of milk.csv into the current folder, run as that user (array name), ends
# with that status and says the words; timed, so that a hang fails rather than hangs.
imports() {
    local -n who=$1
    local status=0
    timeout 20 "${who[@]}" "$foods" --folder "$folder" import "$root/milk.csv" >out 2>err || status=$?
    [ "$status" = "$2" ] || fail "the import as $1 ended with $status, expected $2: $(cat err)"
    grep -qF -- "$3" err || fail "the import as $1 said $(cat err)"
}
same_store() { cmp -s "$folder/Foods.kvk" "$data/fridge/three_near_foods.kvk" || fail "the store changed $1"; }

# ---- The lock stays where it was when a login makes the session's runtime folder under a running fridge, and when
# the last logout takes it away: an import meets the fridge's lock either way, and writes nothing.
new_folder runtime-appears
start
eventually fridge_shown || fail "no fridge appeared"
mkdir -m 700 "$runtime" && chown zumelto-user: "$runtime"
imports as_user 1 "a fridge is running on"
XDG_RUNTIME_DIR=$runtime imports as_user 1 "a fridge is running on"
same_store "when the runtime folder appeared"
kill -TERM "$pid"
ends_cleanly "after the runtime folder appeared"

new_folder runtime-goes
start env XDG_RUNTIME_DIR="$runtime"
eventually fridge_shown || fail "no fridge appeared with a runtime folder"
rm -rf "$runtime"
imports as_user 1 "a fridge is running on"
same_store "when the runtime folder went"
kill -TERM "$pid"
ends_cleanly "after the runtime folder went"
imports as_user 0 "added 1 food"

# ---- Root is a guest: its import into the user's store is refused, with how to run it as the owner, while the
# fridge runs and after; the store stays as it was and the user's.
new_folder root-imports
chmod 644 Foods.kvk
start
eventually fridge_shown || fail "no fridge appeared for root's import"
as_root=(env)
imports as_root 1 "sudo -u zumelto-user zumelto-foods --folder $folder"
timeout 20 "$foods" --folder "$folder" export --json >store.json || fail "export as root failed"
status=0
timeout 20 "$foods" --folder "$folder" import --json store.json 2>err || status=$?
[ "$status" = 1 ] && grep -q "only they import into it" err ||
    fail "root's import --json ended with $status: $(cat err)"
same_store "by root's import"
[ "$(stat -c %U Foods.kvk)" = zumelto-user ] || fail "the store changed hands: $(ls -l Foods.kvk)"
kill -TERM "$pid"
ends_cleanly "after root's import"
imports as_root 1 "only they import into it"
[ "$(stat -c %U Foods.kvk)" = zumelto-user ] || fail "the store changed hands after the fridge: $(ls -l Foods.kvk)"

# ---- The folder deleted and made anew under a running fridge: an import into the new folder is the new store's
# own, and the old fridge's ending writes its list into the rescue folder, not over the import.
new_folder remade
start
eventually fridge_shown || fail "no fridge appeared in the folder to be remade"
cd "$root"
rm -rf "$folder"
mkdir "$folder" && chown zumelto-user: "$folder"
imports as_user 0 "added 1 food"
cp "$folder/Foods.kvk" imported.kvk
kill -TERM "$pid"
ends_with "in the folder made anew" 1
cmp -s "$folder/Foods.kvk" imported.kvk || fail "the fridge wrote over the import into the folder made anew"
[ ! -e "$folder/Kivak.ini" ] || fail "the fridge wrote its settings into the folder made anew"
rescued=$(ls -d "$home/.local/share/Zumelto/rescue/"*/ 2>/dev/null | tail -n 1)
cmp -s "$rescued/Foods.kvk" "$data/fridge/three_near_foods.kvk" || fail "the fridge's list is not in the rescue folder"
# The same through the menu's "終了(&X)": the box says why, a second one where the list went, and the fridge ends.
# (No store, so that no start-up notice stands in the way.)
new_folder remade-menu
rm Foods.kvk
start
eventually fridge_shown || fail "no fridge appeared in the folder to be remade for the menu"
cd "$root"
rm -rf "$folder"
mkdir "$folder" && chown zumelto-user: "$folder"
from_menu "$fridge" x
answer_box Zumelto "saying the folder is not the fridge's"
answer_box Zumelto "saying where the list went"
ends_cleanly "through the menu in the folder made anew"
[ -z "$(ls -A "$folder")" ] || fail "the fridge wrote into the folder made anew: $(ls -A "$folder")"
rescued=$(ls -d "$home/.local/share/Zumelto/rescue/"*/ 2>/dev/null | tail -n 1)
[ -s "$rescued/Foods.kvk" ] && grep -q '^Left=' "$rescued/Kivak.ini" ||
    fail "the menu's exit did not rescue: $(ls -l "$rescued")"
cd "$folder"

# ---- Another user's FIFOs named Foods.kvk and Kivak.ini in a shared sticky folder, each with a reader waiting for
# whatever is written into it: the command refuses with status 3 and names them; the fridge says so at its start,
# keeps the user's list out of them, and rescues it, since it may not move another user's entries aside.
folder="$root/shared"
mkdir -p "$folder" && chmod 1777 "$folder" && cd "$folder"
cp "$program" kivak && chown zumelto-user: kivak
for name in Foods.kvk Kivak.ini; do
    "${as_other[@]}" mkfifo -m 666 "$name"
    "${as_other[@]}" timeout 120 sh -c "cat $name >$root/$name.got" &
    started+=($!)
done
for command in list expiring export; do
    status=0
    timeout 20 "${as_user[@]}" "$foods" --folder "$folder" $command --csv >out 2>err || status=$?
    [ "$status" = 3 ] && grep -q "Foods.kvk: it is not a regular file" err ||
        fail "$command on another user's FIFO ended with $status: $(cat err)"
done
status=0
timeout 20 "${as_user[@]}" "$foods" --folder "$folder" check >out 2>err || status=$?
[ "$status" = 3 ] && grep -q "Foods.kvk: it is not a regular file" err &&
    grep -q "Kivak.ini: cannot be read: it is not a regular file" err ||
    fail "check of another user's FIFOs ended with $status: $(cat err)"
imports as_user 3 "Foods.kvk: it is not a regular file"
start
answer_box Zumelto "for the FIFO named Kivak.ini"
eventually fridge_shown || fail "no fridge appeared beside the FIFOs"
answer_box Zumelto "for the FIFO named Foods.kvk"
kill -TERM "$pid"
ends_with "beside another user's FIFOs" 1
[ -p Foods.kvk ] && [ -p Kivak.ini ] || fail "the FIFOs were replaced: $(ls -l)"
for name in Foods.kvk Kivak.ini; do
    [ ! -s "$root/$name.got" ] || fail "the fridge wrote into the FIFO $name: $(head -c 80 "$root/$name.got" | od -c)"
done
rescued=$(ls -d "$home/.local/share/Zumelto/rescue/"*/ | tail -n 1)
[ -s "$rescued/Foods.kvk" ] && [ -s "$rescued/Kivak.ini" ] || fail "nothing was rescued: $(ls -l "$rescued")"
rm -f Foods.kvk Kivak.ini

# ---- 200 temporary names planted by another user for the running fridge, as a save that counted would name its
# temporaries: the save lands all the same.
start
eventually fridge_shown || fail "no fridge appeared in the shared folder"
"${as_other[@]}" sh -c "for n in \$(seq 0 199); do : >Foods.kvk.$pid-\$n.tmp; : >Kivak.ini.$pid-\$n.tmp; done"
kill -TERM "$pid"
ends_cleanly "with 200 planted temporary names"
[ -f Foods.kvk ] && [ "$(stat -c %U Foods.kvk)" = zumelto-user ] || fail "the store was not saved: $(ls -l Foods.kvk)"
grep -q '^Left=' Kivak.ini || fail "the settings were not saved: $(cat Kivak.ini)"

# ---- A link of the user's own that leads nowhere (a synced folder not mounted yet): exit 3 and named, never an
# empty fridge; the fridge says so at its start, and its ending sets the link aside rather than create the file
# where it points.
new_folder dangling
rm Foods.kvk
"${as_user[@]}" ln -s ../unmounted/Foods.kvk Foods.kvk
for command in list expiring check; do
    status=0
    timeout 20 "${as_user[@]}" "$foods" --folder "$folder" $command >out 2>err || status=$?
    [ "$status" = 3 ] && grep -q "Foods.kvk: it is a symbolic link that leads nowhere" err ||
        fail "$command on a link to nowhere ended with $status: $(cat err)"
done
start
eventually fridge_shown || fail "no fridge appeared on the link to nowhere"
answer_box Zumelto "for the link to nowhere"
kill -TERM "$pid"
ends_cleanly "after the link to nowhere"
[ ! -e "$root/unmounted" ] || fail "the save made the file where the link points"
aside=$(ls Foods.kvk.damaged-* 2>/dev/null | head -n 1)
[ -n "$aside" ] && [ "$(readlink "$aside")" = ../unmounted/Foods.kvk ] || fail "the link was not set aside: $(ls -l)"
[ -f Foods.kvk ] && [ ! -L Foods.kvk ] || fail "no store was saved beside the link set aside: $(ls -l)"

# ---- A damaged store set aside by the fridge's save: the store it writes in its place keeps the private mode
# and the group of the user's own (umask 022 would give 644 and the user's group); a damaged file another user
# planted in a folder open to the group gives its mode and group to nothing.
umask 022
as_member=(env -u XDG_RUNTIME_DIR HOME="$home" setpriv --reuid="$uid" --regid="$uid" --groups=100)
for planted in no yes; do
    new_folder "planted-$planted"
    printf '\001damaged' >Foods.kvk
    if [ "$planted" = yes ]; then
        chown "$other_uid:100" . Foods.kvk && chmod 775 . && chmod 666 Foods.kvk
        expected="644 $uid $uid"
    else
        chown "$uid:100" Foods.kvk && chmod 600 Foods.kvk
        expected="600 $uid 100"
    fi
    "${as_member[@]}" ./kivak 2>stderr.txt &
    pid=$!
    eventually fridge_shown || fail "no fridge appeared on the damaged store (planted: $planted)"
    answer_box Zumelto "for the damaged store (planted: $planted)"
    kill -TERM "$pid"
    ends_cleanly "after the damaged store (planted: $planted)"
    aside=$(ls Foods.kvk.damaged-* 2>/dev/null | head -n 1)
    [ -n "$aside" ] && [ "$(cat "$aside")" = $'\001damaged' ] || fail "the damaged store was not set aside: $(ls -l)"
    [ "$(stat -c '%a %u %g' Foods.kvk)" = "$expected" ] ||
        fail "the store saved in place of the damaged one (planted: $planted) is $(stat -c '%a %u %g' Foods.kvk)," \
            "not $expected"
done

echo "PASS: one lock place whatever the session, root a guest, a folder made anew, other users' FIFOs and" \
    "temporary names, a link to nowhere, and a damaged store set aside keeping its mode and group"
