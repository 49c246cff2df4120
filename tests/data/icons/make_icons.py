#!/usr/bin/env python3
"""Writes the .ico fixtures of the icon loader tests and the icon fuzz target's regression inputs (standard
library only).

Every picture is a solid colour whose top-left corner (an eighth of its width and height, 4x4 at 32x32) is
transparent, so a test can tell which image of a file was taken (by the colour) and whether transparency
survived, also through scaling (by the corner). Run from any directory;
the fixtures land beside this script, the regression inputs in ../fuzz/icon_file.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ_CORPUS = os.path.join(HERE, "..", "fuzz", "icon_file")

# Colours (R, G, B) that tell the images of one file apart.
RED = (200, 30, 30)
GREEN = (30, 160, 60)
BLUE = (40, 60, 210)
ORANGE = (240, 140, 20)
PURPLE = (120, 40, 160)


def transparent(x, y, width, height):
    return x < width // 8 and y < height // 8


def row_bytes(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def pack_bits(values, bpp, width):
    """Packs palette indexes or mask bits of one row, most significant bits first, padded to 4 bytes."""
    out = bytearray(row_bytes(width, bpp))
    for x, v in enumerate(values):
        bit = x * bpp
        out[bit // 8] |= v << (8 - bpp - bit % 8)
    return bytes(out)


def and_mask(width, height):
    rows = []
    for y in reversed(range(height)):  # bottom-up
        rows.append(pack_bits([1 if transparent(x, y, width, height) else 0 for x in range(width)], 1, width))
    return b"".join(rows)


def bmp_entry(width, height, bpp, colour, alpha=None, zero_alpha=False):
    """A BMP icon image: BITMAPINFOHEADER, palette, colour rows and AND mask, all bottom-up."""
    palette = b""
    rows = []
    if bpp <= 8:
        # Index 0 black (under the mask), index 1 the colour, the rest grey filler.
        entries = [(0, 0, 0), colour] + [(128, 128, 128)] * ((1 << bpp) - 2)
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in entries)
        for y in reversed(range(height)):
            rows.append(pack_bits([0 if transparent(x, y, width, height) else 1 for x in range(width)], bpp, width))
    else:
        for y in reversed(range(height)):
            row = bytearray()
            for x in range(width):
                r, g, b = (0, 0, 0) if transparent(x, y, width, height) else colour
                if bpp == 16:
                    row += struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                elif bpp == 24:
                    row += bytes((b, g, r))
                else:
                    a = 0 if transparent(x, y, width, height) else 255
                    if alpha is not None:
                        a = alpha(x, y)
                    if zero_alpha:
                        a = 0
                    row += bytes((b, g, r, a))
            row += b"\0" * (row_bytes(width, bpp) - len(row))
            rows.append(bytes(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0, 0, 0, 0, 0, 0)
    return header + palette + b"".join(rows) + and_mask(width, height), bpp


def png_entry(width, height, colour):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw += bytes((0, 0, 0, 0)) if transparent(x, y, width, height) else bytes(colour + (255,))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    return data + chunk(b"IEND", b""), 32


def icon_file(*images):
    """images: (width, height, (bytes, bpp)); directory first, then the images in order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for width, height, (data, bpp) in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bpp, len(data), offset + len(body))
        body += data
    return out + body


def shared_picture_icon(entries, image):
    """A directory of `entries` entries that all point at the one image (bytes, bpp) stored after it."""
    data, bpp = image
    offset = 6 + 16 * entries
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, bpp, len(data), offset)
    return struct.pack("<HHH", 0, 1, entries) + entry * entries + data


def write(name, data, directory=HERE):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def write_fuzz_regressions():
    """Files that once cost far more than their size, kept small: the full-size ones are in the benchmark."""
    # Every entry was read in full and its 32-bit picture scanned for alpha, which all of it lacks: seconds.
    write("many-entries-one-picture.ico",
          shared_picture_icon(8192, bmp_entry(128, 128, 32, PURPLE, zero_alpha=True)), FUZZ_CORPUS)
    # Every entry's colour table was held at once: about a hundred times the file in memory.
    write("many-8bit-entries-colour-tables.ico", shared_picture_icon(8192, bmp_entry(32, 32, 8, GREEN)), FUZZ_CORPUS)


def main():
    write("bmp1.ico", icon_file((32, 32, bmp_entry(32, 32, 1, PURPLE))))
    write("bmp4.ico", icon_file((32, 32, bmp_entry(32, 32, 4, RED))))
    write("bmp8.ico", icon_file((32, 32, bmp_entry(32, 32, 8, GREEN))))
    write("bmp24.ico", icon_file((32, 32, bmp_entry(32, 32, 24, BLUE))))
    # Soft edge: the bottom-right pixel is half transparent.
    write("bmp32.ico", icon_file((32, 32, bmp_entry(32, 32, 32, ORANGE,
                                                    alpha=lambda x, y: 0 if transparent(x, y, 32, 32) else
                                                    (128 if (x, y) == (31, 31) else 255)))))
    # Old-style 32-bit image whose alpha bytes are all zero: the mask alone says what is transparent.
    write("bmp32_no_alpha.ico", icon_file((32, 32, bmp_entry(32, 32, 32, PURPLE, zero_alpha=True))))
    write("bmp16.ico", icon_file((32, 32, bmp_entry(32, 32, 16, GREEN))))
    write("png.ico", icon_file((32, 32, png_entry(32, 32, ORANGE))))
    # 16 and 32 at several depths and a 48: the deepest 32 (green) and the 16 (red) must be taken.
    write("multi.ico", icon_file((48, 48, bmp_entry(48, 48, 24, PURPLE)),
                                 (32, 32, bmp_entry(32, 32, 4, BLUE)),
                                 (16, 16, bmp_entry(16, 16, 8, RED)),
                                 (32, 32, bmp_entry(32, 32, 32, GREEN))))
    # Neither 32 nor 16: both sizes come from the 48, the nearest larger image.
    write("only48.ico", icon_file((24, 24, bmp_entry(24, 24, 8, RED)), (48, 48, bmp_entry(48, 48, 24, BLUE))))
    # A 256x256 PNG image (size 0 in the directory) next to a 16.
    write("png256.ico", icon_file((16, 16, bmp_entry(16, 16, 24, RED)), (256, 256, png_entry(256, 256, GREEN))))

    good = icon_file((16, 16, bmp_entry(16, 16, 8, RED)), (32, 32, bmp_entry(32, 32, 32, GREEN)))
    write("truncated.ico", good[: len(good) // 2])
    write("not_an_icon.ico", b"This is a text file, not an icon.\n")
    write("empty.ico", b"")
    write("no_images.ico", struct.pack("<HHH", 0, 1, 0))
    cursor = bytearray(good)
    cursor[2] = 2  # a cursor file is not an icon
    write("cursor.ico", bytes(cursor))
    # A directory entry whose image claims to be 60000 pixels wide.
    huge = bytearray(icon_file((32, 32, bmp_entry(32, 32, 24, BLUE))))
    huge[6] = 0
    huge[6 + 16 + 4:6 + 16 + 8] = struct.pack("<i", 60000)
    write("huge_width.ico", bytes(huge))

    write_fuzz_regressions()


if __name__ == "__main__":
    main()
