#!/usr/bin/env bash
# Start-up budget of the fridge: time from process start to the fridge's first paint and resident memory at
# that moment, against a minimal Qt widget program (bench/minimal_qt.cpp) run alternately on the same X server
# in the same run; both must stay within 1.3 times. Then an idle check: once started, the fridge must not wake
# up at all (no timer left running).
#
# Usage: bench/startup.sh path/to/kivak [runs]     (minimal_qt is looked for beside kivak; `make bench` builds
# both). Both programs end at their first paint when KIVAK_EXIT_AFTER_FIRST_PAINT=1 is set, printing
# "first paint VmHWM:<kB>kB VmRSS:<kB>kB"; the wall time of such a run is the start-up time.
set -euo pipefail

program=$(readlink -f "${1:?usage: startup.sh path/to/kivak [runs]}")
runs=${2:-15}
baseline=$(dirname "$program")/minimal_qt
[ -x "$baseline" ] || {
    echo "no $baseline: configure with -DKIVAK_BENCH=ON and build the target minimal_qt"
    exit 1
}
source "$(dirname "$0")/../tests/xvfb_session.sh"
under_xvfb "$0" "$program" "$runs" || {
    echo "xvfb-run is missing: apt-get install xvfb xauth"
    exit 1
}
# Copies, so that nothing beside the build is read or written.
enter_work_dir "$program" "$baseline"

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One run: prints "milliseconds VmHWM-kB VmRSS-kB".
measure() {
    local start end output
    start=$EPOCHREALTIME
    output=$(KIVAK_EXIT_AFTER_FIRST_PAINT=1 "$1" 2>/dev/null)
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
measure ./minimal_qt >/dev/null
measure ./kivak >/dev/null
: >kivak.runs
: >minimal.runs
for _ in $(seq "$runs"); do
    measure ./minimal_qt >>minimal.runs
    measure ./kivak >>kivak.runs
done

report() { # name column unit
    local k m
    k=$(cut -d' ' -f"$2" kivak.runs | median)
    m=$(cut -d' ' -f"$2" minimal.runs | median)
    awk -v n="$1" -v k="$k" -v m="$m" -v u="$3" 'BEGIN {
        ratio = k / m
        printf "%-26s kivak %9.1f %s   minimal Qt %9.1f %s   ratio %.2f  %s\n", n, k, u, m, u, ratio,
               (ratio <= 1.3) ? "within 1.3x" : "OVER 1.3x"
    }'
}
echo "Start-up to first paint, median of $runs runs each (alternating, same X server):"
report "time to first paint" 1 ms
report "peak resident (VmHWM)" 2 kB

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
kill -TERM "$pid"
wait "$pid" || true
pid=
awk -v k="$kivak_idle" -v m="$minimal_idle" 'BEGIN {
    printf "%-26s kivak %9.1f kB   minimal Qt %9.1f kB   ratio %.2f  %s\n", "resident when idle", k, m, k / m,
           (k / m <= 1.3) ? "within 1.3x" : "OVER 1.3x"
}'
echo "Idle for 5 s after start-up: $((w1 - w0)) wake-ups and $((c1 - c0)) CPU ticks over $threads threads" \
    "$([ $((w1 - w0)) -eq 0 ] && echo '(no timer running)' || echo '(SOMETHING WAKES IT UP)')"
