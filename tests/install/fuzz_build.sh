#!/usr/bin/env bash
# `make fuzz` as Debian 12 has it: clang builds the fuzzers alone (none of the unit tests, which it need not
# compile), and each runs; a crash it finds would stay in the corpus, where the replay tests find it.
#
# Usage: fuzz_build.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(readlink -f "${1:?usage: fuzz_build.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(readlink -f "${2:?usage: fuzz_build.sh SOURCE_DIR BUILD_DIR}")
source "$source_dir/tests/lib/common.bash"
need_tools clang++ ninja
fuzz_build=$(mktemp -d "$build_dir/fuzz-build.XXXXXX")
scratch+=("$fuzz_build")
on_failure '[ -s "$fuzz_build.log" ] && tail -n 30 "$fuzz_build.log"'
scratch+=("$fuzz_build.log")

status=0
make --no-print-directory -C "$source_dir" fuzz BUILD="$fuzz_build/b" FUZZ_SECONDS=2 JOBS=4 >"$fuzz_build.log" 2>&1 ||
    status=$?
[ "$status" = 0 ] || fail "make fuzz ended with $status"
fuzzers=$(cd "$source_dir/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
for fuzzer in $fuzzers; do
    [ -x "$fuzz_build/b-fuzz/$fuzzer" ] || fail "make fuzz built no $fuzzer"
    grep -qx "== $fuzzer: stat::number_of_executed_units: [1-9][0-9]*" "$fuzz_build.log" ||
        fail "$fuzzer did not run: $(grep -F "$fuzzer" "$fuzz_build.log")"
done
built=$(cd "$fuzz_build/b-fuzz" && find . -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')
[ "$built" = "$(echo $fuzzers | tr ' ' '\n' | sort | tr '\n' ' ')" ] || fail "make fuzz built more than the fuzzers: $built"
echo "PASS: make fuzz builds the fuzzers alone with clang and runs each"
