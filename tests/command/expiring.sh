#!/usr/bin/env bash
# expiring: exit status 0 with none and 1 with some, around today, for the fridge's near rule and for --days;
# and list's statuses as of today, whatever the store says.
source "$(dirname "$0")/command_checks.bash"

# Foods whose best-before dates lie around today, imported with their stored statuses computed today.
stock() { # folder offsets...: one food per offset in days ("none" for no best-before date)
    mkdir -p "$1"
    local folder=$1
    shift
    { echo name,purchase,best-before,memo; for d in "$@"; do
        if [ "$d" = none ]; then echo "food none,$(day -10),,"; else echo "food $d,$(day -10),$(day "$d"),"; fi
    done; } >stock.csv
    run 0 "$foods" --folder "$folder" import stock.csv
}
stock all -1 0 1 2 3 none
stock later 3 10 none
mkdir empty

cases=(
    # folder  options        status  foods listed (by their offsets)
    "all      -              1       -1 0 1 2"
    "all      --days=0       1       -1 0"
    "all      --days=3       1       -1 0 1 2 3"
    "later    -              0       "
    "later    --days=2       0       "
    "later    --days=3       1       3"
    "empty    -              0       "
)
for case in "${cases[@]}"; do
    read -r folder options status listed <<<"$case"
    [ "$options" = - ] && options=
    # shellcheck disable=SC2086 # the options are words
    run "$status" "$foods" --folder "$folder" expiring $options --csv
    got=$(tail -n +2 out | cut -d, -f3 | sed 's/^food //' | sort -n | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$listed" ] || fail "expiring $options in $folder listed '$got', expected '$listed'"
done

# The statuses are today's: a store that says "near" for an old date shows expired, and the no-date food none.
run 0 "$foods" --folder all list --json
for expected in '"status":"expired","bestBefore":"'"$(day -1)"'"' '"status":"near","bestBefore":"'"$(day 0)"'"' \
    '"status":"near","bestBefore":"'"$(day 2)"'"' '"status":"fresh","bestBefore":"'"$(day 3)"'"' \
    '"status":null,"bestBefore":null,"name":"food none"'; do
    grep -qF "$expected" out || fail "list --json has no $expected: $(cat out)"
done
cp "$data/fridge/three_near_foods.kvk" empty/Foods.kvk # stored as near, but without dates
run 0 "$foods" --folder empty expiring
[ ! -s out ] || fail "foods without dates expire: $(cat out)"

# The lines for people are the fridge's own notices and the date, in Japanese whatever the locale (cron has none);
# --days takes in a fresh food as near.
mkdir words
{ echo name,purchase,best-before,memo; echo "豆腐,$(day -3),$(day 1),"; echo "鮭,$(day -3),$(day -1),"
  echo "卵,$(day -3),$(day 4),"; } >words.csv
run 0 "$foods" --folder words import words.csv
for locale in "env -i" "env LC_ALL=C" "env LANG=en_US.UTF-8"; do
    # shellcheck disable=SC2086 # the environment is words
    run 1 $locale "$foods" --folder words expiring
    # The store's order is the fridge's collation's; the lines are compared whatever their order.
    expected=$(printf '%s\n' "豆腐の賞味期限が近づいています｡  $(day 1)" "鮭の賞味期限が切れています｡  $(day -1)" | sort)
    [ "$(sort out)" = "$expected" ] && [ "$(wc -l <out)" = 2 ] || fail "expiring under $locale wrote: $(cat out)"
done
run 1 env -i "$foods" --folder words expiring --days 4
grep -qxF "卵の賞味期限が近づいています｡  $(day 4)" out || fail "expiring --days 4 wrote: $(cat out)"
run 1 env -i "$foods" --folder words expiring --json
grep -qF '"status":"expired"' out || fail "expiring --json lost its status words: $(cat out)"

# A folder without a store is an empty fridge, and the command says where it looked, in one line.
mkdir nothing
for command in list expiring "export --json"; do
    # shellcheck disable=SC2086 # the command is words
    run 0 "$foods" --folder nothing $command
    [ "$(wc -l <err)" = 1 ] && grep -qF "nothing/Foods.kvk is not there: an empty fridge" err ||
        fail "$command in a folder without a store said: $(cat err)"
done
run 0 "$foods" --folder words list
[ ! -s err ] || fail "list of a store said: $(cat err)"

# A store that cannot be read is not "nothing expiring": its own exit status, so that a script can tell.
head -c 100 "$data/fridge/three_near_foods.kvk" >empty/Foods.kvk
run 3 "$foods" --folder empty expiring
grep -q "does not read whole" err || fail "the unreadable store was reported as $(cat err)"
echo "PASS: expiring tells none from some around today"
