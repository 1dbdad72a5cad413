"""A text kept within its width, in the real program driven from outside its process.

usage: fit_test.py QUILLMARK E2E_DESIGN

A text wrapped within 200 pixels is turned to Shrink to width in the text panel, the side handle
of its box is dragged 80 pixels inwards, and more words are typed into it: no glyph is drawn past
the box's side on the screen, and the saved file holds the text with a shrink fit 120 pixels
wide. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import YELLOW, Test as EditingTest, run_test  # noqa: E402
from panels_test import Test as PanelsTest  # noqa: E402

TIME_LIMIT_S = 150
TEXT_KIND = 1000100
FIT_AT = 418                   # a read text keeps its fit in its block: version, mode, lines, -, width
START = (60, 120)              # the baseline's start, canvas pixels at 100 %
WIDTH, INWARDS = 200, 80
WORDS = 'Fitted words'
MORE = ' and a good many more of them'


class Test(EditingTest):
    pick = PanelsTest.pick

    def run(self):
        self.start_program()
        self.check('Shrink to width chosen for a selected text', self.shrink)
        self.check('the side handle of the box drags the width inwards', self.drag_side)
        self.check('words typed into it stay inside the box on the screen', self.type_more)
        self.check('the saved file holds the text and its fit', self.saved)
        self.still_running()

    def shrink(self):
        self.app.click(*self.on_screen((START[0] + 10, START[1] - 4)))
        self.app.find('FitMode', role='combo box', timeout=10)
        self.pick('FitMode', 'Shrink to width')

    def side_handle(self):
        """The yellow handle halfway up the box's far side, found on the screen."""
        screen, at = self.desk.screen(), self.mapping()
        x0, y0 = at((START[0] + WIDTH, START[1]))
        for dy in range(-30, 8):
            for dx in range(-4, 5):
                if self.handle_at(screen, x0 + dx, y0 + dy):
                    return x0 + dx, y0 + dy
        return None

    def drag_side(self):
        self.park()
        wait_until(lambda: self.side_handle() is not None, 10, 'the side handle at the fit width')
        x, y = self.side_handle()
        self.app.drag((x, y), (x - INWARDS, y))
        wait_until(lambda: self.side_handle() is None, 5, 'the side handle gone from the old width')

    def type_more(self):
        # A double click on the selected text types at its end.
        x, y = self.on_screen((START[0] + 10, START[1] - 4))
        self.desk.xdotool('mousemove', x, y, 'click', '--repeat', 2, '--delay', 80, 1)
        self.app.type_text(MORE)
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer tool ends the typing
        side = START[0] + WIDTH - INWARDS

        def want(screen, at):
            inside = [screen.pixel(*at((x, y))) for x in range(START[0], side) for y in range(START[1] - 20, START[1] + 6)]
            beyond = [screen.pixel(*at((x, y))) for x in range(side + 3, START[0] + WIDTH + 60)
                      for y in range(START[1] - 20, START[1] + 6)]
            ink = lambda p: sum(p) < 250 and p != YELLOW
            return any(ink(p) for p in inside) and not any(ink(p) for p in beyond)
        self.look(want, f'glyphs inside {START[0]}..{side} and none past it')

    def saved(self):
        records = self.save_and_read()
        texts = [r for r in records if r['recordClass'] == 0 and r['kind'] == TEXT_KIND]
        assert [r['text'] for r in texts] == [WORDS + MORE], f'texts in the file: {[r["text"] for r in texts]}'
        block = bytes.fromhex(texts[0]['block'])
        mode, width = block[FIT_AT + 1], struct.unpack_from('<i', block, FIT_AT + 4)[0]
        assert mode == 1, f'fit mode {mode}, not shrink (1)'
        assert abs(width - (WIDTH - INWARDS)) <= 1, f'fit width {width}, not {WIDTH - INWARDS}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, ['wrap:{},{},{},0,{}'.format(*START, WIDTH, WORDS)], 'quillmark-fit-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
