#!/usr/bin/env bash
# list --csv of a store holding Japanese names, half-width katakana and the signs that Linux types differently
# from code page 932 (they come back as the code page's own), and of a store whose dates this machine's short
# date format cannot read (passed on as they stand, each named on standard error).
source "$(dirname "$0")/command_checks.bash"

mkdir f
# Typed on Linux: a wave dash U+301C, a minus sign U+2212, a double vertical line U+2016, an em dash U+2014 and
# the cent, pound and not signs; written as UTF-8 bytes.
printf '%s\n' name,purchase,best-before,memo "牛乳,2026-12-01,,$(printf '\xe2\x80\x96\xe2\x80\x94\xc2\xa2\xc2\xa3\xc2\xac')" \
    "ハム$(printf '\xe3\x80\x9c')チーズ,2026-12-01,2099-01-02,$(printf '\xe2\x88\x92')18℃" "ﾁｰｽﾞ,2026-12-01,," >typed.csv
run 0 "$foods" --folder f import typed.csv
run 0 "$foods" --folder f list --csv
# In the fridge's order by name (half-width katakana sorting with its full-width kin), as code page 932 holds them.
expected="status,best-before,name,purchase,memo,icon
,,ﾁｰｽﾞ,2026-12-01,,
fresh,2099-01-02,ハム～チーズ,2026-12-01,－18℃,
,,牛乳,2026-12-01,∥―￠￡￢,"
[ "$(cat out)" = "$expected" ] || fail "list --csv gave
$(cat out)
expected
$expected"
[ ! -s err ] || fail "list --csv complained: $(cat err)"

# A store written where the short date format is year-first, read where it is month-first (or where no locale
# is set, as under cron): year-first dates read whatever the caller's format, since no format reads them another
# way; the name and the icon captions come through in UTF-8.
cp "$fixtures/foods_and_icons.kvk" f/Foods.kvk
run 0 "$foods" --folder f list --csv
expected="status,best-before,name,purchase,memo,icon
expired,2025-06-02,milk,2025-06-01,,卵
,,納豆,2025-06-01,冷凍庫,fish
expired,2025-06-04,egg,2025-06-01,,"
[ "$(cat out)" = "$expected" ] || fail "list --csv of the year-first store gave
$(cat out)"
[ ! -s err ] || fail "list --csv of the year-first store complained: $(cat err)"
# For a terminal: columns aligned by the width the characters take, two for a wide one.
run 0 "$foods" --folder f list
expected="STATUS   BEST-BEFORE  NAME  PURCHASE    MEMO    ICON
expired  2025-06-02   milk  2025-06-01          卵
-        -            納豆  2025-06-01  冷凍庫  fish
expired  2025-06-04   egg   2025-06-01"
[ "$(cat out)" = "$expected" ] || fail "list gave
$(cat out)"
# --status picks foods by their status as of today.
run 0 "$foods" --folder f list --status none --csv
[ "$(tail -n +2 out | cut -d, -f3)" = 納豆 ] || fail "list --status none gave $(cat out)"
run 0 "$foods" --folder f list --status fresh,near
[ ! -s out ] || fail "list --status fresh,near gave $(cat out)"
# check tells that the fridge here reads those dates too, year first; and names those it would not read.
run 0 "$foods" --folder f check
grep -q 'Foods.kvk: reads whole: 3 foods, 2 icons' err || fail "check said $(cat err)"
printf 'name,purchase\nx,2026-12-01\ny,2026-12-02\n' >two.csv
mkdir g && run 0 "$foods" --folder g import two.csv
sed -i 's|2026/12/01|someday!!!|' g/Foods.kvk
run 1 "$foods" --folder g check
grep -q 'Foods.kvk: 1 foods have dates that the short date format m/d/yyyy of this machine cannot read' err ||
    fail "check said $(cat err)"
# Where the format is year-first, the same store reads whole, dates in ISO 8601.
if localedef -i ja_JP -f UTF-8 "$work/ja_JP.UTF-8" 2>/dev/null; then
    run 0 env LOCPATH="$work" LC_TIME=ja_JP.UTF-8 "$foods" --folder f list --csv
    grep -qx 'expired,2025-06-02,milk,2025-06-01,,卵' out || fail "with Japanese dates list --csv gave $(cat out)"
    [ ! -s err ] || fail "with Japanese dates list --csv complained: $(cat err)"
fi
echo "PASS: list --csv gives the store's texts in UTF-8"
