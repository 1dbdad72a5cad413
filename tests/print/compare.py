"""Compares a page rasterised by pdftoppm (PPM) with an exported 24-bit BMP of the same size.

Usage: compare.py PAGE.ppm SHEET.bmp [x,y,w,h ...]
Each rectangle is blanked (made white) in the exported picture first: a card left out of the
print. A page pixel matches when each channel lies within 24 of the range its 3 x 3 neighbourhood
spans in the sheet: rasterisers blend the edges of pictures, by up to a pixel. Fails when the
sizes differ or more than 0.1 % of the pixels do not match; prints the figures either way."""
import struct
import sys


def read_ppm(path):
    data = open(path, 'rb').read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b'P6', fields[0]
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


def read_bmp(path):
    data = open(path, 'rb').read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height, _, bits = struct.unpack_from('<iiHH', data, 18)
    assert bits == 24, bits
    stride = (3 * width + 3) & ~3
    rgb = bytearray(3 * width * height)
    for y in range(height):
        row = data[offset + (height - 1 - y) * stride:][:3 * width]
        out = slice(3 * width * y, 3 * width * (y + 1))
        line = bytearray(3 * width)
        line[0::3], line[1::3], line[2::3] = row[2::3], row[1::3], row[0::3]
        rgb[out] = line
    return width, height, rgb


pw, ph, page = read_ppm(sys.argv[1])
sw, sh, sheet = read_bmp(sys.argv[2])
if (pw, ph) != (sw, sh):
    sys.exit(f'FAIL: the page is {pw} x {ph} pixels, the exported sheet {sw} x {sh}')
for spec in sys.argv[3:]:
    x, y, w, h = map(int, spec.split(','))
    for row in range(max(y, 0), min(y + h, sh)):
        start = 3 * (row * sw + max(x, 0))
        end = 3 * (row * sw + min(x + w, sw))
        sheet[start:end] = b'\xff' * (end - start)


def matches(i):
    if max(abs(page[i] - sheet[i]), abs(page[i + 1] - sheet[i + 1]), abs(page[i + 2] - sheet[i + 2])) <= 24:
        return True
    x, y = (i // 3) % sw, (i // 3) // sw
    around = [3 * (yy * sw + xx) for yy in range(max(y - 1, 0), min(y + 2, sh))
              for xx in range(max(x - 1, 0), min(x + 2, sw))]
    for c in range(3):
        values = [sheet[j + c] for j in around]
        if not min(values) - 24 <= page[i + c] <= max(values) + 24:
            return False
    return True


differing = sum(1 for i in range(0, len(page), 3) if not matches(i))
share = differing / (pw * ph)
print(f'{pw} x {ph} pixels, {differing} do not match ({share:.4%})')
if share > 0.001:
    sys.exit('FAIL: the printed page does not match the exported sheet')
