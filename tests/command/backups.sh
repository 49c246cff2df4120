#!/usr/bin/env bash
# The kept stores from the command's side: an import keeps the day's store and the one it replaces in backups/,
# with the store's own mode and group (a private store in a family's group stays private); `backups` lists them;
# `restore` puts one back byte for byte, keeping the store it replaces, and is refused, touching nothing, while a
# fridge runs on the folder.
# Usage: backups.sh path/to/zumelto-foods [path/to/kivak]
source "$(dirname "$0")/../xvfb_session.sh"
source "$(dirname "$0")/command_checks.bash"
need_tools setpriv useradd usermod
need_root "making a user and running the command as them in a group"
fridge_fixture=$data/fridge/three_near_foods.kvk

# A user of their own, with a home for the lock (found in the password database).
user=zumelto-keeper
make_users "$user"
uid=$(id -u "$user")
chmod 755 .
mkdir -m 700 home
chown "$user" home
usermod --home "$work/home" "$user"
# Their fridge folder, whose store is 0600 in group 100 (the user a member); the umask (022) would give a new
# file more.
umask 022
mkdir -m 755 f
cp "$fridge_fixture" f/Foods.kvk
chown -R "$uid:100" f
chmod 600 f/Foods.kvk
as_user() { env -u XDG_RUNTIME_DIR HOME="$work/home" setpriv --reuid="$uid" --regid="$uid" --groups=100 "$@"; }
run 0 "$foods" --folder f export --json
mv out fridge.json
run 0 as_user "$foods" --folder f import --json fridge.json
run 0 as_user "$foods" --folder f import --json fridge.json
# Mode, owner and group of each copy and of the folder: the store's, and no more open than it.
stat_of() { stat -c '%a %u %g' "$1"; }
[ "$(stat_of f/backups)" = "700 $uid 100" ] || fail "the backup folder is $(stat_of f/backups)"
day=$(date +%F)
[ -f "f/backups/Foods-$day.kvk" ] || fail "no copy of the day: $(ls -la f/backups)"
for copy in f/backups/*; do
    [ "$(stat_of "$copy")" = "600 $uid 100" ] || fail "$copy is $(stat_of "$copy"), the store 600 $uid 100"
done
cmp -s "f/backups/Foods-$day.kvk" "$fridge_fixture" || fail "the day's copy is not the store as the day found it"
replaced=$(ls f/backups | grep -c '^Foods-replaced-[0-9]\{8\}-[0-9]\{6\}\(-[0-9]*\)\?\.kvk$') || true
[ "$replaced" = 2 ] || fail "two imports kept $replaced replaced stores: $(ls f/backups)"

# The import's copies are bounded: ten, the newest.
for _ in $(seq 12); do run 0 as_user "$foods" --folder f import --json fridge.json; done
replaced=$(ls f/backups | grep -c '^Foods-replaced-') || true
[ "$replaced" = 10 ] || fail "fourteen imports left $replaced replaced stores"
[ -f "f/backups/Foods-$day.kvk" ] || fail "the day's copy went with the replaced ones"

# `backups` lists them, the day's first; `restore` puts the day's back and keeps what it replaced.
run 0 as_user "$foods" --folder f backups
[ "$(wc -l <out)" = 11 ] || fail "backups listed $(cat out)"
head -n 1 out | grep -q "  day  .*  Foods-$day.kvk$" || fail "backups listed first $(head -n 1 out)"
run 0 as_user "$foods" --folder f restore "Foods-$day.kvk"
cmp -s f/Foods.kvk "$fridge_fixture" || fail "the restored store is not the kept one"
[ "$(stat_of f/Foods.kvk)" = "600 $uid 100" ] || fail "the restored store is $(stat_of f/Foods.kvk)"
grep -q "the store it replaced is kept as f/backups/Foods-replaced-" err || fail "restore said $(cat err)"
replaced=$(ls f/backups | grep -c '^Foods-replaced-') || true
[ "$replaced" = 10 ] || fail "the restore left $replaced replaced stores"

# Names that are not kept stores are refused, and nothing changes.
cp f/Foods.kvk before.kvk
for name in ../Foods.kvk Foods.kvk notes.txt "Foods-1999-01-01.kvk"; do
    run 1 as_user "$foods" --folder f restore "$name"
    grep -q "nothing was restored" err || fail "restore $name said $(cat err)"
    cmp -s f/Foods.kvk before.kvk || fail "restore $name changed the store"
done
run 2 as_user "$foods" --folder f restore

# While a fridge runs on the folder, restore is refused and touches nothing.
[ -n "$program" ] || skip "the program is not built (configured without the ui)"
need_tools Xvfb xdotool
start_xvfb
unset QT_QPA_PLATFORM
mkdir g
cp "$program" g/kivak
cp "$fridge_fixture" g/Foods.kvk
run 0 "$foods" --folder g import --json fridge.json
listing=$(ls -l --time-style=full-iso g g/backups)
./g/kivak &
pid=$!
eventually fridge_shown || fail "no fridge appeared"
kept=$(ls g/backups | head -n 1)
run 1 "$foods" --folder g restore "$kept"
grep -q "a fridge is running on g/: end it (its menu's last item) and restore again; nothing was restored" err ||
    fail "the refusal said $(cat err)"
[ "$(ls -l --time-style=full-iso g g/backups)" = "$listing" ] || fail "the refused restore touched the folder"
kill -TERM "$pid"
ends_cleanly "after SIGTERM"

echo "PASS: copies of the day and of replaced stores with the store's mode and group, bounded; listed; restored" \
    "byte for byte; bad names and a running fridge refused"
