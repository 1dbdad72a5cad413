"""A barcode lined up with other items in the real program, driven from outside its process.

usage: barcode_arrange_test.py QUILLMARK E2E_DESIGN

A QR code is drawn beside a rectangle; both are selected and Arrange > Align Left brings the
rectangle to the code's left edge in the saved file. The code alone, picked by a click inside it,
is centred with Arrange > Centre on Card, to within a unit in the saved file. Then File > Page
Setup on the current file opens its window, and Esc closes it. Exits 77 (skipped) when a tool it needs
is missing.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from arrange_test import Test as ArrangeTest, RECT_KIND  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import run_test  # noqa: E402

TIME_LIMIT_S = 200
BARCODE_KIND = 1006000
RECT = (260, 220, 360, 300)
BOX = ((60, 60), (200, 200))


def box_of(record):
    x1, y1, x2, y2 = struct.unpack_from('<iiii', bytes.fromhex(record['block']), 16)
    return min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)


class Test(ArrangeTest):
    def run(self):
        self.start_program()
        self.check('Align Left brings the rectangle to the QR code\'s left edge', self.align_left)
        self.check('Centre on Card centres the QR code alone', self.centre_code)
        self.check('Esc closes Page Setup', self.esc_closes_page_setup)
        self.still_running()

    def only(self, records, kind):
        found = self.live(records, kind)
        assert len(found) == 1, f'{len(found)} records of kind {kind} saved'
        return found[0]

    def align_left(self):
        self.choose('Insert', 'Barcode')
        self.app.click_widget(self.app.find('Data', role='text', timeout=10))
        self.desk.xdotool('type', '--delay', 40, 'https://example.org/')
        self.app.drag(self.on_screen(BOX[0]), self.on_screen(BOX[1]))
        corners = [BOX[0], (BOX[1][0], BOX[0][1]), BOX[1], (BOX[0][0], BOX[1][1])]
        self.look(lambda s, at: all(self.handle_at(s, *at(p)) for p in corners), 'handles at the corners of the new code')
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer tool
        self.choose('Edit', 'Select All')
        self.choose('Arrange', 'Align Left')
        records = self.save_and_read()
        code = box_of(self.only(records, BARCODE_KIND))
        rect = self.only(records, RECT_KIND)
        left = min(p[0] for p in rect['points'])
        assert code[0] == BOX[0][0], f'the code moved: {code}'
        assert left == code[0], f'the rectangle\'s left edge is at {left}, the code\'s at {code[0]}'

    def centre_code(self):
        self.app.click(*self.on_screen((BOX[0][0] + 100, BOX[0][1] + 40)))   # inside the code only
        self.choose('Arrange', 'Centre on Card')
        records = self.save_and_read()
        left, top, right, bottom = box_of(self.only(records, BARCODE_KIND))
        width, height = self.card(records)
        off = ((left + right) / 2 - width / 2, (top + bottom) / 2 - height / 2)
        assert right - left == BOX[1][0] - BOX[0][0], f'the code changed its size: {(left, top, right, bottom)}'
        assert max(abs(off[0]), abs(off[1])) <= 1, \
            f'the code {(left, top, right, bottom)} is off the centre of the {width} x {height} card by {off}'
        rect = self.only(records, RECT_KIND)
        assert min(p[0] for p in rect['points']) == BOX[0][0], 'the rectangle moved with the code'

    def esc_closes_page_setup(self):
        self.menu_entry('File', 'Page Setup', 'd')        # the entry of the current file shows its name
        page = self.app.find('TPage', timeout=10)
        # Without a window manager nothing gives the new window the keyboard: a click on its
        # text does, as a person's would.
        texts = [t for t in self.app.find_all(role='label', root=page) if t.get_name()]
        assert texts, 'no text in the Page Setup window'
        self.app.click_widget(texts[0])
        self.desk.xdotool('key', 'Escape')
        wait_until(lambda: not self.app.find_all('TPage'), 10, 'the Page Setup window closed by Esc')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, ['rect:%d,%d,%d,%d' % RECT], 'quillmark-barcode-arrange-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
