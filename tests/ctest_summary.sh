#!/usr/bin/env bash
# What `make test` prints: each ctest run's whole output goes into test.log in its build folder, the terminal gets
# the failures alone (each with the end of its output), the skipped tests with their reason, and one count line
# per run, and the last line adds up every run.
#
# A test that could not run (a tool or root missing) is skipped, never passed. Where CI=true, a skip fails the
# run: `make test` installs everything the tests need, so a skip there hides a test that never ran.
#
#   ctest_summary.sh TALLY BUILD_DIR TITLE CTEST_ARGS...   runs ctest there; adds "PASSED FAILED SKIPPED" to TALLY
#   ctest_summary.sh --total TALLY STATUS                    the last line; STATUS is non-zero when a step failed
set -uo pipefail

if [ -t 1 ]; then
    bold=$'\e[1m' red=$'\e[1;31m' green=$'\e[32m' yellow=$'\e[33m' plain=$'\e[0m'
else
    bold= red= green= yellow= plain=
fi
in_ci() { [ "${CI:-}" = true ]; }
# ", 2 skipped" where some were.
skipped_words() { [ "$1" = 0 ] || echo ", $1 skipped"; }

if [ "${1:-}" = --total ]; then
    tally=$2 status=${3:-0} passed=0 failed=0 skipped=0
    if [ -f "$tally" ]; then
        while read -r p f s; do
            passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + ${s:-0}))
        done <"$tally"
    fi
    counts="$passed passed, $failed failed$(skipped_words "$skipped")"
    if [ "$failed" = 0 ] && [ "$status" = 0 ] && { [ "$skipped" = 0 ] || ! in_ci; }; then
        if [ "$skipped" = 0 ]; then
            echo "${green}${bold}All tests passed: $counts.${plain}"
        else
            echo "${yellow}${bold}All tests that ran passed: $counts.${plain}"
        fi
        exit 0
    fi
    [ "$status" = 0 ] || [ "$failed" != 0 ] || echo "${red}A step before the tests failed (see above).${plain}"
    [ "$skipped" = 0 ] || ! in_ci || echo "${red}A skipped test fails CI, where every tool the tests need is installed.${plain}"
    echo "${red}${bold}Tests: $counts.${plain}"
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
# test's output right after its line. A skipped test's output is only in ctest's own log: its reason is the line
# the test said it with ("SKIP: ..." from the shell tests, GoogleTest's "Skipped" and the line after).
reasons=$build/Testing/Temporary/LastTest.log
awk -v red="$red" -v yellow="$yellow" -v plain="$plain" -v reasons="$reasons" '
    BEGIN {
        while ((getline line < reasons) > 0) {
            if (line ~ /^[0-9]+\/[0-9]+ Test: /) { test = line; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); gtest = 0; continue }
            if (test == "" || (test in reason)) continue
            if (line ~ /^SKIP: /) reason[test] = substr(line, 7)
            else if (gtest && line !~ /^ *$/ && line !~ /^\[/) reason[test] = line
            else if (line ~ /: Skipped$/) gtest = 1
        }
    }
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
        if ($0 ~ /\*\*\*Skipped +[0-9.]+ sec$/) {
            skipped = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", skipped); sub(/ .*/, "", skipped)
            print yellow "SKIPPED " skipped plain ((skipped in reason) ? ": " reason[skipped] : "")
        } else if ($0 !~ / Passed +[0-9.]+ sec$/) {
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
    echo "0 1 0" >>"$tally"
    exit 1
fi
failed=$(sed -E 's/^.*, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/^.* out of ([0-9]+).*/\1/' <<<"$summary")
skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped +[0-9.]+ sec$' "$log")
passed=$((total - failed - skipped))
echo "$passed $failed $skipped" >>"$tally"
elapsed=$((SECONDS - started))
colour=$green
[ "$skipped" = 0 ] || colour=$yellow
[ "$failed" = 0 ] || colour=$red
echo "${colour}$passed passed, $failed failed$(skipped_words "$skipped")${plain} ($((elapsed / 60)) min $((elapsed % 60)) s)"
[ "$status" = 0 ] && [ "$failed" = 0 ] && { [ "$skipped" = 0 ] || ! in_ci; }
