"""A design holding an SVG picture on which the SVG library aborts the process that draws it,
opened in the real program and driven from outside its process.

usage: hostile_svg_test.py QUILLMARK E2E_DESIGN

The design has a rectangle and a clip whose picture is the 42 bytes
<svg><text font-size="2e6">A</text></svg>. The program opens it and keeps running; the canvas
shows the rectangle and, where the picture would be, a crossed box. The rectangle is dragged and
the design saved: the file holds the moved rectangle and the picture byte for
byte. Exits 77 (skipped) when a tool is missing.
"""

import base64
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 120
HOSTILE = b'<svg><text font-size="2e6">A</text></svg>'
RECT = (40, 40, 160, 120)
CLIP = (220, 40, 380, 160)
GREY = (128, 128, 128)          # the crossed box
MOVE = 30                       # how far the rectangle is dragged
PICTURE_DATA = 5000000
PICTURE_TYPE_AT = 285           # pictureType in the picture data record's block
SVG = 7


class Test(EditingTest):
    def run(self):
        self.make_picture_hostile()
        self.start_program()
        self.check('the design opens, its picture a crossed box beside the rectangle', self.crossed_box)
        self.check('the design is edited and saved with the picture kept byte for byte', self.saved)
        self.still_running()

    def run_program(self, *argv, stdin=None):
        return subprocess.run([self.program_path, *argv], input=stdin, capture_output=True, check=True, timeout=60,
                              env=dict(os.environ, QT_QPA_PLATFORM='offscreen')).stdout

    def make_picture_hostile(self):
        design = json.loads(self.run_program('--dump', self.design))
        for record in design['records']:
            if record['kind'] == PICTURE_DATA:
                block = bytearray.fromhex(record['block'])
                block[PICTURE_TYPE_AT:PICTURE_TYPE_AT + 4] = SVG.to_bytes(4, 'little')
                record['block'] = block.hex()
                record['pictureBase64'] = base64.b64encode(HOSTILE).decode()
                record.pop('picture', None)
        self.run_program('--build', '-', '-o', self.design, '--force', stdin=json.dumps(design).encode())

    def crossed_box(self):
        x1, y1, x2, y2 = CLIP

        def want(screen, to_screen):
            corners = [(x1, y1), (x2 - 1, y1), (x2 - 1, y2 - 1), (x1, y2 - 1)]
            diagonal = [(x1 + (x2 - x1) * k // 16, y1 + (y2 - y1) * k // 16) for k in (1, 15)]
            grey = all(any(screen.pixel(sx + dx, sy + dy) == GREY for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                       for sx, sy in (to_screen(p) for p in corners + diagonal))
            return grey and self.dark(screen, *to_screen((RECT[0] + 30, RECT[1])))
        self.look(want, 'a crossed box where the picture is, and the rectangle')
        assert self.app.running(), 'the program ended'

    def saved(self):
        centre = ((RECT[0] + RECT[2]) // 2, (RECT[1] + RECT[3]) // 2)
        self.app.click(*self.on_screen((RECT[0] + 30, RECT[1])))
        self.look(lambda screen, at: self.handle_at(screen, *at(centre)), 'the rectangle selected')
        self.app.drag(self.on_screen(centre), self.on_screen((centre[0] + MOVE, centre[1])))
        self.expect_history(True, False)
        records = self.save_and_read()
        pictures = [r for r in records if r['kind'] == PICTURE_DATA]
        assert len(pictures) == 1 and base64.b64decode(pictures[0]['pictureBase64']) == HOSTILE, \
            'the picture did not survive the save'
        boxes = [r for r in records if r['kind'] == 1000500 and r['recordClass'] == 0]
        assert len(boxes) == 1, f'{len(boxes)} rectangles in the file'
        left = struct.unpack_from('<i', bytes.fromhex(boxes[0]['block']), 32)[0]     # minX
        assert left == RECT[0] + MOVE, f'the rectangle starts at {left}, not {MOVE} pixels right of {RECT[0]}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, ['rect:%d,%d,%d,%d' % RECT, 'clip:%d,%d,%d,%d' % CLIP], 'quillmark-hostile-svg-',
                    TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
