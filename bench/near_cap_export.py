# An export of N pictures of 256x256 pixels, whose store takes 272 kB each: 950 make a store just under the
# fridge's read cap and an export well over it (noise, which PNG cannot compress). With --tiny, each picture is
# one colour, so that an export of little more than a megabyte asks for a store over the cap.
# Usage: near_cap_export.py N [--tiny] > export.json
import base64, json, os, struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
tiny = "--tiny" in sys.argv
def png(side, seed):
    noise = bytearray(b"\x10\x20\x30\xff" * side * side) if tiny else bytearray(os.urandom(side * side * 4))
    noise[3::4] = b"\xff" * (side * side)  # opaque: an icon list keeps no colour under a transparent pixel
    raw = b"".join(b"\0" + noise[y * side * 4:(y + 1) * side * 4] for y in range(side))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9 if tiny else 0)) + chunk(b"IEND", b"")
count = int(sys.argv[1])
geometry = {"left": 0, "top": 40, "width": 353, "height": 238, "columns": [{"caption": "name", "width": 100}]}
out = sys.stdout
out.write('{"format":"zumelto-foods export","version":1,"foods":[],"palette":[],"icons":{"large":'
          '{"width":256,"height":256,"designLeft":456,"designTop":224,"pictures":[')
picture = None
for i in range(count):
    if picture is None or not tiny:
        picture = '"data:image/png;base64,' + base64.b64encode(png(256, i)).decode() + '"'
    out.write(("," if i else "") + picture)
out.write(']},"small":{"width":16,"height":16,"designLeft":184,"designTop":200,"pictures":[]}},"layout":'
          + json.dumps({"foods": geometry, "palette": geometry}) + '}\n')
