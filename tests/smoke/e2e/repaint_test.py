"""What the canvas shows after edits, against what it shows after "Repaint the screen", in the real
program driven from outside its process.

usage: repaint_test.py QUILLMARK E2E_DESIGN

On a design of one rectangle the test types a short text, grows it from the text panel's Size list
and clicks the end of the grown text, which must select it (its handle sits at the new end, and
the saved box covers the grown text). Then it draws a filled rectangle with a soft shadow over the
first one, moving the pointer about between the clicks, and compares the canvas with the canvas
after the Repaint button: every pixel must be the same. Exits 77 (skipped) when a tool it needs is
missing.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import run_test  # noqa: E402
from panels_test import Test as PanelsTest  # noqa: E402
from tools_test import fields  # noqa: E402

TIME_LIMIT_S = 200
TEXT_KIND = 1000100
TEXT_AT = (80, 420)
# First side, then the width; it lies over the rectangle of the design.
RECT = ((150, 120), (330, 120), (330, 230))
PREVIEW_MOVES = [(260, 300), (190, 170), (340, 260)]
AREA = (100, 80, 320, 260)         # x, y, width, height on the canvas: what the shadow and previews reach

SETTINGS = {
    'tsize': 12, 'tcolor': 0, 'tfont': 'DejaVu Sans',
    'polycolor': 8388608, 'polyfill': 65535, 'polywidth': '0.5',
    # elevation 85, fade 85, lightness 60: a soft grey shadow
    'shpoly': 85 | 85 << 8 | 60 << 16,
}


def box(block_hex):
    """minX, minY, maxX, maxY of a record's block."""
    b = bytes.fromhex(block_hex)
    min_x, max_x, min_y, max_y = struct.unpack_from('<4i', b, 32)
    return min_x, min_y, max_x, max_y


class Test(PanelsTest):
    def run(self):
        self.start_program(SETTINGS)
        self.check('a text grown from the panel is picked at its new end', self.grown_text)
        self.check('a new shadowed rectangle equals a full repaint', self.shadowed_rectangle)
        self.still_running()

    def text_record(self):
        texts = [r for r in self.save_and_read() if r['recordClass'] == 0 and r['kind'] == TEXT_KIND]
        assert len(texts) == 1, f'{len(texts)} texts saved'
        return fields(texts[0]['block']), box(texts[0]['block'])

    def grown_text(self):
        self.choose('Insert', 'Text')
        self.app.click(*self.on_screen(TEXT_AT))
        self.app.type_text('Grow')
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer ends the typing
        small, _ = self.text_record()
        narrow = small['x2'] - small['x1']
        assert narrow > 10, f'the typed text is {narrow} px long'

        self.app.click(*self.on_screen((TEXT_AT[0] + narrow // 2, TEXT_AT[1] - 4)))
        wait_until(lambda: self.app.find('ComboBox4', role='combo box').get_name() == '12', 10,
                   'the text page showing size 12')
        self.pick('ComboBox4', '36')
        grown, stored = self.text_record()
        wide = grown['x2'] - grown['x1']
        assert wide > 2.5 * narrow, f'the baseline is {wide} px long at 36 points, {narrow} px at 12'
        min_x, min_y, max_x, max_y = stored
        assert min_x <= grown['x1'] and max_x >= grown['x2'], f'the saved box {stored} misses the baseline ' \
            f'{(grown["x1"], grown["y1"], grown["x2"], grown["y2"])}'

        # Away, then a click well past where the small text ended.
        self.app.click(*self.on_screen((520, 330)))
        end = (grown['x2'], grown['y2'])
        self.look(lambda s, at: not self.handle_at(s, *at(end)), 'nothing selected')
        self.app.click(*self.on_screen((grown['x1'] + narrow + (wide - narrow) * 2 // 3, grown['y1'] - 8)))
        self.look(lambda s, at: self.handle_at(s, *at(end)), 'the grown text selected, its handle at its end')

    def canvas_pixels(self):
        """The rows of AREA as the screen shows them, after the timers of a paint have run."""
        time.sleep(0.6)
        self.park()
        screen = self.desk.screen()
        x, y = self.on_screen(AREA[:2])
        rows = []
        for row in range(y, y + AREA[3]):
            at = screen.offset + row * screen.bytes_per_line + 4 * x
            rows.append(screen.data[at:at + 4 * AREA[2]])
        return rows, screen

    def shadowed_rectangle(self):
        self.choose('Insert', 'Rectangle')
        self.app.click(*self.on_screen(RECT[0]))
        self.app.click(*self.on_screen(RECT[1]))
        for p in PREVIEW_MOVES:
            self.desk.xdotool('mousemove', *self.on_screen(p))
            time.sleep(0.1)
        self.app.click(*self.on_screen(RECT[2]))
        drawn, screen = self.canvas_pixels()
        # The new rectangle's yellow fill is there, and its shadow darkens the card beside it.
        assert screen.pixel(*self.on_screen((240, 175))) == (255, 255, 0), 'the filled rectangle is not drawn'
        shade = screen.pixel(*self.on_screen((335, 200)))
        assert shade != (255, 255, 255), 'no shadow beside the rectangle'

        self.app.click_widget(self.app.find('bmenu8'))      # Repaint the screen
        repainted, screen = self.canvas_pixels()
        differing = [(AREA[0] + i // 4, AREA[1] + row)
                     for row, (a, b) in enumerate(zip(drawn, repainted)) if a != b
                     for i in range(0, len(a), 4) if a[i:i + 4] != b[i:i + 4]]
        assert not differing, f'{len(differing)} pixels change with a full repaint, the first at {differing[:5]}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, ['rect:60,60,200,160'], 'quillmark-repaint-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
