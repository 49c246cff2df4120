#!/usr/bin/env bash
# The start-up notices tell today's statuses, not those stored at the last look: a store written three days ago
# (the command's clock moved back) holds foods that were fresh or near then and are near or expired today; the
# fridge, started today under openbox, shows one box per food that is near or expired now, in list order, and no
# more. Each box is the very picture of the box that a store written today shows for the same food, whose
# statuses are today's either way.
# Usage: todays_notices.sh path/to/kivak
set -euo pipefail

program=$(readlink -f "$1")
foods=$(dirname "$program")/zumelto-foods
source "$(dirname "$0")/../openbox_session.sh"
[ -x "$foods" ] || skip "no zumelto-foods beside $program"
need_tools gcc
under_openbox
enter_work_dir "$program" "$foods" "$tests/lib/shifted_clock.c"
gcc -shared -fPIC -o shifted_clock.so shifted_clock.c -ldl || fail "cannot build the clock shim"
three_days_ago=(env LD_PRELOAD="$work/shifted_clock.so" SHIFTED_CLOCK_DAYS=-3)
[ "$("${three_days_ago[@]}" date +%F)" = "$(date -d '-3 days' +%F)" ] || fail "the clock shim does not move the clock"

day() { date -d "$1 days" +%F; }
# Three days ago: あじ fresh (4 days ahead), いか near (2 ahead), うに fresh, えび expired, かに no date.
# Today: あじ near, いか expired, うに fresh, えび expired.
stock() { # stock FOLDER NAME... : those foods of the list above
    mkdir -p "$1"
    local folder=$1 name
    shift
    declare -A best=([えび]=-5 [いか]=-1 [うに]=5 [あじ]=1)
    {
        echo name,purchase,best-before,memo
        for name in "$@"; do echo "$name,$(day -9),${best[$name]:+$(day "${best[$name]}")},"; done
    } >"$folder.csv"
    printf 'Left=600\r\nTop=400\r\n' >"$folder/Kivak.ini"
    cp kivak "$folder/"
}
stock stale えび いか うに あじ かに
"${three_days_ago[@]}" ./zumelto-foods --folder stale import stale.csv >/dev/null || fail "the import failed"
stock today あじ いか えび
./zumelto-foods --folder today import today.csv >/dev/null || fail "the import failed"

# notice_boxes FOLDER: starts the fridge there, keeps each notice's picture as FOLDER-N.png, answers it with Return,
# and ends the fridge once they are done; sets count to how many came.
notice_boxes() {
    local box
    count=0
    (cd "$1" && exec ./kivak) &
    pid=$!
    eventually shown '^冷蔵庫$' || fail "$1: no fridge appeared"
    while box=$(focused_window '^Zumelto$'); do
        count=$((count + 1))
        sleep 0.5
        screenshot "$1-$count.png" "$box"
        xdotool key Return
        gone_box() { ! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable; }
        eventually gone_box || fail "$1: notice $count did not close on Return"
        [ $count -lt 6 ] || fail "$1: more notices than foods"
    done
    fridge=$(window_named '^冷蔵庫$')
    eventually active_is "$fridge" || fail "$1: the fridge did not get the keyboard back after the notices"
    kill -TERM "$pid"
    ends_cleanly "$1: after SIGTERM"
}
notice_boxes today
[ "$count" = 3 ] || fail "a store written today showed $count notices, not three"
notice_boxes stale
[ "$count" = 3 ] || fail "the store written three days ago showed $count notices, not three (あじ near, いか and えび expired)"
for n in 1 2 3; do
    cmp -s "today-$n.png" "stale-$n.png" || fail "notice $n of the old store is not today's (see stale-$n.png, today-$n.png)"
done
[ -z "${KIVAK_KEEP_SHOTS:-}" ] || cp -- *.png "$KIVAK_KEEP_SHOTS/"
echo "PASS: the start-up notices of a store last looked at three days ago tell today's statuses, in list order"
