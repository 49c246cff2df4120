#!/usr/bin/env bash
# `make soak`: the real-window tests round after round beside a CPU load, with core dumps kept, to catch a fault
# that shows once in many runs. Each round's ctest output goes into the soak folder; a core file gets its
# backtrace there too. The last line says how many rounds ran and how many failed.
#
# Usage: soak.sh BUILD_DIR [ROUNDS] [LABEL]
# SOAK_MINUTES=N starts no round after N minutes, for a soak that must end by a given time; SOAK_LOAD=N busy
# processes make the load.
set -uo pipefail

build=$(readlink -f "${1:?usage: soak.sh BUILD_DIR [ROUNDS] [LABEL]}")
rounds=${2:-20}
label=${3:-x11}
soak=$build/soak
rm -rf "$soak"
mkdir -p "$soak/cores"
load_pids=()
saved_pattern=
cleanup() {
    [ ${#load_pids[@]} = 0 ] || kill "${load_pids[@]}" 2>/dev/null
    [ -z "$saved_pattern" ] || printf '%s\n' "$saved_pattern" >/proc/sys/kernel/core_pattern
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ulimit -c unlimited
pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo core)
# As root the cores go into the soak folder for the length of the run. Otherwise a plain pattern writes them into
# the crashed program's own folder, from which the tests move them here (KIVAK_CORE_DIR) before removing it.
if [ "$(id -u)" = 0 ] && printf '%s\n' "$soak/cores/core.%e.%p.%t" >/proc/sys/kernel/core_pattern 2>/dev/null; then
    saved_pattern=$pattern
    echo "Core files go to $soak/cores/ (core_pattern set until the end of the run)"
elif [ "${pattern:0:1}" = "|" ]; then
    echo "Core files go to $pattern, not here (not root, or the pattern cannot be set)"
else
    echo "Core files go to each test's folder and are moved to $soak/cores/"
fi
export KIVAK_CORE_DIR=$soak/cores

# The load: two busy processes per core (SOAK_LOAD=N for another number), at the tests' own priority, the load
# that the whole of `make test` is to pass beside.
for _ in $(seq "${SOAK_LOAD:-$((2 * $(nproc)))}"); do
    bash -c 'while :; do :; done' &
    load_pids+=($!)
done
echo "Load: ${#load_pids[@]} busy processes beside the tests"

failed_rounds=0 aborts=0
started_at=$SECONDS
ran=0
for round in $(seq "$rounds"); do
    if [ -n "${SOAK_MINUTES:-}" ] && [ $((SECONDS - started_at)) -ge $((SOAK_MINUTES * 60)) ]; then
        echo "Time is up after $ran rounds ($SOAK_MINUTES minutes)"
        break
    fi
    ran=$round
    log=$soak/round-$round.log
    status=0
    (cd "$build" && ctest -L "$label" --output-on-failure --timeout 300) >"$log" 2>&1 || status=$?
    failures=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -v ' Passed ' | sed 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: //')
    load=$(cut -d ' ' -f 1-3 /proc/loadavg)
    if [ "$status" = 0 ]; then
        echo "round $round/$rounds: passed (load $load)"
    else
        failed_rounds=$((failed_rounds + 1))
        echo "round $round/$rounds: FAILED (load $load): $(tr '\n' ';' <<<"$failures")"
    fi
    grep -qE 'SIGABRT|Aborted|status 134|code 134' "$log" && aborts=$((aborts + 1))
done

cores=0
for core in "$soak"/cores/core*; do
    [ -f "$core" ] || continue
    cores=$((cores + 1))
    echo "Core file: $core"
    if command -v gdb >/dev/null; then
        gdb -batch -ex 'thread apply all bt' "$build/kivak" "$core" >"$core.bt" 2>&1
        echo "  backtrace: $core.bt"
        grep -m 12 -E '^#' "$core.bt" | sed 's/^/  /'
    fi
done
echo "Soak: $ran rounds of the $label tests, $failed_rounds failed, $aborts with an abort, $cores core files" \
    "(logs in $soak/)"
[ "$failed_rounds" = 0 ] && [ "$cores" = 0 ]
