"""Arranging in the real program, driven from outside its process.

usage: arrange_test.py QUILLMARK E2E_DESIGN

A text is typed, selected and centred with Arrange > Centre on Card: the saved text's box is
centred on the card to within a unit. Then a rectangle is dragged by its centre until its left
edge comes 3 pixels right of another's right edge: while the button is held a magenta guide runs
down the canvas there, it is gone after the release, and the saved rectangle's left edge lies on
the other's right edge. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_test import Test as EditingTest, run_test  # noqa: E402
from tools_test import fields  # noqa: E402

TIME_LIMIT_S = 200
TEXT_KIND = 1000100
RECT_KIND = 1000500
HEADER_KIND = 2000000
TEXT_AT = (80, 420)
A = (60, 60, 200, 160)
B = (260, 220, 360, 300)
# B's left comes to 203, 3 right of A's right edge; its top to 250, out of reach of every line.
MOVE = (203 - B[0], 30)
MAGENTA = (255, 0, 255)


class Test(EditingTest):
    holding = False      # the mouse button is down: the pointer must stay where it is

    def run(self):
        self.start_program({'tfont': 'DejaVu Sans', 'tsize': 14})
        self.check('Arrange > Centre on Card centres the saved text on the card', self.centred_text)
        self.check('a dragged rectangle meets another edge and shows the guide till released', self.guide)
        self.still_running()

    def card(self, records):
        header = bytes.fromhex(next(r for r in records if r['kind'] == HEADER_KIND)['block'])
        scale_x, scale_y = struct.unpack_from('<2d', header, 128)
        width, height = struct.unpack_from('<2d', header, 164)
        return width * scale_x, height * scale_y

    @staticmethod
    def live(records, kind):
        """The records of a kind that are shown, not the older versions the history keeps."""
        return [r for r in records if r['recordClass'] == 0 and r['kind'] == kind
                and bytes.fromhex(r['block'])[66] == 0]

    def centred_text(self):
        self.choose('Insert', 'Text')
        self.app.click(*self.on_screen(TEXT_AT))
        self.app.type_text('Centre me')
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer ends the typing
        texts = self.live(self.save_and_read(), TEXT_KIND)
        assert len(texts) == 1, f'{len(texts)} texts saved'
        typed = fields(texts[0]["block"])
        self.app.click(*self.on_screen(((typed['x1'] + typed['x2']) // 2, typed['y1'] - 5)))
        self.choose('Arrange', 'Centre on Card')
        records = self.save_and_read()
        texts = self.live(records, TEXT_KIND)
        assert len(texts) == 1, f'{len(texts)} texts saved'
        min_x, min_y, max_x, max_y = self.text_box()
        width, height = self.card(records)
        off = ((min_x + max_x) / 2 - width / 2, (min_y + max_y) / 2 - height / 2)
        assert max(abs(off[0]), abs(off[1])) <= 1, \
            f'the text box {(min_x, min_y, max_x, max_y)} is off the centre of the {width} x {height} card by {off}'

    def text_box(self):
        """The saved text's box as the program lays it out on opening the file (the file keeps only
        its baseline)."""
        writer = os.path.abspath(sys.argv[2])
        out = subprocess.run([writer, '--text-boxes', self.design], capture_output=True, text=True, timeout=30,
                             env=dict(os.environ, QUILLMARK_DPI='96'))
        assert out.returncode == 0, out.stderr
        boxes = [tuple(int(v) for v in line.split()) for line in out.stdout.splitlines()]
        assert len(boxes) == 1, f'{len(boxes)} text boxes: {out.stdout}'
        return boxes[0]

    def magenta_down(self, screen, at, x):
        return sum(screen.pixel(*at((x, y))) == MAGENTA for y in range(20, 320))

    def guide(self):
        self.app.click(*self.on_screen((B[0], (B[1] + B[3]) // 2)))     # B's left edge selects it
        start = self.on_screen(((B[0] + B[2]) // 2, (B[1] + B[3]) // 2))
        end = (start[0] + MOVE[0], start[1] + MOVE[1])
        args = ['mousemove', *start, 'mousedown', 1, 'sleep', 0.05]
        for i in range(1, 11):
            args += ['mousemove', round(start[0] + MOVE[0] * i / 10), round(start[1] + MOVE[1] * i / 10), 'sleep', 0.03]
        self.desk.xdotool(*args)
        self.holding = True
        try:
            self.look(lambda s, at: self.magenta_down(s, at, A[2]) >= 290, 'a guide down the canvas at x = 200')
        finally:
            self.holding = False
            self.desk.xdotool('mousemove', *end, 'mouseup', 1)
        self.look(lambda s, at: self.magenta_down(s, at, A[2]) == 0, 'the guide gone after the release')
        rects = self.live(self.save_and_read(), RECT_KIND)
        moved = [r for r in rects if min(p[0] for p in r['points']) != A[0]]
        assert len(moved) == 1, f'rectangles at {[r["points"] for r in rects]}'
        left = min(p[0] for p in moved[0]['points'])
        top = min(p[1] for p in moved[0]['points'])
        assert (left, top) == (A[2], B[1] + MOVE[1]), f'the dragged rectangle lies at {(left, top)}'

    def park(self):
        # Kept on the canvas while the button is held (a move away would move the rectangle):
        # the pointer's own picture is drawn where it is, right of the guide's column.
        if not self.holding:
            super().park()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [f'rect:{x1},{y1},{x2},{y2}' for x1, y1, x2, y2 in (A, B)], 'quillmark-arrange-',
                    TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
