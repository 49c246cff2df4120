#!/usr/bin/env bash
# The first hour with the README, in a scratch home: on a fresh clone `make run` builds the program and the
# command and nothing else, and `make install` takes the foods of `make run` along; `make run` keeps the user's
# files in a folder that it names once and that `make clean` leaves alone; and `make test`'s report is short,
# names a failure and ends on the count of everything that passed and failed.
#
# Usage: first_hour.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "${1:?usage: first_hour.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(readlink -f "${2:?usage: first_hour.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/program_checks.sh"
need_tools Xvfb git
temp=$(mktemp -d)
scratch+=("$temp")
export HOME=$temp/home
mkdir -p "$HOME"
make_target() { make --no-print-directory -C "$source_dir" BUILD="$build_dir" "$@"; }

# ---- make run on a fresh clone, with no display: the program and the command, no test ---------------------
# The clone lives in the build folder, where the compiler cache knows the checkout's objects. Its make run
# builds, prepares run/ with the program and the command beside it, says how to start the fridge without a
# display, and ends with status 0. GoogleTest is hidden from it, as on a machine that has only what make run
# installs.
fresh_clone=
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    fresh_clone=$(mktemp -d "$build_dir/first-hour.XXXXXX")
    scratch+=("$fresh_clone")
    clone=$fresh_clone/zumelto
    git clone --quiet "$source_dir" "$clone"
    status=0
    (unset DISPLAY WAYLAND_DISPLAY &&
        make --no-print-directory -C "$clone" run CMAKE_ARGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) >"$temp/fresh.log" 2>&1 ||
        status=$?
    [ "$status" = 0 ] || fail "make run without a display ended with status $status: $(tail -n 5 "$temp/fresh.log")"
    grep -qxF "No display: start it under a virtual one with  xvfb-run -s '-screen 0 1280x1024x24' $clone/run/kivak" \
        "$temp/fresh.log" || fail "no hint that names run/kivak: $(tail -n 20 "$temp/fresh.log")"
    [ -x "$clone/run/kivak" ] || fail "make run without a display left no $clone/run/kivak"
    [ -x "$clone/run/zumelto-foods" ] || fail "make run left no $clone/run/zumelto-foods beside the program"
    # Everything ninja made, from its log: the program and the command, and nothing of a test or a fuzz replay.
    built=$(awk -F'\t' 'NR > 1 {print $4}' "$clone/build/.ninja_log" | sort -u)
    for program in kivak zumelto-foods; do
        grep -qx "$program" <<<"$built" || fail "make run did not build $program: $(tail -n 5 "$temp/fresh.log")"
    done
    unwanted=$(grep -E 'core(_[a-z]+)?_tests|ui_tests|test_session_manager|_replay|fuzz|(^|/)tests/' <<<"$built" | head -n 5 || true)
    [ -z "$unwanted" ] || fail "make run built tests: $unwanted"

    # ---- make install takes the foods of make run along, and never over the installed fridge's own ----------
    cp "$source_dir/tests/data/fridge/three_near_foods.kvk" "$clone/run/Foods.kvk"
    printf 'Left=300\r\nTop=200\r\n' >"$clone/run/Kivak.ini"
    prefix=$temp/prefix
    installed=$prefix/lib/zumelto
    make --no-print-directory -C "$clone" install PREFIX="$prefix" >"$temp/install.log" 2>&1 ||
        fail "make install: $(tail -n 20 "$temp/install.log")"
    for file in Kivak.ini Foods.kvk; do
        cmp -s "$clone/run/$file" "$installed/$file" || fail "make install did not carry run/$file: $(ls -A "$installed")"
    done
    [ "$(grep -c "run/" "$temp/install.log")" = 1 ] || fail "make install did not say it in one line: $(cat "$temp/install.log")"
    grep -qxF "Copied Kivak.ini and Foods.kvk of make run from $clone/run/ to $installed/" "$temp/install.log" ||
        fail "make install's line: $(grep "run/" "$temp/install.log")"
    # The installed fridge's files are its own from now on.
    printf 'Left=5\r\nTop=6\r\n' >"$clone/run/Kivak.ini"
    rm "$installed/Foods.kvk"
    make --no-print-directory -C "$clone" install PREFIX="$prefix" >"$temp/install.log" 2>&1 ||
        fail "make install again: $(tail -n 20 "$temp/install.log")"
    grep -qx 'Left=300.' "$installed/Kivak.ini" || fail "a second make install wrote over the installed Kivak.ini"
    [ ! -e "$installed/Foods.kvk" ] || fail "a second make install added a Foods.kvk beside the installed Kivak.ini"
    grep -qxF "Kept the installed fridge's own files in $installed/; those of make run stay in $clone/run/" \
        "$temp/install.log" || fail "make install did not say whose files it kept: $(cat "$temp/install.log")"
fi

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
# The command beside the program reads the program's files, wherever it is started from.
(cd "$temp" && "$run_dir/zumelto-foods" list) >"$temp/list.out" 2>"$temp/list.err" ||
    fail "run/zumelto-foods list failed: $(cat "$temp/list.err")"
[ ! -s "$temp/list.err" ] || fail "run/zumelto-foods did not find the store of make run: $(cat "$temp/list.err")"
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
# The rest passed; the fresh clone's part could not run.
[ -n "$fresh_clone" ] || skip "the fresh clone's make run and make install: $source_dir is not a git checkout"
