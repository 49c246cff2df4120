"""Reads an X window dump (xwd) as the real-window tests take it.

    xwd.py png DUMP FILE.png    the picture as PNG
    xwd.py fridge DUMP          "x y" where the fridge's white body first meets its black top edge
    xwd.py white DUMP           how many pixels are pure white (a list's empty panes are)
    xwd.py pointer DUMP X Y     whether the arrow cursor points at X,Y (fails if not)
    xwd.py editing DUMP Y X0 X1 X2
                                whether a selected row shows its in-place editor (fails if not)
"""
import struct
import sys
import zlib


class Dump:
    def __init__(self, path):
        data = open(path, 'rb').read()
        h = struct.unpack('>25I', data[:100])
        size, self.width, self.height, order, bpp, self.stride, ncolours = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
        self.step = bpp // 8
        assert self.step in (3, 4), bpp
        self.pixels = data[size + 12 * ncolours:]
        # Which byte of a pixel holds red, green and blue: least significant first means blue, green, red.
        self.channels = (2, 1, 0) if order == 0 else (self.step - 3, self.step - 2, self.step - 1)

    def rgb_row(self, y):
        row = self.pixels[y * self.stride:y * self.stride + self.width * self.step]
        rgb = bytearray(self.width * 3)
        for i, channel in enumerate(self.channels):
            rgb[i::3] = row[channel::self.step]
        return bytes(rgb)

    def colour(self, x, y):
        """'#RRGGBB' of one pixel."""
        return '#' + self.rgb_row(y)[3 * x:3 * x + 3].hex().upper()

    def png(self):
        def chunk(kind, body):
            return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
        rows = b''.join(b'\0' + self.rgb_row(y) for y in range(self.height))
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))

    def fridge(self):
        """The first run of ten white pixels right under ten black ones: no desktop picture or panel has that."""
        white, black = b'\xff' * 30, b'\0' * 30
        above = self.rgb_row(0)
        for y in range(1, self.height):
            row = self.rgb_row(y)
            x = row.find(white)
            while x >= 0:
                if x % 3 == 0 and above[x:x + 30] == black:
                    return x // 3, y
                x = row.find(white, x + 1)
            above = row
        return None

    def pointer(self, x, y):
        """The arrow's left edge: a column of six pure white pixels starting at its tip, within a pixel of the
        point it shows (the desktop picture has no such white)."""
        def white(column, row):
            return row >= 0 and self.colour(column, row) == '#FFFFFF'
        for column in range(max(x - 1, 0), min(x + 2, self.width)):
            for top in range(max(y - 1, 0), min(y + 2, self.height - 6)):
                if not white(column, top - 1) and all(white(column, row) for row in range(top, top + 6)):
                    return True
        return False

    def editing(self, y, x0, x1, x2):
        """On the row through Y, the in-place editor's blank end (X0 to X1, right of a short name) is white where
        the row's other cells (at X2) keep the selection colour: a selected row not being edited is the selection
        colour all along, a row not selected is white all along."""
        return (all(self.colour(x, y) == '#FFFFFF' for x in range(x0, x1 + 1))
                and self.colour(x2, y) != '#FFFFFF')


if __name__ == '__main__':
    command, dump = sys.argv[1], Dump(sys.argv[2])
    if command == 'png':
        open(sys.argv[3], 'wb').write(dump.png())
    elif command == 'white':
        print(sum(dump.rgb_row(y).count(b'\xff\xff\xff') for y in range(dump.height)))
    elif command == 'fridge':
        where = dump.fridge()
        sys.exit('no fridge on the screen') if where is None else print(*where)
    elif command == 'pointer':
        x, y = int(sys.argv[3]), int(sys.argv[4])
        dump.pointer(x, y) or sys.exit(f'no cursor at {x},{y}')
    elif command == 'editing':
        y, x0, x1, x2 = map(int, sys.argv[3:7])
        dump.editing(y, x0, x1, x2) or sys.exit(f'no editor open on the selected row at y={y}')
    else:
        sys.exit(__doc__)
