#!/usr/bin/env bash
# Start-up budget of the fridge: time from process start to the fridge's first paint within 1.1 times, and
# resident memory at that moment within 1.2 times, a minimal Qt widget program (bench/minimal_qt.cpp) run
# alternately on the same X server in the same run. Then the idle check: once started, the fridge must not wake
# up at all (no timer left running), and its resident memory stays within 1.2 times the minimal program's.
# Last, a store of 100,000 foods and 1,000 icons against an empty one, alternately, saved in name order (as the
# program saves it) and in random order: the fridge visible on the screen at most 30 ms later than with the empty
# store, the start-up notices due at most 250 ms later, and at most three times the store's size more peak memory.
# Then a store of 5.8 million foods of one letter (made by zumelto-foods, looked for beside kivak): the fridge's
# peak memory once the foods are in, above the empty folder's, within three times the store with a fifth to spare.
#
# Usage: bench/startup.sh path/to/kivak [runs]     (kivak_first_paint and minimal_qt are looked for beside
# kivak, and bench_store, which writes the large store; `make bench` builds all four). kivak_first_paint is kivak ended from outside at its first paint, and
# minimal_qt ends there given --exit-after-first-paint; both print "first paint VmHWM:<kB>kB VmRSS:<kB>kB", and
# the wall time of such a run is the start-up time. The idle check runs kivak itself.
set -euo pipefail

program=$(readlink -f "${1:?usage: startup.sh path/to/kivak [runs]}")
runs=${2:-15}
first_paint=$(dirname "$program")/kivak_first_paint
baseline=$(dirname "$program")/minimal_qt
store_writer=$(dirname "$program")/bench_store
for needed in "$first_paint" "$baseline" "$store_writer"; do
    [ -x "$needed" ] || {
        echo "no $needed: configure with -DKIVAK_BENCH=ON and build kivak_first_paint, minimal_qt and bench_store"
        exit 1
    }
done
source "$(dirname "$0")/../tests/xvfb_session.sh"
under_xvfb || {
    echo "Xvfb is missing: apt-get install xvfb"
    exit 1
}
command -v xdotool >/dev/null || {
    echo "xdotool is missing: apt-get install xdotool"
    exit 1
}
# Copies, so that nothing beside the build is read or written.
enter_work_dir "$program" "$first_paint" "$baseline"

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One run: prints "milliseconds VmHWM-kB VmRSS-kB".
measure() {
    local start end output
    start=$EPOCHREALTIME
    output=$("$@" 2>/dev/null)
    end=$EPOCHREALTIME
    [[ $output == "first paint "* ]] || {
        echo "$1 did not report its first paint: $output" >&2
        exit 1
    }
    local hwm rss
    hwm=$(sed -n 's/.*VmHWM:\([0-9]*\)kB.*/\1/p' <<<"$output")
    rss=$(sed -n 's/.*VmRSS:\([0-9]*\)kB.*/\1/p' <<<"$output")
    awk -v s="$start" -v e="$end" -v h="$hwm" -v r="$rss" 'BEGIN {printf "%.1f %d %d\n", (e - s) * 1000, h, r}'
}

# Warm the caches for both, then alternate so that drift in the machine's speed hits both alike.
minimal=(./minimal_qt --exit-after-first-paint)
measure "${minimal[@]}" >/dev/null
measure ./kivak_first_paint >/dev/null
: >kivak.runs
: >minimal.runs
for _ in $(seq "$runs"); do
    measure "${minimal[@]}" >>minimal.runs
    measure ./kivak_first_paint >>kivak.runs
done

verdict() { # kivak minimal budget: the ratio and whether it keeps the budget
    awk -v k="$1" -v m="$2" -v b="$3" 'BEGIN {
        printf "ratio %.2f  %s", k / m, (k / m <= b) ? "within " b "x" : "OVER " b "x"
    }'
}
report() { # name column unit budget
    local k m
    k=$(cut -d' ' -f"$2" kivak.runs | median)
    m=$(cut -d' ' -f"$2" minimal.runs | median)
    printf "%-26s kivak %9.1f %s   minimal Qt %9.1f %s   %s\n" "$1" "$k" "$3" "$m" "$3" "$(verdict "$k" "$m" "$4")"
}
echo "Start-up to first paint, median of $runs runs each (alternating, same X server):"
report "time to first paint" 1 ms 1.1
report "peak resident (VmHWM)" 2 kB 1.2

# Idle: after start-up the fridge must not wake up at all; every wake-up of any thread is a context switch.
# The resident memory of both programs once idle is compared as well.
wakeups() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
cpu_ticks() { cat /proc/"$1"/task/*/stat | awk '{n += $14 + $15} END {print n}'; }
resident() { awk '/VmRSS/ {print $2}' /proc/"$1"/status; }

./minimal_qt &
pid=$!
sleep 2
minimal_idle=$(resident "$pid")
kill "$pid"
wait "$pid" || true

./kivak &
pid=$!
sleep 2
w0=$(wakeups "$pid")
c0=$(cpu_ticks "$pid")
sleep 5
w1=$(wakeups "$pid")
c1=$(cpu_ticks "$pid")
kivak_idle=$(resident "$pid")
threads=$(ls /proc/"$pid"/task | wc -l)
# The program's own pictures are built in; an image-format plugin loaded by start-up is time and memory lost.
plugins=$(awk '$6 ~ /\/imageformats\// {sub(".*/", "", $6); print $6}' /proc/"$pid"/maps | sort -u | tr '\n' ' ')
kill -TERM "$pid"
wait "$pid" || true
pid=
printf "%-26s kivak %9.1f kB   minimal Qt %9.1f kB   %s\n" "resident when idle" "$kivak_idle" "$minimal_idle" \
    "$(verdict "$kivak_idle" "$minimal_idle" 1.2)"
echo "Idle for 5 s after start-up: $((w1 - w0)) wake-ups and $((c1 - c0)) CPU ticks over $threads threads" \
    "$([ $((w1 - w0)) -eq 0 ] && echo '(no timer running)' || echo '(SOMETHING WAKES IT UP)')"
echo "Image-format plugins loaded by start-up: ${plugins:-none}"

# The large stores, each start in a folder of its own: "sorted" and "random" hold a store, "empty" nothing at all.
# The fridge appears before the store is read: it is visible when the program has painted it and the X server
# shows it (as xdotool --onlyvisible sees it), whichever comes last. The start-up notices wait for the foods.
mkdir sorted random empty
for folder in sorted random empty; do cp kivak_first_paint "$folder/"; done
"$store_writer" --write-sorted-store sorted/Foods.kvk
"$store_writer" --write-store random/Foods.kvk
store_kb=$(($(stat -c %s random/Foods.kvk) / 1024))

# One start in the current folder: prints "visible-ms notices-ms VmHWM-kB", the peak memory once the foods are in.
visible_run() {
    local start seen="" hwm
    rm -f Kivak.ini run.out
    start=$EPOCHREALTIME
    ./kivak_first_paint --until-notices >run.out 2>/dev/null &
    pid=$!
    for _ in $(seq 5000); do
        [ -z "$seen" ] && xdotool search --all --onlyvisible --pid "$pid" --name '^冷蔵庫$' >/dev/null 2>&1 &&
            seen=$EPOCHREALTIME
        [ -n "$seen" ] && grep -q '^notices' run.out && break
        sleep 0.002
    done
    hwm=$(awk '/VmHWM/ {print $2}' /proc/"$pid"/status)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    awk -v s="$start" -v v="${seen:-0}" -v h="$hwm" '
        $1 == "painted" {p = $2} $1 == "notices" {n = $2}
        END {
            if (!p || !n || !v) { print "no paint, view or notices" > "/dev/stderr"; exit 1 }
            printf "%.1f %.1f %d\n", ((p > v ? p : v) - s) * 1000, (n - s) * 1000, h
        }' run.out
}
for folder in sorted random empty; do
    (cd "$folder" && visible_run >/dev/null)
    : >"$folder.runs"
done
for _ in $(seq "$runs"); do
    for folder in sorted random empty; do
        (cd "$folder" && visible_run) >>"$folder.runs"
    done
done
added() { # store name column unit budget: the median of the store's runs over the empty one's
    local l e
    l=$(cut -d' ' -f"$3" "$1.runs" | median)
    e=$(cut -d' ' -f"$3" empty.runs | median)
    awk -v n="$2" -v l="$l" -v e="$e" -v u="$4" -v b="$5" 'BEGIN {
        printf "%-26s large %9.1f %s   empty %9.1f %s   +%.1f %s  %s +%d %s\n", n, l, u, e, u, l - e, u,
            (l - e <= b) ? "within" : "OVER", b, u
    }'
}
echo "Store of 100,000 foods and 1,000 icons ($store_kb kB) against an empty one, median of $runs runs each:"
for order in sorted random; do
    [ "$order" = sorted ] && echo "  saved in name order (as the program saves it):" || echo "  in random order:"
    added "$order" "fridge visible on screen" 1 ms 30
    added "$order" "start-up notices due" 2 ms 250
    added "$order" "peak resident (VmHWM)" 3 kB $((3 * store_kb))
done

# Many small foods: 5.8 million foods of one letter, near the fridge's 256 MiB, made by the command's CSV import as
# bench/command.sh makes them. The fridge's start on it against the same fridge in the empty folder, one run each:
# the peak resident once the foods are in, as a multiple of the store, within three times with a fifth to spare.
command=$(dirname "$program")/zumelto-foods
if [ -x "$command" ]; then
    mkdir small
    cp kivak_first_paint small/
    awk 'BEGIN {
        print "name,purchase,best-before,memo"
        for (i = 0; i < 5800000; ++i) printf "%c,2026-12-01,,\n", 97 + i % 1000 % 26
    }' >small-foods.csv
    "$command" --folder small import small-foods.csv >/dev/null 2>&1
    rm small-foods.csv
    small_kb=$(($(stat -c %s small/Foods.kvk) / 1024))
    # Reading 5.8 million foods takes seconds, not milliseconds: the notices are waited for up to five minutes.
    until_notices() {
        rm -f Kivak.ini run.out
        ./kivak_first_paint --until-notices >run.out 2>/dev/null &
        pid=$!
        for _ in $(seq 3000); do
            grep -q '^notices' run.out && break
            sleep 0.1
        done
        grep -q '^notices' run.out || echo "no notices from the fridge on $(basename "$PWD")" >&2
        awk '/VmHWM/ {print $2}' /proc/"$pid"/status
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        pid=
    }
    empty_hwm=$(cd empty && until_notices)
    small_hwm=$(cd small && until_notices)
    awk -v s="$small_hwm" -v e="$empty_hwm" -v k="$small_kb" 'BEGIN {
        added = s - e
        printf "Store of 5.8 million small foods (%d kB), one run each:\n", k
        printf "  %-24s small %9d kB   empty %9d kB   +%d kB (%.2fx)  %s +%d kB%s\n", "peak resident (VmHWM)",
            s, e, added, added / k, (added <= 3 * k) ? "within" : "OVER", 3 * k,
            (added <= 2.4 * k) ? ", a fifth to spare" : ((added <= 3 * k) ? ", NOT a fifth to spare" : "")
    }'
    rm -r small
else
    echo "no $command: the start on a store of many small foods is not measured"
fi

# Saving as you go: the fridge dragged (its place is written about a second later, off the window's thread),
# then idle. Once written, nothing may wake it (no timer, no thread left), and its resident memory stays what it
# was before the drag (autosave off: nothing changed, nothing written). In a folder without a store: the large
# store's start-up notices, one box per food near its date, would hold the fridge.
cp kivak empty/
(
    cd empty
    printf 'Left=100\r\nTop=100\r\n' >Kivak.ini
    ./kivak &
    pid=$!
    for _ in $(seq 300); do xdotool search --all --onlyvisible --pid "$pid" --name '^冷蔵庫$' >/dev/null 2>&1 && break; sleep 0.05; done
    sleep 3
    r0=$(resident "$pid")
    w0=$(wakeups "$pid")
    sleep 5
    w_off=$(($(wakeups "$pid") - w0))
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --all --onlyvisible --pid "$pid" --name '^冷蔵庫$' | head -n 1)")"
    xdotool mousemove $((X + 10)) $((Y + 30)) mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $((X + 10 + 4 * step)) $((Y + 30 + 2 * step))
        sleep 0.05
    done
    xdotool mouseup 1
    moved() { ! grep -q '^Left=100' Kivak.ini; }
    for _ in $(seq 100); do moved && break; sleep 0.05; done
    moved || echo "the drag was not saved as you go"
    sleep 1
    w1=$(wakeups "$pid")
    sleep 5
    w_on=$(($(wakeups "$pid") - w1))
    r1=$(resident "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    echo "Idle 5 s: $w_off wake-ups with nothing to save, $w_on once the drag was saved as you go" \
        "$([ "$w_on" -eq 0 ] && echo '(no timer or thread left)' || echo '(SOMETHING WAKES IT UP)')"
    printf "%-26s after the autosave %9.1f kB   before it %9.1f kB   %s\n" "resident when idle" "$r1" "$r0" \
        "$(verdict "$r1" "$r0" 1.05)"
)
