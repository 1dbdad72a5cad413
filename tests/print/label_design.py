"""Adds to the JSON of a design (quillmark --dump) what the label printer tests print:

  label_design.py DESIGN.json square LEFT TOP SIZE        a filled black square, in canvas pixels
  label_design.py DESIGN.json text FROM.json LEFT BASELINE TEXT
                                     a text like the first of another design's dump, its last
                                     line's baseline from LEFT at BASELINE (canvas pixels), its
                                     lines the parts of TEXT between "|"

and writes the design's JSON to standard output."""
import json
import struct
import sys

SIGNATURE = 147483647
RECTANGLE = 1000500
SEPARATOR = '\u07ec'


def square(stack, left, top, size):
    right, bottom = left + size, top + size
    corners = [(left, top), (right, top), (right, bottom), (left, bottom)]
    b = bytearray(448)
    struct.pack_into('<ii', b, 0, 0, RECTANGLE)
    struct.pack_into('<iiii', b, 32, left, right, top, bottom)
    struct.pack_into('<I', b, 60, SIGNATURE)
    struct.pack_into('<i', b, 68, stack)
    struct.pack_into('<ii', b, 120, 0, 0)               # black, no line width
    struct.pack_into('<d', b, 197, 0.0)
    struct.pack_into('<i', b, 217, -2)                  # solid in the line colour
    struct.pack_into('<i', b, 237, stack)               # record id
    struct.pack_into('<i', b, 249, 5)                   # sides
    struct.pack_into('<i', b, 273, 2)                   # shape state
    return {'recordClass': 0, 'kind': RECTANGLE, 'text': None,
            'points': [[x, y] + [0] * 12 for x, y in corners], 'block': b.hex()}


design = json.load(open(sys.argv[1]))
records = design['records']
stack = 1 + sum(1 for r in records if r['recordClass'] == 0 and r['kind'] not in (2000000, 4000000))
if sys.argv[2] == 'square':
    left, top, size = map(int, sys.argv[3:6])
    records.append(square(stack, left, top, size))
elif sys.argv[2] == 'text':
    source = next(r for r in json.load(open(sys.argv[3]))['records'] if r['recordClass'] == 0 and r['kind'] == 1000100)
    left, baseline = map(int, sys.argv[4:6])
    b = bytearray.fromhex(source['block'])
    struct.pack_into('<iiii', b, 16, left, baseline, left + 300, baseline)
    # The same place in the design's page units, which a reader takes it from.
    struct.pack_into('<dddd', b, 72, *(v * 96 / 25.4 for v in (left, baseline, left + 300, baseline)))
    struct.pack_into('<ii', b, 128, 14, 0)               # 14 points, black
    struct.pack_into('<i', b, 68, stack)
    struct.pack_into('<i', b, 237, stack)
    records.append(dict(source, block=b.hex(), text=sys.argv[6].replace('|', SEPARATOR)))
json.dump(design, sys.stdout)
