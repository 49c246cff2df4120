#!/usr/bin/env bash
# export --json makes the icons' pictures on a thread of its own; where no thread can be started (a limit on the
# user's processes), it makes them itself, and the export is the same byte for byte.
source "$(dirname "$0")/command_checks.bash"
need_tools setpriv prlimit python3
need_root "running the command as another user under a limit on processes"
nobody=$(id -u nobody 2>/dev/null) || skip "there is no user nobody"

# Foods and pictures of both sizes, each picture its own.
python3 - >pictures.json <<'PY'
import base64, json, struct, zlib
def png(size, seed):
    rows = b"".join(b"\0" + b"".join(bytes([(seed * 7 + x) % 256, (seed + y) % 256, (x * y + seed) % 256, 0xFF])
                                      for x in range(size)) for y in range(size))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    return "data:image/png;base64," + base64.b64encode(data).decode()
icons = 40
columns = [{"caption": c, "width": 90} for c in ("食品名", "購入日", "賞味期限", "ﾒﾓ")]
print(json.dumps({"format": "zumelto-foods export", "version": 1,
                  "foods": [{"name": f"牛乳{i}", "memo": "ﾒﾓ", "purchase": "2026-12-01", "bestBefore": None,
                             "icon": i % icons} for i in range(500)],
                  "palette": [{"caption": f"icon{i}", "icon": i, "storedState": -1} for i in range(icons)],
                  "icons": {"large": {"width": 32, "height": 32, "designLeft": 456, "designTop": 224,
                                      "pictures": [png(32, i) for i in range(icons)]},
                            "small": {"width": 16, "height": 16, "designLeft": 184, "designTop": 200,
                                      "pictures": [png(16, i) for i in range(icons)]}},
                  "layout": {"foods": {"left": 0, "top": 40, "width": 400, "height": 238, "columns": columns},
                             "palette": {"left": 356, "top": 40, "width": 222, "height": 238, "columns": []}}},
                 ensure_ascii=False))
PY
shared=$(mktemp -d)
scratch+=("$shared")
chmod 755 "$shared"
run 0 "$foods" --folder "$shared" import --json pictures.json
chmod 644 "$shared/Foods.kvk"
limited=(setpriv --reuid="$nobody" --regid="$nobody" --clear-groups prlimit --nproc=1 --)
# The limit holds: the user can start nothing more.
if "${limited[@]}" bash -c 'true & wait' 2>/dev/null; then
    skip "a limit of one process does not stop this user from starting more"
fi

run 0 "$foods" --folder "$shared" export --json
mv out threaded.json
run 0 "${limited[@]}" "$foods" --folder "$shared" export --json
[ "$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(len(d["icons"]["large"]["pictures"]) + len(d["icons"]["small"]["pictures"]))' out)" = 80 ] ||
    fail "the export without a thread does not hold the 80 pictures"
cmp -s threaded.json out || fail "the export made without a thread differs from the one made with it"
echo "PASS: an export without a thread of its own is the same, its 80 pictures included"
