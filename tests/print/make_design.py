"""Turns the JSON of a new design (quillmark --dump) into a business-card design to print:
Letter paper in inches, cards of 3 1/2 x 2 in 5 rows and 2 columns from a left margin of 3/4 and
a top margin of 1/2, no gaps; on the card a red and a blue box and a green frame.

Usage: make_design.py NEW.json > CARDS.json"""
import json
import struct
import sys

SIGNATURE = 147483647
SEPARATOR = '\u07ec'


def item_block(kind, stack, color, fill, points):
    b = bytearray(448)
    struct.pack_into('<ii', b, 0, 0, kind)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    struct.pack_into('<iiii', b, 32, min(xs), max(xs), min(ys), max(ys))
    struct.pack_into('<I', b, 60, SIGNATURE)
    struct.pack_into('<i', b, 68, stack)
    struct.pack_into('<ii', b, 120, color, 2)           # line colour, line width in pixels
    struct.pack_into('<d', b, 197, 0.5)                 # line weight in mm
    struct.pack_into('<i', b, 217, fill)                # -2 solid in the line colour, -1 clear
    struct.pack_into('<i', b, 237, stack)               # record id
    struct.pack_into('<i', b, 249, 5)                   # sides
    struct.pack_into('<i', b, 273, 2)                   # shape state
    return b.hex()


def rectangle(stack, color, fill, left, top, right, bottom):
    corners = [(left, top), (right, top), (right, bottom), (left, bottom)]
    return {'recordClass': 0, 'kind': 1000500, 'text': None,
            'points': [[x, y] + [0] * 12 for x, y in corners],
            'block': item_block(1000500, stack, color, fill, corners)}


design = json.load(open(sys.argv[1]))
header = design['records'][0]
block = bytearray.fromhex(header['block'])
values = ['8 1/2', '11', '3 1/2', '2', '3/4', '1/2', '3/4', '1/2', '5', '2', '', '', '', '']
numbers = [8.5, 11, 3.5, 2, 0.75, 0.5, 0.75, 0.5, 0, 0, 0, 0]
struct.pack_into('<iii', block, 203, 4, 1, 0)           # business cards, portrait, first preset
struct.pack_into('<12d', block, 215, *numbers)
struct.pack_into('<iiBB', block, 311, 5, 2, 0, 0)       # rows, columns, no folds
struct.pack_into('<dd', block, 164, 3.5, 2)             # the card area in inches
header['block'] = block.hex()
header['text'] = SEPARATOR.join(values)
# Canvas pixels at 96 dpi: the card is 336 x 192.
design['records'] += [
    rectangle(1, 0x0000FF, -2, 12, 12, 150, 80),
    rectangle(2, 0xFF0000, -2, 190, 96, 320, 176),
    rectangle(3, 0x008000, -1, 6, 6, 330, 186),
]
json.dump(design, sys.stdout)
