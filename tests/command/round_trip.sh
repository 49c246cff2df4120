#!/usr/bin/env bash
# export --json then import --json gives back the store byte for byte: the store fixtures, and a large store
# of 20,000 foods and 300 icons made from an export written here.
source "$(dirname "$0")/command_checks.bash"

# The fridge itself saves this one (thousands of columns sized one by one) in a form of its own, as its load and
# save would; once in that form, it comes back byte for byte.
rewritten_by_the_fridge=" thousands_of_empty_columns_sized_one_by_one.kvk "
# A design position of 0 is one the store cannot hold (it reads back as the layout's own): its import is refused,
# naming it, rather than changed.
held_only_as_read=" regression_zero_design_left.kvk "

trip() { # from-folder to-folder: export the one, import into the other
    rm -rf "$2" && mkdir "$2"
    run 0 "$foods" --folder "$1" export --json
    mv out trip.json
    run 0 "$foods" --folder "$2" import --json trip.json
}

round_trip() { # store-file
    local name
    name=$(basename "$1")
    rm -rf a && mkdir a && cp "$1" a/Foods.kvk
    if [[ $held_only_as_read == *" $name "* ]]; then
        run 0 "$foods" --folder a export --json
        mv out trip.json
        rm -rf b && mkdir b
        run 1 "$foods" --folder b import --json trip.json
        grep -q "design position of 0, which the store cannot hold" err || fail "$name: the import said $(cat err)"
        [ -z "$(ls b)" ] || fail "$name: a refused import wrote $(ls b)"
    elif [[ $rewritten_by_the_fridge == *" $name "* ]]; then
        trip a b && trip b c && trip c a
        cmp -s a/Foods.kvk c/Foods.kvk || fail "$name: the store keeps changing on its way through export and import"
    else
        trip a b
        cmp -s a/Foods.kvk b/Foods.kvk || fail "$name: the imported store differs from the original"
    fi
}

checked=0
for store in "$data"/fridge/*.kvk "$fixtures"/*.kvk; do
    rm -rf probe && mkdir probe && cp "$store" probe/Foods.kvk
    report=$("$foods" --folder probe check 2>&1 || true)
    if [[ $report == *"Foods.kvk: reads whole"* ]]; then
        round_trip "$store"
        checked=$((checked + 1))
    else
        # A store that does not read: the export says so, writes nothing, and an import leaves it alone.
        run 3 "$foods" --folder probe export --json
        [ ! -s out ] || fail "$(basename "$store"): an unreadable store was exported"
        grep -q "does not read whole" err || fail "$(basename "$store"): the export said $(cat err)"
    fi
done
[ "$checked" -ge 5 ] || fail "only $checked fixtures read"

# The large store: foods with Japanese names, half-width katakana, a text code page 932 holds only as bytes,
# statuses of every kind, icons with soft edges; written by the command from an export made here.
python3 - >large.json <<'PY'
import base64, json, struct, zlib

def png(size, seed):
    rows = b""
    for y in range(size):
        rows += b"\0"
        for x in range(size):
            inside = (x - size // 2) ** 2 + (y - size // 2) ** 2 < size * size // 5
            # Soft edges of alpha 1 and 2; an icon list keeps a pixel under half opacity black, as a shadow's.
            alpha = 0xC0 if inside else (seed * 7 + x) % 3
            colour = [(seed * 3 + x) % 256, (seed + y * 5) % 256, (x * y) % 256] if alpha >= 128 else [0, 0, 0]
            rows += bytes(colour + [alpha])
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    return "data:image/png;base64," + base64.b64encode(data).decode()

stems = ["りんご", "リンゴ", "ﾘﾝｺﾞ", "牛乳", "卵", "Egg", "ハム～チーズ", "ﾁｰｽﾞ"]
icons = 300
foods = []
for i in range(20000):
    food = {"name": f"{stems[i % len(stems)]}{(i * 7919) % 100000}", "memo": "ﾒﾓ" if i % 4 else "",
            "icon": (i % (icons + 1)) - 1, "storedStatus": (i % 4) - 1,
            "storedTexts": {"purchase": f"{1 + i % 12}/{1 + i % 28}/2025",
                            "bestBefore": "-----" if i % 5 == 0 else f"{1 + i % 12}/{1 + (i * 3) % 28}/2026"}}
    if i % 1000 == 1:
        food["name"] = {"cp932": "8140ff" + "41" * (i % 5)}  # a byte code page 932 has no character for
    if i % 1000 == 2:
        food["memo"] = {"cp932": "eeef"}  # small roman one in its second place, which UTF-8 would move to FA40
    if i % 997 == 3:
        food["stored"] = {"textsHeld": 3, "overlay": 2, "data": 7, "moreTexts": ["more", "テキスト"]}
    foods.append(food)
export = {"format": "zumelto-foods export", "version": 1, "foods": foods,
          "palette": [{"caption": f"icon{i}", "icon": i, "storedState": -1} for i in range(icons)],
          "icons": {"large": {"width": 32, "height": 32, "designLeft": 456, "designTop": 224,
                              "pictures": [png(32, i) for i in range(icons)]},
                    "small": {"width": 16, "height": 16, "designLeft": 184, "designTop": 200,
                              "pictures": [png(16, i) for i in range(icons)]}},
          "layout": {"foods": {"left": 0, "top": 40, "width": 400, "height": 238,
                               "columns": [{"caption": "食品名", "width": 120}, {"caption": "購入日", "width": 75},
                                           {"caption": "賞味期限", "width": 75}, {"caption": "ﾒﾓ", "width": 100}]},
                     "palette": {"left": 356, "top": 40, "width": 222, "height": 238, "columns": []}}}
json.dump(export, __import__("sys").stdout, ensure_ascii=False)
PY
rm -rf large && mkdir large
run 0 "$foods" --folder large import --json large.json
[ "$(stat -c %s large/Foods.kvk)" -gt 1000000 ] || fail "the large store is only $(stat -c %s large/Foods.kvk) bytes"
round_trip large/Foods.kvk
# The pictures came through pixel for pixel, the faintest edges included.
run 0 "$foods" --folder large export --json
PYTHONPATH="$(dirname "$0")" python3 - large.json out <<'PY' || fail "the pictures changed on their way through the store"
import json, sys
from png_rows import pixels, unfiltered
given, back = (json.load(open(path)) for path in sys.argv[1:3])
for kind, size in (("large", 32), ("small", 16)):
    for i, (g, b) in enumerate(zip(given["icons"][kind]["pictures"], back["icons"][kind]["pictures"])):
        if unfiltered(pixels(g), size) != unfiltered(pixels(b), size):
            sys.exit(f"{kind} picture {i + 1} differs")
PY
# Each text is shown as UTF-8 where that comes back to its bytes, else as the bytes: whatever characters came before,
# in the same text or in other foods, and wherever in the text the one that does not come back stands.
python3 - >texts.json <<'PY'
import json
names = ["82a0", "82a0eeef", "eeef82a0", "82a0", "41eeef", "82a081", "81", "b1", "8754", "fa4a", "ed40", "fa5c",
         "fa40", "815f", "8140ff41", "ff", "8140"]
print(json.dumps({"format": "zumelto-foods export", "version": 1,
                  "foods": [{"name": {"cp932": n}, "memo": "", "purchase": "2026-12-01", "bestBefore": None}
                            for n in names],
                  "palette": [], "icons": {"large": {"width": 32, "height": 32, "designLeft": 456, "designTop": 224,
                                                     "pictures": []},
                                           "small": {"width": 16, "height": 16, "designLeft": 184, "designTop": 200,
                                                     "pictures": []}},
                  "layout": {"foods": {"left": 0, "top": 40, "width": 400, "height": 238,
                                       "columns": [{"caption": c, "width": 90} for c in ("食品名", "購入日", "賞味期限", "ﾒﾓ")]},
                             "palette": {"left": 356, "top": 40, "width": 222, "height": 238, "columns": []}}}))
PY
rm -rf texts && mkdir texts
run 0 "$foods" --folder texts import --json texts.json
run 0 "$foods" --folder texts export --json
python3 - out <<'PY' || fail "a text was shown in the wrong form"
import json, sys
shown = [food["name"] for food in json.load(open(sys.argv[1]))["foods"]]
expected = ["あ", {"cp932": "82a0eeef"}, {"cp932": "eeef82a0"}, "あ", {"cp932": "41eeef"}, {"cp932": "82a081"},
            {"cp932": "81"}, "ｱ", "Ⅰ", {"cp932": "fa4a"}, {"cp932": "ed40"}, "纊", "ⅰ", "＼", {"cp932": "8140ff41"},
            {"cp932": "ff"}, "\u3000"]
for i, (s, e) in enumerate(zip(shown, expected, strict=True)):
    if s != e:
        sys.exit(f"food {i + 1}: {s!r}, expected {e!r}")
PY
trip texts texts-back
cmp -s texts/Foods.kvk texts-back/Foods.kvk || fail "the texts did not come back byte for byte"
echo "PASS: $checked fixtures and a store of $(stat -c %s large/Foods.kvk) bytes came back byte for byte"
