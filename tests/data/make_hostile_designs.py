"""Writes design files that claim much more than a card needs: what the reader and the drawing
must stay bounded on, whatever the coordinates or the counts. Each is quick to make and is made
when a test needs it; none is kept in the tree at full size.

Usage: make_hostile_designs.py OUTDIR [--small] [--vertices N]

--small writes the same files with small counts, for the fuzz corpus, together with designs that
take the reader's other paths: history kept in the file, a picture and its clip, a group.
--vertices sets the number of vertices of the point-defined shapes (6000 unless given).
Prints the names written, one a line."""
import random
from array import array
import struct
import sys

SIGNATURE = 147483647
SEPARATOR = '\u07ec'
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def block(kind, record_class=0, fields=()):
    b = bytearray(448)
    struct.pack_into('<iiii', b, 0, record_class, kind, 0, -1)
    struct.pack_into('<I', b, 60, SIGNATURE)
    for offset, fmt, value in fields:
        struct.pack_into('<' + fmt, b, offset, *(value if isinstance(value, tuple) else (value,)))
    return b


def with_payload(b, payload, second=b''):
    struct.pack_into('<i', b, 112, len(payload))
    if second:
        struct.pack_into('<i', b, 56, len(second))
    return bytes(b) + payload + second


def header(keep_history=0):
    """A greeting card, 2 x 2 on Letter, in inches at 96 dpi, as a new design has it."""
    values = ['8 1/2', '11', '4 1/4', '5 1/2', '', '', '', '', '2', '2', '', '', '', '']
    b = block(2000000, 2000000, [
        (116, 'd', 1.0), (124, 'i', 3), (128, 'dd', (96.0, 96.0)), (144, 'i', 1),
        (148, 'dddd', (0.2, 0.2, 8.5, 5.5)), (181, 'dd', (0.25, 0.25)), (197, '6B', (0, 1, 0, 0, 1, 0)),
        (203, 'iii', (3, 1, 0)), (215, '4d', (8.5, 11.0, 4.25, 5.5)), (311, 'ii', (2, 2)),
        (321, 'B', keep_history), (323, 'i', 164)])
    return with_payload(b, SEPARATOR.join(values).encode('utf-16le'))


def item(kind, stack, extra=()):
    """An item with a line colour, a pen of 0.5 mm, a fill and its numbering."""
    return block(kind, 0, [(68, 'i', stack), (120, 'ii', (0x0000FF, 1)), (197, 'd', 0.5),
                           (217, 'i', 0x00FF00), (237, 'i', stack), (273, 'i', 2)] + list(extra))


def points(coordinates):
    """Point nodes: anchor, reference, the two control points; the rest 0."""
    out = bytearray()
    for x, y, ix, iy, ox, oy in coordinates:
        out += struct.pack('<12i2B6x', x, y, x, y, ix, iy, ox, oy, 0, 0, 0, 0, 0, 0)
    return bytes(out)


def extreme(rng):
    return rng.choice((INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, rng.randint(INT_MIN, INT_MAX)))


def grid(entries):
    """A grid record claiming `entries` vertical gridlines, then two horizontal ones at the ends."""
    payload = array('i', [1, 0]) * entries
    payload[1::2] = array('i', range(-entries, 23 * entries, 24))
    payload += array('i', [2, INT_MIN, 2, INT_MAX])
    if sys.byteorder != 'little':
        payload.byteswap()
    return with_payload(block(4000000), payload.tobytes())


def designs(small, count):
    rng = random.Random(12)
    wild = [(extreme(rng), extreme(rng), extreme(rng), extreme(rng), extreme(rng), extreme(rng)) for _ in range(count)]
    # Every segment crosses the card: the vertices take turns at opposite corners of int32.
    across = [(INT_MIN if i % 2 else INT_MAX, INT_MIN + i if i % 2 else INT_MAX - i, 0, 0, 400, 300)
              for i in range(count)]
    # Past the bound of 10,001 gridlines per axis: by one in the small file, by far otherwise.
    yield 'gridlines', header() + grid(10_002 if small else 10_000_000)
    # Curves closed and filled (shape state 2), open, and crossing the card.
    yield 'curve-filled', header() + with_payload(item(1001400, 1), points(wild))
    yield 'curve-open', header() + with_payload(item(1001400, 1, [(273, 'i', 0)]), points(wild))
    yield 'curve-across', header() + with_payload(item(1001400, 1), points(across))
    # Outlines of straight segments: a filled polygon path, a closed spline with a wide pen.
    yield 'path-filled', header() + with_payload(item(1000300, 1), points(wild))
    yield 'spline-wide', header() + with_payload(
        item(1001200, 1, [(197, 'd', 40.0), (273, 'i', 1)]), points(across))
    # A circle centred at one end of int32 and an ellipse reaching across it, and a line with a
    # dash pattern.
    corners = points([(0, 0, 0, 0, 0, 0), (INT_MAX, INT_MAX, 0, 0, 0, 0), (INT_MIN, 5, 0, 0, 0, 0)])
    edge = points([(INT_MAX - 5, INT_MIN + 5, 0, 0, 0, 0), (INT_MIN, INT_MAX, 0, 0, 0, 0)])
    yield 'round-shapes', (header() + with_payload(item(1000600, 1), edge)
                           + with_payload(item(1000700, 2), corners)
                           + bytes(item(1000200, 3, [(72, 'dddd', (-1e15, 2.0, 1e15, 3.0)), (213, 'i', 3)])))
    # Shadows and the 3-D surface on a filled curve.
    yield 'curve-effects', header() + with_payload(
        item(1001400, 1, [(414, 'BBB', (200, 50, 50)), (417, 'B', 80)]), points(wild))
    for name, picture in svg_pictures(small):
        yield name, svg_design(picture)


SVG_NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
MM = 96 / 25.4   # page units per canvas pixel at 96 dpi


def svg(attributes, body=''):
    return f'<svg {SVG_NS} {attributes}>{body}</svg>'.encode()


def svg_design(picture, size=(100, 100)):
    """A line, and a clip of an SVG picture (type 7) over 400 x 400 pixels of the card: whatever
    the picture holds, the line is drawn and the clip costs what the limits allow."""
    key = 4712
    data = with_payload(block(5000000, 6, [(285, 'ii', (7, key))]), picture, 'hostile.svg'.encode('utf-16le'))
    clip = item(1004000, 2, [(72, 'dddd', (20 * MM, 20 * MM, 420 * MM, 420 * MM)), (285, 'ii', (1, key)),
                             (293, 'iiii', (0, 0) + size), (309, 'dd', (1.0, 1.0)), (365, 'iii', (1, 1, 0))])
    line = item(1000200, 1, [(72, 'dddd', (5 * MM, 5 * MM, 300 * MM, 300 * MM))])
    return header() + bytes(line) + data + bytes(clip)


def svg_pictures(small):
    """SVG pictures that claim much: what unpacking, parsing and drawing them must stay bounded on."""
    import gzip
    sized = 'width="100" height="100"'
    # Unpacks to far more than an SVG may hold.
    yield 'svg-packed', gzip.compress(svg(sized, '<desc>' + ' ' * ((17 if small else 64) << 20) + '</desc>'), 6)
    # Elements, nesting, chains and fans of references past every limit.
    yield 'svg-elements', svg(sized, '<a/>' * (50_001 if small else 2_000_000))
    depth = 210 if small else 100_000
    yield 'svg-nesting', svg(sized, '<g opacity="0.9">' * depth + '<rect width="9" height="9"/>' + '</g>' * depth)
    chain = ''.join(f'<g id="u{i}"><use href="#u{i - 1}"/></g>' for i in range(1, 250 if small else 20_000))
    yield 'svg-use-chain', svg(sized, f'<defs><rect id="u0" width="9" height="9"/>{chain}</defs><use href="#u{chain.count("<g") }"/>')
    fan = ''.join(f'<g id="f{i}">' + f'<use href="#f{i - 1}"/>' * 10 + '</g>' for i in range(1, 9))
    yield 'svg-use-fan', svg(sized, f'<defs><rect id="f0" width="1" height="1"/>{fan}</defs><use href="#f8"/>')
    # Allowed, and costly: groups drawn apart within groups (a bitmap each, held at once), and
    # filters over regions far larger than the picture.
    yield 'svg-groups', svg(sized, '<g opacity="0.99">' * 190 + '<rect width="100" height="100" fill="red"/>' + '</g>' * 190)
    blur = ''.join(f'<feGaussianBlur stdDeviation="{n}"/>' for n in (1, 20, 300, 5000, 2))
    shapes = ''.join(f'<rect x="{i}" width="50" height="50" filter="url(#f)"/>' for i in range(40))
    yield 'svg-filters', svg(sized, f'<filter id="f" filterUnits="userSpaceOnUse" x="-1e6" y="-1e6" width="2e6" height="2e6">{blur}'
                                    f'<feMorphology radius="40"/><feTurbulence numOctaves="10"/></filter>{shapes}')
    # A size, an entity expansion and an embedded picture that claim too much; references outside.
    yield 'svg-declared', svg('width="1e9" height="1e9"', '<rect width="9" height="9"/>')
    laughs = '<!ENTITY l0 "lollollollollollollollollollol">' + ''.join(
        f'<!ENTITY l{i} "{f"&l{i - 1};" * 10}">' for i in range(1, 10))
    yield 'svg-laughs', f'<?xml version="1.0"?><!DOCTYPE svg [{laughs}]>'.encode() + svg(sized, '<text>&l9;</text>')
    png = bytes.fromhex('89504e470d0a1a0a0000000d494844520000753000007530080200000000000000')
    import base64
    yield 'svg-embedded', svg(sized, f'<image width="9" height="9" href="data:image/png;base64,{base64.b64encode(png).decode()}"/>')
    yield 'svg-outside', svg(sized, '<image width="9" height="9" href="file:///etc/hostname"/>'
                                    '<use href="http://127.0.0.1:9/a.svg#a"/><style>@import url(http://127.0.0.1:9/a.css);</style>')


# A picture of one pixel.
GIF = bytes.fromhex('47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b')


def reader_paths():
    """Small designs that reach the reader's paths beyond the hostile ones."""
    # Saved with its history: old versions hidden, a dead copy, numbering as stored; a text with
    # the two payloads of older versions after it.
    text = 'Old\u07ecversion'.encode('utf-16le')
    yield 'history', (header(keep_history=1)
                      + bytes(item(1000200, 1, [(66, 'B', 255), (229, 'iiiii', (2, 0, 7, 1, 0))]))
                      + bytes(item(1000200, 1, [(229, 'iiiii', (1, 0, 8, 2, 7))]))
                      + bytes(block(3000000, 0, [(237, 'i', 9)]))
                      + with_payload(item(1000100, 2, [(405, 'ii', (4, 3))]), text) + b'AAAABBB')
    # A picture with the name it came from, and the clip cut from it.
    name = '/home/me/dot.gif'.encode('utf-16le')
    yield 'picture', (header()
                      + with_payload(block(5000000, 6, [(285, 'ii', (1, 4711))]), GIF, name)
                      + bytes(item(1004000, 1, [(88, 'dd', (80.0, 60.0)), (285, 'ii', (0, 4711)),
                                                (293, 'iiii', (0, 0, 1, 1)), (385, 'ii', (1, 1))])))
    # A group record and its two members.
    members = [item(1000200, i, [(72, 'dddd', (i * 5.0, 5.0, i * 5.0 + 20, 25.0)), (393, 'i', 1)]) for i in (1, 2)]
    yield 'group', header() + bytes(block(1005000, 0, [(393, 'i', 1)])) + b''.join(bytes(m) for m in members)


def main():
    out, options = sys.argv[1], sys.argv[2:]
    small = '--small' in options
    count = int(options[options.index('--vertices') + 1]) if '--vertices' in options else 40 if small else 6000
    for name, data in list(designs(small, count)) + (list(reader_paths()) if small else []):
        path = f'{out}/{name}.qlmk'
        with open(path, 'wb') as f:
            f.write(data)
        print(path)


if __name__ == '__main__':
    main()
