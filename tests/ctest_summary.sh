#!/usr/bin/env bash
# What `make test` prints: each ctest run's whole output goes into test.log in its build folder, the terminal gets
# the failures alone (each with the end of its output) and one count line per run, and the last line adds up
# every run.
#
#   ctest_summary.sh TALLY BUILD_DIR TITLE CTEST_ARGS...   runs ctest there; adds "PASSED FAILED" to TALLY
#   ctest_summary.sh --total TALLY STATUS                    the last line; STATUS is non-zero when a step failed
set -uo pipefail

if [ -t 1 ]; then bold=$'\e[1m' red=$'\e[1;31m' green=$'\e[32m' plain=$'\e[0m'; else bold= red= green= plain=; fi

if [ "${1:-}" = --total ]; then
    tally=$2 status=${3:-0} passed=0 failed=0
    if [ -f "$tally" ]; then
        while read -r p f; do
            passed=$((passed + p)) failed=$((failed + f))
        done <"$tally"
    fi
    if [ "$failed" = 0 ] && [ "$status" = 0 ]; then
        echo "${green}${bold}All tests passed: $passed passed, 0 failed.${plain}"
        exit 0
    fi
    [ "$status" = 0 ] || [ "$failed" != 0 ] || echo "${red}A step before the tests failed (see above).${plain}"
    echo "${red}${bold}Tests: $passed passed, $failed failed.${plain}"
    exit 1
fi

tally=${1:?usage: ctest_summary.sh TALLY BUILD_DIR TITLE CTEST_ARGS...} build=$2 title=$3
shift 3
log=$build/test.log
started=$SECONDS
echo "${bold}== $title${plain} (whole output: $log)"
(cd "$build" && ctest --output-on-failure "$@") >"$log" 2>&1
status=$?

# One status line per test, e.g. "  12/550 Test  #12: name ....***Failed    0.05 sec"; ctest prints a failed
# test's output right after its line.
awk -v red="$red" -v plain="$plain" '
    function flush() {
        if (name == "") return
        print red "FAILED " name plain " (" result ")"
        while (n > 0 && lines[n] ~ /^ *$/) n--
        start = n > 30 ? n - 30 : 0
        if (start > 0) print "    ... " start " lines above in the log"
        for (i = start + 1; i <= n; i++) print "    " lines[i]
        name = ""
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        flush()
        if ($0 !~ / Passed +[0-9.]+ sec$/) {
            name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
            result = $0; sub(/^.*\.\.\.*\**/, "", result); sub(/ +[0-9.]+ sec$/, "", result)
            gsub(/^ +| +$/, "", result)
            n = 0
        }
        next
    }
    /^[0-9]+% tests passed/ || /^The following tests/ { flush(); next }
    name != "" { lines[++n] = $0 }
    END { flush() }
' "$log"

summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
if [ -z "$summary" ]; then
    echo "${red}ctest gave no result; the end of its output:${plain}"
    tail -n 20 "$log" | sed 's/^/    /'
    echo "0 1" >>"$tally"
    exit 1
fi
failed=$(sed -E 's/^.*, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/^.* out of ([0-9]+).*/\1/' <<<"$summary")
echo "$((total - failed)) $failed" >>"$tally"
elapsed=$((SECONDS - started))
colour=$green
[ "$failed" = 0 ] || colour=$red
echo "${colour}$((total - failed)) passed, $failed failed${plain} ($((elapsed / 60)) min $((elapsed % 60)) s)"
[ "$status" = 0 ] && [ "$failed" = 0 ]
