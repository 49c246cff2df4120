# Sourced by the command's tests: the command under test as $foods, a scratch folder as the current one, the
# store fixtures as $data and $fixtures, and small checks. Usage of a test: name.sh path/to/zumelto-foods [kivak]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.bash"

foods=$(readlink -f "${1:?usage: $0 path/to/zumelto-foods [path/to/kivak]}")
program=${2:+$(readlink -f "$2")}
data=$(cd "$(dirname "$0")/../data" && pwd)
fixtures=$data/fuzz/food_store
work=$(mktemp -d)
scratch+=("$work")
cd "$work"
# The month-first format is the locale's fallback; the collation is the user's.
unset LC_ALL LC_TIME LANG

# run EXPECTED-STATUS COMMAND...: runs it with its output in out and err, and checks its exit status.
run() {
    local expected=$1 status=0
    shift
    "$@" >out 2>err || status=$?
    [ "$status" = "$expected" ] || fail "'$*' ended with $status, expected $expected; it said: $(head -c 600 err)"
}

# The ISO date so many days from today.
day() { date -d "$1 days" +%F; }
