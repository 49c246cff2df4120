#!/usr/bin/env bash
# import of a CSV file: foods added as the entry dialog adds them and put among the others by name; every row
# checked first, a bad one named by its line and nothing written.
source "$(dirname "$0")/command_checks.bash"

mkdir f
cp "$data/fridge/three_near_foods.kvk" f/Foods.kvk # foods a, b and c without best-before dates
# Quoted commas, quotes and a line break; ISO and short dates; an empty purchase date (today) and none; a name
# of exactly 255 bytes of code page 932.
long_name=$(printf 'あ%.0s' $(seq 127))x
cat >receipt.csv <<CSV
Name,Purchase,Best-before,Memo
"b, the second",2026-12-01,12/20/2099,"say ""hi"""
aa,,,
zz,12/1/2026,-----,"two
lines"
$long_name,2026-12-02,2099-01-31,
CSV
run 0 "$foods" --folder f import receipt.csv
grep -q "added 4 foods" err || fail "import said: $(cat err)"
run 0 "$foods" --folder f list --csv
expected="status,best-before,name,purchase,memo,icon
,,a,2024-01-01,,
,,aa,$(day 0),,
,,b,2024-01-01,,
fresh,2099-12-20,\"b, the second\",2026-12-01,\"say \"\"hi\"\"\",
,,c,2024-01-01,,
,,zz,2026-12-01,\"two
lines\",
fresh,2099-01-31,$long_name,2026-12-02,,"
[ "$(cat out)" = "$expected" ] || fail "the list after the import is
$(cat out)
expected
$expected"
# Stored as the dialog stores them: short date texts, the status computed, "-----" for no date.
run 0 "$foods" --folder f export --json
grep -qF '{"name":"b, the second","purchase":"2026-12-01","bestBefore":"2099-12-20","memo":"say \"hi\"","icon":-1,"iconCaption":"","status":"fresh","storedStatus":0,"storedTexts":{"purchase":"12/1/2026","bestBefore":"12/20/2099"}}' out ||
    fail "the imported food is stored as $(grep -F 'the second' out)"
grep -qF '"name":"zz","purchase":"2026-12-01","bestBefore":null,"memo":"two\nlines","icon":-1,"iconCaption":"","status":null,"storedStatus":-1,"storedTexts":{"purchase":"12/1/2026","bestBefore":"-----"}' out ||
    fail "the food without a best-before date is stored as $(grep -F '"zz"' out)"

# Bad rows: each file is refused whole, naming the line, and the store stays as it was, with nothing left beside it.
cp f/Foods.kvk before.kvk
# The first import kept the store as it was that day in backups/; a refused one adds nothing there either.
listing=$(ls -AR f)
good_rows() { for i in $(seq "$1"); do echo "food$i,2026-12-01,,"; done; }
refused() { # what file-content-producer expected-message
    "$2" >bad.csv
    run 1 "$foods" --folder f import bad.csv
    grep -qF "$3" err || fail "$1: the import said $(cat err), expected '$3'"
    grep -q "nothing was imported" err || fail "$1: the import did not say that nothing was imported: $(cat err)"
    cmp -s before.kvk f/Foods.kvk || fail "$1: the store changed"
    [ "$(ls -AR f)" = "$listing" ] || fail "$1: the import left $(ls -AR f) behind"
}
tenth_not_held() { echo name,purchase,best-before,memo; good_rows 8; echo "café,2026-12-01,,"; good_rows 3; }
refused "the tenth row holds a character code page 932 cannot hold" tenth_not_held \
    'bad.csv, line 10: the name "café" holds a character that code page 932 cannot hold'
[ "$(grep -c 'line ' err)" = 1 ] || fail "more than line 10 named: $(cat err)"
emoji_memo() { echo name,purchase,best-before,memo; printf 'milk,2026-12-01,,\xf0\x9f\xa5\x9b\n'; } # a glass of milk
refused "an emoji in a memo" emoji_memo "line 2: the memo"
too_long() { echo name,purchase,best-before,memo; echo "$(printf 'あ%.0s' $(seq 128)),2026-12-01,,"; }
refused "a name of 256 bytes" too_long "line 2: the name is too long: 256 bytes of code page 932, at most 255"
no_such_day() { echo name,purchase,best-before,memo; echo "milk,2026-12-01,2026-02-30,"; }
refused "the 30th of February" no_such_day 'line 2: the best-before date "2026-02-30" is not a date'
# Lines are the file's, a quoted line break counting: the bad date is on line 4.
after_two_lines() { echo name,purchase,best-before,memo; echo $'milk,2026-12-01,,"one\ntwo"'; echo "egg,soon,,"; }
refused "a bad date after a memo of two lines" after_two_lines 'line 4: the purchase date "soon" is not a date'
no_name() { echo name,purchase,best-before,memo; echo ",2026-12-01,,"; }
refused "an empty name" no_name "line 2: the name is empty"
not_utf8() { echo name,purchase,best-before,memo; printf 'mi\xfflk,2026-12-01,,\n'; }
refused "bytes that are not UTF-8" not_utf8 "line 2: the name"
open_quote() { echo name,purchase,best-before,memo; echo 'milk,2026-12-01,,"never closed'; }
refused "a quote that is never closed" open_quote "line 2: a quote is never closed"
no_header() { echo "milk,2026-12-01,,"; }
refused "no header line" no_header 'line 1: the header line names no "name" column'
too_many() { echo name,purchase,best-before,memo; echo "milk,2026-12-01,,,extra"; }
refused "more fields than the header" too_many "line 2: the row has 5 fields, the header line 4"
# Invisible characters are characters too: none vanishes from a name or a memo, and a name of them alone is no
# empty name. Only the file's own byte-order mark, first, is passed over.
# (bash writes \u escapes as UTF-8 only in a UTF-8 locale)
invisible() { echo name,purchase,best-before,memo; good_rows 2; LC_ALL=C.UTF-8 printf '%b\n' "$1"; }
for row in 'milk\u200b,,,=the name "milk\u200b"' '\ufeff\u2060,,,=the name "\ufeff\u2060"' \
    'milk,,,\U000e0041=the memo "\U000e0041"' 'milk\ufe0f,,,=the name "milk\ufe0f"' \
    '\u00ad,,,=the name "\u00ad"' 'a\u034fb\u200e,,,=the name "a\u034fb\u200e"' \
    'milk\U000e0100,,,=the name "milk\U000e0100"' 'milk\u200d,,,=the name "milk\u200d"'; do
    invisible_row() { invisible "${row%%=*}"; }
    refused "an invisible character (${row#*=})" invisible_row "line 4: ${row#*=} holds a character that code page 932 cannot hold"
done
second_mark() { printf '\xef\xbb\xbfname\n\xef\xbb\xbfmilk\n'; }
refused "a second byte-order mark, before a name" second_mark 'line 2: the name "\ufeffmilk" holds a character'

# The foods of a CSV export import as they stand (the blank line after them ends the foods), from standard input.
mkdir g
run 0 "$foods" --folder f export --csv
mv out export.csv
run 0 "$foods" --folder g import - <export.csv
run 0 "$foods" --folder f list --csv
cp out f.list
run 0 "$foods" --folder g list --csv
cmp -s out f.list || fail "the export's foods imported elsewhere list as $(cat out)"

# As a spreadsheet on Windows saves it: a byte order mark, CR LF line ends, also inside a quoted memo.
mkdir w
printf '\xef\xbb\xbfName,Purchase,Best before,Memo\r\n"x,y",2026-12-01,,"a\r\nb"\r\nz,2026-12-01,,\r\n' >windows.csv
run 0 "$foods" --folder w import windows.csv
run 0 "$foods" --folder w list --json
[ "$(sed -n 2p out)" = '{"status":null,"bestBefore":null,"name":"x,y","purchase":"2026-12-01","memo":"a\r\nb","icon":null},' ] &&
    [ "$(sed -n 3p out)" = '{"status":null,"bestBefore":null,"name":"z","purchase":"2026-12-01","memo":"","icon":null}' ] ||
    fail "the Windows CSV imported as $(cat out)"

# The store is written through a link, as the fridge saves it: the link stays and its target changes.
mkdir -p h real
cp "$data/fridge/three_near_foods.kvk" real/store.kvk
ln -s ../real/store.kvk h/Foods.kvk
printf 'name\nmilk\n' >one.csv
run 0 "$foods" --folder h import one.csv
[ -L h/Foods.kvk ] || fail "the import replaced the link with a file"
run 0 "$foods" --folder real/store.kvk list --csv
grep -q '^,,milk,' out || fail "the linked store does not hold the import: $(cat out)"
# Everything the import does not add stays as it was: the icons, the palette, the layout, the other foods with
# their stored statuses and texts (a store written where dates are year-first, so not readable here).
mkdir k
cp "$fixtures/foods_and_icons.kvk" k/Foods.kvk
run 0 "$foods" --folder k export --json
mv out before.json
run 0 "$foods" --folder k import one.csv
run 0 "$foods" --folder k export --json
python3 - before.json out <<'PY' || fail "the import changed more than it added"
import json, sys
before, after = (json.load(open(path)) for path in sys.argv[1:3])
added = [food for food in after["foods"] if food not in before["foods"]]
assert [food["name"] for food in added] == ["milk"], added
assert [food for food in after["foods"] if food not in added] == before["foods"]
del before["foods"], after["foods"]
assert before == after
PY

# Another user's store in their folder (as an unprivileged user; CI runs as root): refused with how to run it as
# the owner, and the store stays.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$work" k
    chmod 644 k/Foods.kvk
    cp k/Foods.kvk k.before
    status=0
    setpriv --reuid=65534 --regid=65534 --clear-groups "$foods" --folder k import one.csv >out 2>err || status=$?
    [ "$status" = 1 ] && grep -q "k/Foods.kvk is root's: only they import into it.*sudo -u root zumelto-foods" err ||
        fail "an import into another user's store ended with $status: $(cat err)"
    cmp -s k.before k/Foods.kvk || fail "the failed import changed the store"
fi
echo "PASS: imports add foods by name, and bad rows write nothing"
