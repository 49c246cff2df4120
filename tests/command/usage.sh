#!/usr/bin/env bash
# The command line: help for the command and each subcommand, exit status 2 for wrong usage, check's verdicts,
# and the default folder, which is the executable's own, found through links.
source "$(dirname "$0")/command_checks.bash"

run 0 "$foods" --help
grep -q '^Usage: zumelto-foods \[--folder DIR|FILE\] COMMAND' out || fail "--help printed $(cat out)"
for command in list expiring export import check; do
    run 0 "$foods" "$command" --help
    grep -q "^Usage: zumelto-foods $command" out || fail "$command --help printed $(cat out)"
done
run 0 "$foods" --version
grep -qx 'zumelto-foods [0-9.]*' out || fail "--version printed $(cat out)"

mkdir f
wrong_usage=(
    ""                                  "a command is missing"
    "eat"                               "unknown command 'eat'"
    "list --xml"                        "unknown option '--xml'"
    "list --json --csv"                 "--json and --csv do not go together"
    "list extra"                        "unexpected 'extra'"
    "export"                            "export needs --json or --csv"
    "import"                            "import needs a file"
    "import a.csv b.csv"                "import takes one file"
    "expiring --days"                   "--days needs a value"
    "expiring --days soon"              "--days needs a whole number of days"
    "expiring --days -1"                "--days needs a whole number of days"
    "list --days 3"                     "--days is not an option of list"
    "check --json"                      "--json is not an option of check"
    "expiring --status near"            "--status is not an option of expiring"
    "list --status soon"                "--status takes fresh, near, expired, none or unknown"
    "import --encoding latin1 a.csv"    "--encoding takes utf-8 or cp932"
    "import --json --encoding cp932 a"  "--encoding is for CSV files"
    "list --folder f --folder f"        "--folder is given twice"
)
for ((i = 0; i < ${#wrong_usage[@]}; i += 2)); do
    # shellcheck disable=SC2086 # the arguments are words
    run 2 "$foods" ${wrong_usage[i]}
    grep -qF -- "${wrong_usage[i + 1]}" err || fail "'${wrong_usage[i]}' said $(cat err)"
    grep -q "^Try 'zumelto-foods .*--help'" err || fail "'${wrong_usage[i]}' did not point to --help: $(cat err)"
    [ ! -s out ] || fail "'${wrong_usage[i]}' printed $(cat out)"
done
# A folder that is not there is no empty fridge: a typo must not look like one.
for missing in no/such/folder/Foods.kvk typo-fridge typo-fridge/; do
    run 3 "$foods" --folder "$missing" list
    grep -q "no such folder" err || fail "the missing folder $missing was reported as $(cat err)"
done
# Every exit status is in the help.
run 0 "$foods" --help
for status in 0 1 2 3; do grep -Eq "(^|[ ;])$status " out || fail "--help does not explain exit status $status"; done

# check: both files read whole, a missing one is fine, a damaged one is named.
cp "$data/fridge/three_near_foods.kvk" f/Foods.kvk
printf 'DefFood0=milk\r\nLeft=10\r\nTop=20\r\n' >f/Kivak.ini
run 0 "$foods" --folder f check
grep -q "Foods.kvk: reads whole: 3 foods, 0 icons" err && grep -q "Kivak.ini: reads whole: the fridge's place and 1 names" err ||
    fail "check said $(cat err)"
printf 'Left=ten\r\nTop=20\r\n' >f/Kivak.ini
run 1 "$foods" --folder f check
grep -q 'Kivak.ini: does not read whole: Left is "ten", not a whole number' err || fail "a bad Left was reported as $(cat err)"
rm f/Kivak.ini
head -c 200 "$data/fridge/three_near_foods.kvk" >f/Foods.kvk
run 1 "$foods" --folder f check
grep -q "Foods.kvk does not read whole as a food store" err && grep -q "Kivak.ini: not there" err ||
    fail "a cut store was reported as $(cat err)"
run 3 "$foods" --folder f/Foods.kvk list
grep -q "does not read whole" err || fail "list of a cut store said $(cat err)"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    # As a user who may not read it (CI runs as root): said in words.
    chmod 600 f/Foods.kvk
    chmod 755 "$work" f
    setpriv --reuid=65534 --regid=65534 --clear-groups "$foods" --folder f list >out 2>err && fail "an unreadable store listed"
    grep -q "cannot read f/Foods.kvk: you may not read it" err || fail "an unreadable store was reported as $(cat err)"
fi

# Without --folder: the folder of the executable, through a link on PATH, from any current folder.
mkdir -p install/lib bin elsewhere
cp "$foods" install/lib/zumelto-foods
cp "$data/fridge/three_near_foods.kvk" install/lib/Foods.kvk
ln -s ../install/lib/zumelto-foods bin/zumelto-foods
(cd elsewhere && PATH="$work/bin:$PATH" zumelto-foods list --csv) >out
[ "$(tail -n +2 out | cut -d, -f3 | tr '\n' ' ')" = "a b c " ] || fail "through the link the command listed $(cat out)"
echo "PASS: usage, help, check and the default folder"
