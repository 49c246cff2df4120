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
def broken_pixels(export):
    import base64, struct, zlib
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", b"not deflate") + chunk(b"IEND", b"")
    export["icons"]["small"]["pictures"][1] = "data:image/png;base64," + base64.b64encode(png).decode()
case("broken_pixels", broken_pixels)  # a sound header: found once the pixels are decoded
case("picture_size", lambda e: e["icons"]["small"]["pictures"].__setitem__(0, e["icons"]["large"]["pictures"][0]))
case("negative_width", lambda e: e["icons"]["large"].update(width=-5, pictures=[]))
case("not_an_export", set_(["format"], "something else"))
case("out_of_range", set_(["foods", 0, "icon"], 2 ** 31))
# What the store cannot hold as given is refused, never cut or dropped.
case("long_caption", set_(["palette", 0, "caption"], "x" * 256))
case("many_columns", lambda e: e["layout"]["foods"].update(columns=[{"caption": "c", "width": 9}] * 257))
case("negative_count", set_(["foods", 0, "stored"], {"textsHeld": -1, "overlay": -1, "data": 0, "moreTexts": ["a"]}))
# A food that holds fewer texts than it has, which the fridge would read back without them: found only once the
# store is written and read back.
case("fewer_held", set_(["foods", 1, "stored"], {"textsHeld": 1, "overlay": 0, "data": 0, "moreTexts": []}))
case("zero_design", set_(["icons", "small", "designLeft"], 0))
case("ignored_member", set_(["foods", 0, "bestbefore"], "2026-12-01"))
case("early_date", lambda e: e["foods"][0].update(bestBefore="0226-12-01"))
# Invisible characters are characters: code page 932 holds none of them, and none vanishes.
case("joiner_name", set_(["foods", 0, "name"], "a\u200d"))
case("only_invisible", set_(["foods", 0, "name"], "\ufeff\u2060"))
case("tag_memo", set_(["foods", 1, "memo"], "\U000e0041"))
case("selector_caption", set_(["palette", 0, "caption"], "\u725b\U000e0100"))
case("hyphen_column", lambda e: e["layout"]["foods"]["columns"][0].update(caption="a\u00adb"))
# Layouts and statuses the fridge would change once it shows them.
case("narrow_column", lambda e: e["layout"]["foods"]["columns"][1].update(width=-1))
case("narrow_list", lambda e: e["layout"]["foods"].update(width=-40))
case("flat_palette", lambda e: e["layout"]["palette"].update(height=-1))
case("status_nine", set_(["foods", 0, "storedStatus"], 9))
case("status_below", set_(["foods", 1, "storedStatus"], -2))
PY
# Faults only the text shows: a member twice, a number JSON does not have, base64 with more after its padding.
sed 's/"version":1,/"version":1,"version":1,/' good.json >twice.json
sed 's/"version":1,/"version":01,/' good.json >leading_zero.json
sed '0,/base64,\([A-Za-z0-9+\/]*\)=*"/s//base64,\1==AAAA"/' good.json >after_padding.json
head -c 400 good.json >cut.json # cut short
refusals=(
    long_name      "food 1 name is too long: 256 bytes of code page 932, at most 255"
    not_held       'food 2 memo "café" holds a character that code page 932 cannot hold'
    bad_date       'food 1 purchase "2026-13-01" is not a date'
    broken_picture "small icon list picture 1: the picture is not a readable PNG"
    broken_pixels  "small icon list picture 2: the picture is not a readable PNG"
    picture_size   "small icon list picture 1: the picture is 32x32, not 16x16"
    negative_width "large icon list width is outside 1 to 256"
    not_an_export  "this is not an export of zumelto-foods"
    out_of_range   "food 1 icon is outside -2147483648 to 2147483647"
    cut            "cut.json: line "
    long_caption   "palette icon 1 caption is too long: 256 bytes"
    many_columns   "food list has more than 256 columns"
    negative_count "food 1 stored textsHeld is outside 0 to 3"
    fewer_held     "the store cannot hold food 2 as given: the fridge would read it back otherwise"
    zero_design    "small icon list has a design position of 0, which the store cannot hold"
    ignored_member 'food 1 has a member "bestbefore" that an export does not have'
    early_date     'food 1 bestBefore "0226-12-01" is before 1899-12-30'
    twice          'line 1, column 55: the member "version" is there twice'
    leading_zero   "line 1, column 45: a number with a leading zero"
    after_padding  "icon list picture 1 is not base64"
    joiner_name      'food 1 name "a\u200d" holds a character that code page 932 cannot hold'
    only_invisible   'food 1 name "\ufeff\u2060" holds a character that code page 932 cannot hold'
    tag_memo         'food 2 memo "\U000e0041" holds a character that code page 932 cannot hold'
    selector_caption 'palette icon 1 caption "牛\U000e0100" holds a character that code page 932 cannot hold'
    hyphen_column    'food list column 1 caption "a\u00adb" holds a character'
    narrow_column    "food list column 2 width -1 is outside 0 to 2147483647, and the fridge would show it 0 wide"
    narrow_list      "food list width -40 is outside 0 to 2147483647, and the fridge would lay the lists out anew"
    flat_palette     "palette list height -1 is outside 0 to 2147483647"
    status_nine      "food 1 storedStatus 9 is outside -1 to 2, and the fridge would put a status of its own"
    status_below     "food 2 storedStatus -2 is outside -1 to 2"
)
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
    run 1 "$foods" --folder f import --json "${refusals[i]}.json"
    grep -qF -- "${refusals[i + 1]}" err || fail "${refusals[i]}: the import said $(cat err)"
    grep -q "nothing was written" err || fail "${refusals[i]}: the import did not say that nothing was written"
    cmp -s f/Foods.kvk "$data/fridge/three_near_foods.kvk" || fail "${refusals[i]}: the store changed"
    [ "$(ls f)" = Foods.kvk ] || fail "${refusals[i]}: the import left $(ls f) behind"
done
# And the good one replaces the store, with a byte-order mark as Windows' editors save it; the store it replaced
# is kept in backups/ beside it.
printf '\xef\xbb\xbf' | cat - good.json >bom.json
run 0 "$foods" --folder f import --json bom.json
cmp -s f/Foods.kvk "$fixtures/foods_and_icons.kvk" || fail "the good export did not give back its store"
kept=$(ls f/backups | grep '^Foods-replaced-[0-9]\{8\}-[0-9]\{6\}\.kvk$') || fail "the replaced store was not kept: $(ls -R f)"
cmp -s "f/backups/$kept" "$data/fridge/three_near_foods.kvk" || fail "the kept store is not the one replaced"
grep -qF "the store it replaced is kept as f/backups/$kept" err ||
    fail "the import did not say where it kept the store: $(cat err)"

# An edited best-before date counts, though the stored texts stand beside it; it is written as the store's
# other dates are.
python3 - good.json <<'PY'
import json, sys
export = json.load(open(sys.argv[1]))
export["foods"][0]["bestBefore"] = "2030-01-31"
json.dump(export, open("edited.json", "w"), ensure_ascii=False)
PY
rm -rf g && mkdir g
run 0 "$foods" --folder g import --json edited.json
run 0 "$foods" --folder g export --json
grep -qF '"bestBefore":"2030-01-31"' out || fail "the edited date was lost: $(head -c 600 out)"
grep -qF '"bestBefore":"2030/01/31"' out || fail "the edited date is not written as the store's own: $(head -c 600 out)"

# A picture with a coloured pixel under half opacity goes in as the store keeps it, black of its own alpha (as
# Windows draws the list by its mask), and comes out so; a half opaque one keeps its colour.
python3 - good.json >soft.json <<'PY'
import base64, json, struct, sys, zlib
def png(pixels, size):
    rows = b"".join(b"\0" + b"".join(bytes(pixels(x, y)) for x in range(size)) for y in range(size))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return "data:image/png;base64," + base64.b64encode(b"\x89PNG\r\n\x1a\n" + chunk(
        b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(
        b"IEND", b"")).decode()
export = json.load(open(sys.argv[1]))
size = export["icons"]["large"]["width"]
export["icons"]["large"]["pictures"][0] = png(lambda x, y: (255, 0, 0, 100) if x < 2 else (0, 0, 255, 128), size)
json.dump(export, sys.stdout, ensure_ascii=False)
PY
mkdir soft
run 0 "$foods" --folder soft import --json soft.json
run 0 "$foods" --folder soft export --json
PYTHONPATH="$(dirname "$0")" python3 - out <<'PY' || fail "a pixel under half opacity did not come out black of its alpha"
import json, sys
from png_rows import pixels, unfiltered
uri = json.load(open(sys.argv[1]))["icons"]["large"]["pictures"][0]
size = json.load(open(sys.argv[1]))["icons"]["large"]["width"]
row = unfiltered(pixels(uri), size)
assert row[0:4] == bytes([0, 0, 0, 100]), row[0:8]
assert row[8:12] == bytes([0, 0, 255, 128]), row[8:12]
PY
echo "PASS: import --json takes an export whole or not at all"
