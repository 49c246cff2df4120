#!/usr/bin/env bash
# Input that never ends, input too large for the store, receipts as people have them, dates from another locale
# and the README's scheduled lines run as cron and systemd run them, and a read another user tries to hang.
source "$(dirname "$0")/command_checks.bash"
readme=$data/../../README.md

mkdir f
cp "$fixtures/foods_and_icons.kvk" f/Foods.kvk # dates written year first: 2025/06/01
cp f/Foods.kvk before.kvk
unchanged() { cmp -s before.kvk f/Foods.kvk || fail "$1: the store changed"; }

# Standard input that never ends is refused at its first line, not read on.
for options in "" --json; do
    # shellcheck disable=SC2086 # the options are words
    { timeout 20 yes | timeout 10 "$foods" --folder f import $options - >out 2>err; } && fail "yes | import $options - was taken"
    grep -q "nothing was" err || fail "yes | import $options - said $(cat err)"
    unchanged "yes | import $options -"
done
# A row that never ends (a run of commas, one endless field) after a good header is refused as it arrives.
for row in "yes , | tr -d '\\n'=more than 10 fields in a row" "yes a | tr -d '\\n'=a field longer than 64 KiB"; do
    reason=${row#*=} row=${row%%=*}
    { { echo name,purchase; eval "timeout 20 $row"; } | timeout 10 "$foods" --folder f import - >out 2>err; } &&
        fail "an endless row ($row) was taken"
    grep -qF "line 2: $reason" err || fail "an endless row ($row) was refused with $(cat err)"
    unchanged "an endless row ($row)"
done
# Rows that are all good foods, without end: refused once they could only make a store over the fridge's cap.
{ { echo name,purchase,best-before,memo; timeout 60 yes 'milk,2026-12-01,2026-12-20,a memo'; } |
    timeout 50 "$foods" --folder f import - >out 2>err; } && fail "endless good rows were taken"
grep -qF "would make a store over the 256 MiB the fridge reads" err || fail "endless good rows were refused with $(cat err)"
grep -q "nothing was imported" err || fail "endless good rows: the import did not say that nothing was imported"
unchanged "endless good rows"
# Blank lines without end, before the header or after it, are refused within a few MiB, not read to the cap.
for header in "" "name,purchase"; do
    { { [ -z "$header" ] || echo "$header"; timeout 20 yes ''; } | timeout 10 "$foods" --folder f import - >out 2>err; } &&
        fail "endless blank lines after '$header' were taken"
    grep -qF "line $((${#header} ? 2 : 1)): more than 4 MiB of blank lines from here on" err ||
        fail "endless blank lines after '$header' were refused with $(cat err)"
    unchanged "endless blank lines after '$header'"
done
# Bad rows without end: reading stops at the faults it names, and says that the rest was not looked at.
{ { echo name,purchase; timeout 20 yes 'milk,soon'; } | timeout 10 "$foods" --folder f import - >out 2>err; } &&
    fail "endless bad rows were taken"
[ "$(grep -c 'the purchase date "soon" is not a date' err)" = 20 ] || fail "endless bad rows were refused with $(cat err)"
grep -qF "standard input: stopped after 20 bad rows; the rows after line 21 were not looked at" err ||
    fail "the refusal of endless bad rows did not say where it stopped: $(tail -n 2 err)"
unchanged "endless bad rows"
# Exactly twenty bad rows leave nothing unread, and it is not said.
{ echo name,purchase; printf 'milk,soon\n%.0s' $(seq 20); } >twenty.csv
run 1 "$foods" --folder f import twenty.csv
! grep -q "not looked at" err || fail "twenty bad rows of twenty said $(tail -n 2 err)"
# An empty purchase date is today, whose text the early estimate counts: six million foods of one letter are
# refused as soon as they could only make a store over the cap, not read whole and built first.
LC_ALL=C run 1 bash -c "{ echo name; yes a | head -n 6000000 || :; } | '$foods' --folder f import -"
grep -qF "would make a store over the 256 MiB the fridge reads" err || fail "six million small foods were refused with $(cat err)"
unchanged "six million small foods"

# A file over the import's cap is refused from its size, naming the cap.
truncate -s 4G huge.json
run 1 timeout 10 "$foods" --folder f import --json huge.json
grep -qF "it is 4 GiB, over the 3.5 GiB this reads" err || fail "the huge file was refused with $(cat err)"
# An import whose store the fridge could not read (over its 256 MiB): refused before it is read to its end.
python3 - <<'PY'
import base64, json, struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
side = 256
raw = (b"\0" + b"\x10\x20\x30\xff" * side) * side
def png(data):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", data) + chunk(b"IEND", b"")
def picture(data):
    return "data:image/png;base64," + base64.b64encode(png(data)).decode()
geometry = {"left": 0, "top": 0, "width": 10, "height": 10, "columns": []}
def export(pictures, out):
    json.dump({"format": "zumelto-foods export", "version": 1, "foods": [], "palette": [],
               "icons": {"large": {"width": side, "height": side, "designLeft": 1, "designTop": 1,
                                   "pictures": pictures},
                         "small": {"width": 16, "height": 16, "designLeft": 1, "designTop": 1, "pictures": []}},
               "layout": {"foods": geometry, "palette": geometry}}, open(out, "w"))
good = picture(zlib.compress(raw, 9))
export([good] * 1100, "big_pictures.json")
# Its first picture's pixels do not decode: a picture decoded before the store's size is known would say so.
export([picture(b"not deflate at all")] + [good] * 1099, "big_pictures_first_broken.json")
PY
for file in big_pictures big_pictures_first_broken; do
    run 1 "$foods" --folder f import --json $file.json
    grep -qF "the store would be larger than the 256 MiB the fridge reads" err || fail "$file: the over-cap import said $(cat err)"
    unchanged "$file: an import over the store's cap"
    [ "$(ls f)" = Foods.kvk ] || fail "$file: the refused import left $(ls f)"
done

# Receipts: a blank line in the middle ends nothing; a Japanese spreadsheet's code page 932 is read as such.
# Dates given under the C locale are written as the store's own (year first), never mixed.
printf 'name,purchase,best-before,memo\nmilk,2026-12-01,12/20/2099,\n\negg,2026-12-02,,\n' >blank_line.csv
LC_ALL=C run 0 "$foods" --folder f import blank_line.csv
grep -qF "read 2 rows, added 2 foods" err || fail "the import with a blank line said $(cat err)"
printf 'name,purchase,best-before,memo\r\n\x8b\x8d\x93\xfb,2026/12/03,,\x97\xe2\x91\xa0\x8c\xc9\r\n' >cp932.csv
run 0 "$foods" --folder f import cp932.csv
grep -qF "read 1 row, added 1 food" err && grep -qF "code page 932" err || fail "the code page 932 receipt said $(cat err)"
run 0 "$foods" --folder f export --json
grep -qF '"name":"牛乳","purchase":"2026-12-03","bestBefore":null,"memo":"冷蔵庫"' out ||
    fail "the code page 932 receipt imported as $(grep -F 2026-12-03 out)"
grep -qF '"storedTexts":{"purchase":"2026/12/01","bestBefore":"2099/12/20"}' out ||
    fail "the dates given under the C locale were not written as the store's own: $(grep -F milk out | tail -1)"
! grep -q '"storedTexts":{"purchase":"[0-9]*/[0-9]*/[0-9][0-9][0-9][0-9]"' out || fail "the store's dates are mixed"
# A JSON file given without --json is recognised.
run 1 "$foods" --folder f import "$data/fuzz/json_import/three_foods.json"
grep -qF "this looks like JSON, not a header line; an export of zumelto-foods is imported with --json" err || fail "JSON as CSV said $(cat err)"
# A field that is not UTF-8 (nor code page 932) is shown as a short excerpt, escapes and all.
{ echo name,purchase; printf '\x1b[31m%.0s' $(seq 5000); echo ',soon'; } >escape.csv
run 1 "$foods" --folder f import --encoding utf-8 escape.csv
[ "$(wc -c <err)" -lt 600 ] || fail "the bad field was echoed whole: $(wc -c <err) bytes"
! grep -q $'\x1b' err || fail "an escape sequence reached the terminal"

# The README's lines, as cron and systemd run them: no locale, no PATH of the user's, a store written year first.
# The command is where they look for it; notify-send is a stand-in that notes what it was given.
mkdir -p home/.local/bin
cp "$foods" home/.local/bin/zumelto-foods
cp "$fixtures/foods_and_icons.kvk" home/.local/bin/Foods.kvk
printf 'name,purchase,best-before\nsoon,%s,%s\n' "$(day -3)" "$(date -d '1 day' +%Y/%m/%d)" >soon.csv
run 0 home/.local/bin/zumelto-foods import soon.csv
cron_line=$(grep -m1 '^0 8 \* \* \* ' "$readme" | cut -d' ' -f6-)
service_line=$(grep -m1 '^ExecStart=/bin/sh -c ' "$readme" | sed "s/^ExecStart=\/bin\/sh -c '//; s/'\$//; s/\\\$\\\$/\$/g; s/%h/\$HOME/g")
[ -n "$cron_line" ] && [ -n "$service_line" ] || fail "the README's cron or systemd line was not found"
mkdir stub
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >"%s/notified"\n' "$work" >stub/notify-send
chmod +x stub/notify-send
for line in "$cron_line" "$service_line"; do
    rm -f notified
    # What cron gives a job: HOME and its PATH, no locale (the stand-in notify-send before the system's own).
    env -i HOME="$work/home" PATH="$work/stub:/usr/bin:/bin" /bin/sh -c "$line" ||
        fail "the README's line '$line' failed under an empty environment"
    grep -qxF "soonの賞味期限が近づいています｡  $(day 1)" notified 2>/dev/null ||
        fail "the README's line '$line' notified $(cat notified 2>/dev/null || echo nothing)"
done
# A date no form reads is no "nothing expiring".
printf 'name,purchase\nx,2026-12-01\n' >one.csv
rm -rf u && mkdir u && run 0 env -i "$foods" --folder u import one.csv
# Under no locale, into a store without dates: year first, which every reader takes, and said so.
grep -qF 'dates written year first (yyyy/mm/dd)' err || fail "an import without a locale said $(cat err)"
grep -q '2026/12/01' u/Foods.kvk || fail "an import without a locale wrote $(strings u/Foods.kvk)"
sed -i 's|2026/12/01|someday!!!|' u/Foods.kvk
run 3 env -i "$foods" --folder u expiring
grep -qF '"someday!!!" is not a date' err || fail "an unreadable date was reported as $(cat err)"

# What cannot be read is said in words, never with a stale errno.
mkfifo fifo.csv
mkdir folder.csv
unreadable=(
    fifo.csv     "it is not a regular file"
    folder.csv   "it is not a regular file"
    /dev/zero    "it is not a regular file"
    missing.csv  "there is no such file"
)
for ((i = 0; i < ${#unreadable[@]}; i += 2)); do
    run 1 timeout 10 "$foods" --folder f import "${unreadable[i]}"
    grep -qF "cannot read ${unreadable[i]}: ${unreadable[i + 1]}" err || fail "${unreadable[i]} was reported as $(cat err)"
done

# A palette index never sizes an array: the largest one lists, expires and exports at once.
python3 - "$data/fuzz/json_import/three_foods.json" >far_icon.json <<'PY'
import json, sys
export = json.load(open(sys.argv[1]))
export["palette"] = [{"caption": "far", "icon": 2 ** 31 - 1, "storedState": -1}]
export["foods"][0]["icon"] = 2 ** 31 - 1
json.dump(export, sys.stdout)
PY
rm -rf far && mkdir far
run 0 "$foods" --folder far import --json far_icon.json
for command in list expiring "export --json"; do
    status=0
    # shellcheck disable=SC2086 # the command's words
    timeout 10 "$foods" --folder far $command >out 2>err || status=$?
    [ "$status" -le 1 ] || fail "$command of a store with icon index 2^31-1 ended with $status: $(cat err)"
done
grep -qF '"iconCaption":"far"' out || fail "the far icon's caption was not found: $(head -c 300 out)"

# Saving keeps the store's group (CI runs as root, who may give any group).
if [ "$(id -u)" = 0 ]; then
    chgrp 65534 f/Foods.kvk
    run 0 "$foods" --folder f import blank_line.csv
    [ "$(stat -c %g f/Foods.kvk)" = 65534 ] || fail "the import gave the store the group $(stat -c %g f/Foods.kvk)"
fi

echo "PASS: endless, oversized and foreign input refused; receipts, dates and the README's lines as people have them"
