"""Writes, as an export of the food store (JSON), five foods without best-before dates and a palette of three
one-coloured icons (green, blue, purple); the foods f1 and f4 use green, f2 and f5 purple, f3 none, so blue is free
to delete."""
import base64, json, struct, sys, zlib
def png(size, rgb):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    row = b'\0' + bytes(rgb + (255,)) * size
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(row * size)) + chunk(b'IEND', b''))
def address(size, rgb):
    return 'data:image/png;base64,' + base64.b64encode(png(size, rgb)).decode()
colours = [(0x12, 0xAB, 0x34), (0x34, 0x56, 0xCD), (0xC0, 0x30, 0xA0)]
captions = ['green', 'blue', 'purple']
foods = [('f1', 0), ('f2', 2), ('f3', -1), ('f4', 0), ('f5', 2)]
store = {'format': 'zumelto-foods export', 'version': 1,
         'foods': [{'name': n, 'purchase': '2024-01-0%d' % (i + 1), 'bestBefore': None, 'memo': 'memo ' + n, 'icon': icon}
                   for i, (n, icon) in enumerate(foods)],
         'palette': [{'caption': c, 'icon': i, 'storedState': -1} for i, c in enumerate(captions)],
         'icons': {'large': {'width': 32, 'height': 32, 'designLeft': 456, 'designTop': 224, 'pictures': [address(32, c) for c in colours]},
                   'small': {'width': 16, 'height': 16, 'designLeft': 184, 'designTop': 200, 'pictures': [address(16, c) for c in colours]}}}
store['layout'] = {'foods': {'left': 0, 'top': 40, 'width': 353, 'height': 238, 'columns': [
    {'caption': '食品名', 'width': 100}, {'caption': '購入日', 'width': 75}, {'caption': '賞味期限', 'width': 75},
    {'caption': 'ﾒﾓ', 'width': 100}]}, 'palette': {'left': 356, 'top': 40, 'width': 222, 'height': 238, 'columns': []}}
json.dump(store, sys.stdout, ensure_ascii=False)
