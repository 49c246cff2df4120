#!/usr/bin/env bash
# A shell test that cannot run is skipped, never passed: registered as every shell test is, a test whose tool is
# missing shows as skipped in `make test`'s report, with its reason, and the report fails it where CI=true.
#
# Usage: skipped_tests.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "${1:?usage: skipped_tests.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/lib/common.bash"
temp=$(mktemp -d)
scratch+=("$temp")

# A small project of two shell tests, registered through the project's own function.
project=$temp/project
mkdir -p "$project/tests"
cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
include($source_dir/cmake/ShellTests.cmake)
kivak_add_shell_tests(demo SCRIPTS tests/*.sh ARGS $source_dir)
CMAKE
printf 'source "$1/tests/lib/common.bash"\necho ran\n' >"$project/tests/runs.sh"
printf 'source "$1/tests/lib/common.bash"\nneed_tools zumelto-no-such-tool\necho ran anyway\n' >"$project/tests/needs_a_tool.sh"
cmake -S "$project" -B "$project/build" >/dev/null

# report CI-VALUE: both report steps as `make test` runs them; sets report_status and total_status.
report() {
    local tally=$temp/tally-$1
    rm -f "$tally"
    report_status=0 total_status=0
    CI=$1 bash "$source_dir/tests/ctest_summary.sh" "$tally" "$project/build" "Two tests" >"$temp/report.txt" ||
        report_status=$?
    CI=$1 bash "$source_dir/tests/ctest_summary.sh" --total "$tally" "$report_status" >>"$temp/report.txt" ||
        total_status=$?
    report=$(cat "$temp/report.txt")
}

report false
[ "$report_status" = 0 ] && [ "$total_status" = 0 ] || fail "outside CI a skip failed the run: $report"
grep -qx 'SKIPPED demo_needs_a_tool: missing: zumelto-no-such-tool (.*)' <<<"$report" ||
    fail "the skip and its reason are not shown: $report"
grep -q '^1 passed, 0 failed, 1 skipped ' <<<"$report" || fail "the run's count does not show the skip: $report"
[ "$(tail -n 1 <<<"$report")" = "All tests that ran passed: 1 passed, 0 failed, 1 skipped." ] ||
    fail "the last line is '$(tail -n 1 <<<"$report")'"
! grep -q 'ran anyway' "$project/build/Testing/Temporary/LastTest.log" || fail "the test went on after its skip"

report true
[ "$report_status" != 0 ] || fail "in CI the run with a skip has status 0: $report"
[ "$total_status" != 0 ] || fail "in CI the total with a skip has status 0: $report"
[ "$(tail -n 1 <<<"$report")" = "Tests: 1 passed, 0 failed, 1 skipped." ] ||
    fail "in CI the last line is '$(tail -n 1 <<<"$report")'"
echo "PASS: a shell test that skips is reported as skipped, with its reason, and fails the run in CI"
