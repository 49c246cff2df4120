#!/usr/bin/env bash
# The first hour with the README, in a scratch home: `make run` keeps the user's files in a folder that it names
# once and that `make clean` leaves alone, and `make test`'s report is short, names a failure and ends on the
# count of everything that passed and failed.
#
# Usage: first_hour.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "${1:?usage: first_hour.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(readlink -f "${2:?usage: first_hour.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/program_checks.sh"
need_tools Xvfb
temp=$(mktemp -d)
scratch+=("$temp")
export HOME=$temp/home
mkdir -p "$HOME"
make_target() { make --no-print-directory -C "$source_dir" BUILD="$build_dir" "$@"; }

# ---- make run ------------------------------------------------------------------------------------------------
unset QT_QPA_PLATFORM
start_xvfb
run_dir=$temp/run
make_target run RUN_DIR="$run_dir" >"$temp/run.log" 2>&1 &
make_pid=$!
started+=("$make_pid")
program_up() { pid=$(pgrep -xf "$run_dir/kivak") && grep -q '^SigCgt:.*' /proc/"$pid"/status; }
eventually program_up || fail "make run started no program: $(cat "$temp/run.log")"
# SIGTERM saves once the program has caught it: its mask shows SIGTERM (bit 14) as caught.
caught() { (((16#$(awk '/^SigCgt:/ {print $2}' /proc/"$pid"/status) >> 14) & 1)); }
eventually caught || fail "the program never came up"
kill -TERM "$pid"
wait "$make_pid" || fail "make run ended with $?: $(cat "$temp/run.log")"
pid=
[ "$(grep -c "kept in $run_dir/" "$temp/run.log")" = 1 ] || fail "make run did not name the folder once: $(cat "$temp/run.log")"
for file in Kivak.ini Foods.kvk; do
    [ -f "$run_dir/$file" ] || fail "no $file in $run_dir: $(ls -A "$run_dir")"
done
# make clean removes build folders, never that one.
mkdir "$temp/scratch-build"
make --no-print-directory -C "$source_dir" BUILD="$temp/scratch-build" RUN_DIR="$run_dir" clean >/dev/null
[ ! -e "$temp/scratch-build" ] || fail "make clean left its build folder"
[ -f "$run_dir/Kivak.ini" ] && [ -f "$run_dir/Foods.kvk" ] || fail "make clean took the files of make run"

# ---- make test's report --------------------------------------------------------------------------------------
# A small project of three tests, one failing with a long output, through the same report.
project=$temp/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(report NONE)
enable_testing()
add_test(NAME passes_one COMMAND true)
add_test(NAME passes_two COMMAND true)
add_test(NAME breaks COMMAND sh -c "seq 1 100; echo the real reason; exit 1")
CMAKE
cmake -S "$project" -B "$project/build" >/dev/null
tally=$temp/tally
status=0
bash "$source_dir/tests/ctest_summary.sh" "$tally" "$project/build" "Three tests" >"$temp/report.txt" || status=$?
[ "$status" != 0 ] || fail "a failed test left the report's status 0"
echo "1 0" >>"$tally" # a second run, as the sanitizer replay adds its own
status=0
bash "$source_dir/tests/ctest_summary.sh" --total "$tally" 0 >>"$temp/report.txt" || status=$?
[ "$status" != 0 ] || fail "the total's status is 0 with a failure"
report=$(cat "$temp/report.txt")
grep -q '^FAILED breaks (Failed)$' <<<"$report" || fail "the failure is not named: $report"
grep -q 'the real reason' <<<"$report" || fail "the failure's output is missing: $report"
[ "$(tail -n 1 <<<"$report")" = "Tests: 3 passed, 1 failed." ] || fail "the last line is '$(tail -n 1 <<<"$report")'"
! grep -q passes_one <<<"$report" || fail "a passing test is listed: $report"
lines=$(wc -l <<<"$report")
[ "$lines" -le 40 ] || fail "the report of three tests is $lines lines long: $report"
wide=$(awk 'length > 120' <<<"$report" | head -n 3)
[ -z "$wide" ] || fail "the report has lines wider than a terminal: $wide"
echo "make run keeps the files in a folder of its own, make clean leaves it, and make test's report is short"
