#!/usr/bin/env bash
# import --json refuses an export it cannot take whole, naming what is wrong, and leaves the store as it was:
# each case changes one thing in a good export.
source "$(dirname "$0")/command_checks.bash"

mkdir f
cp "$fixtures/foods_and_icons.kvk" f/Foods.kvk
run 0 "$foods" --folder f export --json
mv out good.json
cp "$data/fridge/three_near_foods.kvk" f/Foods.kvk
python3 - good.json <<'PY'
import copy, json, sys
good = json.load(open(sys.argv[1]))
def case(name, change):
    export = copy.deepcopy(good)
    change(export)
    with open(name + ".json", "w") as f:
        json.dump(export, f, ensure_ascii=False)
def set_(path, value):
    def change(export):
        *parents, last = path
        for key in parents:
            export = export[key]
        export[last] = value
    return change
case("long_name", set_(["foods", 0, "name"], "あ" * 128))
case("not_held", set_(["foods", 1, "memo"], "café"))
case("bad_date", lambda e: (e["foods"][0].pop("storedTexts"), e["foods"][0].update(purchase="2026-13-01")))
case("broken_picture", set_(["icons", "small", "pictures", 0], "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA"))
case("picture_size", lambda e: e["icons"]["small"]["pictures"].__setitem__(0, e["icons"]["large"]["pictures"][0]))
case("negative_width", lambda e: e["icons"]["large"].update(width=-5, pictures=[]))
case("not_an_export", set_(["format"], "something else"))
case("out_of_range", set_(["foods", 0, "icon"], 2 ** 31))
PY
head -c 400 good.json >cut.json # cut short
refusals=(
    long_name      "food 1 name is too long: 256 bytes of code page 932, at most 255"
    not_held       "food 2 memo holds a character that code page 932 cannot hold"
    bad_date       'food 1 purchase "2026-13-01" is not a date'
    broken_picture "small icon list picture 1: the picture is not a readable PNG"
    picture_size   "small icon list picture 1 is 32x32, not 16x16"
    negative_width "the fridge could not read the store this would give"
    not_an_export  "this is not an export of zumelto-foods"
    out_of_range   "food 1 icon is outside -2147483648 to 2147483647"
    cut            "cut.json: line "
)
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
    run 1 "$foods" --folder f import --json "${refusals[i]}.json"
    grep -qF -- "${refusals[i + 1]}" err || fail "${refusals[i]}: the import said $(cat err)"
    grep -q "nothing was written" err || fail "${refusals[i]}: the import did not say that nothing was written"
    cmp -s f/Foods.kvk "$data/fridge/three_near_foods.kvk" || fail "${refusals[i]}: the store changed"
    [ "$(ls f)" = Foods.kvk ] || fail "${refusals[i]}: the import left $(ls f) behind"
done
# And the good one replaces the store.
run 0 "$foods" --folder f import --json good.json
cmp -s f/Foods.kvk "$fixtures/foods_and_icons.kvk" || fail "the good export did not give back its store"
echo "PASS: import --json takes an export whole or not at all"
