#!/usr/bin/env bash
# Where no locale sets a date format (cron, env -i, ssh without LANG), an import into a store without dates of
# its own writes them year first, the one form the fridge reads under every locale, and says so on standard
# error; a store's own dates and a chosen locale still come first, without a word.
source "$(dirname "$0")/command_checks.bash"

printf 'name,purchase,best-before\nmilk,2026-12-01,2026-12-24\n' >dated.csv
notice='dates written year first (yyyy/mm/dd): no locale sets a date format'
stored_dates() {
    python3 -c 'import re, sys
print(*(m.decode() for m in re.findall(rb"[0-9]{1,4}/[0-9]{1,2}/[0-9]{1,4}", open(sys.argv[1], "rb").read())), end=" ")' \
        "$1/Foods.kvk"
}

# Each under no locale: folder | import | dates stored after | said
cases=(
    "empty|dated.csv|2026/12/01 2026/12/24 |yes"
    "month-first|dated.csv|12/1/2026 12/24/2026 12/1/2026 12/24/2026 |no"
    "empty-json|--json undated.json|2026/12/01 2026/12/24 |yes"
)
# A store whose dates are month first, as a fridge without a chosen locale writes them: an export of an empty
# store given one food with those texts.
mkdir blank month-first
run 0 env -i "$foods" --folder blank export --json
python3 - out <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
data["foods"] = [{"name": "tea", "purchase": "2026-12-01", "bestBefore": "2026-12-24", "memo": "",
                  "storedTexts": {"purchase": "12/1/2026", "bestBefore": "12/24/2026"}}]
json.dump(data, open("month-first.json", "w"))
PY
run 0 env -i "$foods" --folder month-first import --json month-first.json
# The same export without its stored texts: the dates are the export's alone.
python3 - <<'PY'
import json
data = json.load(open("month-first.json"))
for food in data["foods"]:
    food.pop("storedTexts")
    food["name"] = "milk"
json.dump(data, open("undated.json", "w"))
PY
for case in "${cases[@]}"; do
    IFS='|' read -r folder import expected said <<<"$case"
    [ "$folder" = month-first ] || { rm -rf "$folder" && mkdir "$folder"; }
    # shellcheck disable=SC2086
    run 0 env -i "$foods" --folder "$folder" import $import
    [ "$(stored_dates "$folder")" = "$expected" ] || fail "$folder: stored $(stored_dates "$folder"), expected $expected"
    if [ "$said" = yes ]; then
        [ "$(grep -c "$notice" err)" = 1 ] || fail "$folder: the import said $(cat err)"
    else
        ! grep -q "$notice" err || fail "$folder: the import said $(cat err)"
    fi
done

# A chosen locale writes its own format, without a word.
if localedef -i en_US -f UTF-8 "$work/en_US.UTF-8" 2>/dev/null; then
    mkdir us
    run 0 env -i LOCPATH="$work" LC_TIME=en_US.UTF-8 "$foods" --folder us import dated.csv
    [ "$(stored_dates us)" = "12/01/2026 12/24/2026 " ] || fail "under en_US the import stored $(stored_dates us)"
    ! grep -q "$notice" err || fail "under en_US the import said $(cat err)"
fi
echo "PASS: without a locale and dates to follow, an import writes year first and says so"
