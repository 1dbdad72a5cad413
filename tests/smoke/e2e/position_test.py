"""Where an item goes and how big it is, typed in the real program driven from outside its process.

usage: position_test.py QUILLMARK E2E_DESIGN

On a design in millimetres, at the window's first-start size, a rectangle is selected with a click
on its edge: the zoom slider is then found in the accessibility tree on the screen, inside the
window. X = 10 and Width = 40 are typed into the fields under the tool strip, and the saved
rectangle's left edge lies 10 mm from the card's left edge and it is 40 mm wide, each within a
pixel. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 150
RECT_KIND = 1000500
HEADER_KIND = 2000000
RECT = (60, 60, 200, 160)


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('with an item selected the zoom slider is on the screen inside the window', self.zoom_in_view)
        self.check('X = 10 mm and Width = 40 mm typed for a rectangle are in the saved file', self.typed)
        self.check('Ctrl+Z right after typing undoes the typed width', self.undone)
        self.still_running()

    def zoom_in_view(self):
        self.app.click(*self.on_screen((RECT[0], (RECT[1] + RECT[3]) // 2)))      # the left edge
        field = self.app.find('positionX')
        wait_until(lambda: self.app.has(field, 'ENABLED'), 5, 'the X field enabled by the selection')
        wx, wy, ww, wh = self.app.rect(self.app.main_window())
        assert ww == 936, f'the window is {ww} pixels wide, not its first-start 936'
        x, y, w, h = self.app.rect(self.app.find('TrackBar1'))
        assert w > 0 and h > 0, f'the zoom slider has no size on the screen: {(x, y, w, h)}'
        assert wx <= x and x + w <= wx + ww and wy <= y and y + h <= wy + wh, \
            f'the zoom slider {(x, y, w, h)} is not inside the window {(wx, wy, ww, wh)}'

    def type_into(self, name, text):
        self.app.click_widget(self.app.find(name))
        self.app.key('ctrl+a')
        self.app.type_text(text)
        self.app.key('Return')

    def saved_rectangle(self):
        """The rectangle's left edge and width in millimetres, and a pixel in millimetres."""
        records = self.save_and_read()
        header = bytes.fromhex(next(r for r in records if r['kind'] == HEADER_KIND)['block'])
        scale_x = struct.unpack_from('<d', header, 128)[0]
        rects = [r for r in records if r['recordClass'] == 0 and r['kind'] == RECT_KIND
                 and bytes.fromhex(r['block'])[66] == 0]
        assert len(rects) == 1, f'{len(rects)} rectangles saved'
        xs = [p[0] for p in rects[0]['points']]
        return min(xs) / scale_x, (max(xs) - min(xs)) / scale_x, 1 / scale_x

    def undone(self):
        self.app.key('ctrl+z')
        left, width, pixel = self.saved_rectangle()
        assert abs(left - 10) <= pixel, f'the rectangle starts {left:.2f} mm from the card\'s edge, not 10'
        assert abs(width - (RECT[2] - RECT[0]) * pixel) <= pixel, f'the rectangle is still {width:.2f} mm wide'

    def typed(self):
        self.type_into('positionX', '10')
        self.type_into('sizeWidth', '40')
        records = self.save_and_read()
        header = bytes.fromhex(next(r for r in records if r['kind'] == HEADER_KIND)['block'])
        scale_x = struct.unpack_from('<d', header, 128)[0]
        rects = [r for r in records if r['recordClass'] == 0 and r['kind'] == RECT_KIND
                 and bytes.fromhex(r['block'])[66] == 0]
        assert len(rects) == 1, f'{len(rects)} rectangles saved'
        xs = [p[0] for p in rects[0]['points']]
        left, width = min(xs) / scale_x, (max(xs) - min(xs)) / scale_x
        pixel = 1 / scale_x
        assert abs(left - 10) <= pixel, f'the rectangle starts {left:.2f} mm from the card\'s edge, not 10'
        assert abs(width - 40) <= pixel, f'the rectangle is {width:.2f} mm wide, not 40'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, ['mm', 'rect:{},{},{},{}'.format(*RECT)], 'quillmark-position-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
