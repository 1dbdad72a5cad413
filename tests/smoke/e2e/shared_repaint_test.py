"""A crowded design repainted in full, which two threads share, against the picture one thread
paints, in the real program driven from outside its process.

usage: shared_repaint_test.py QUILLMARK E2E_DESIGN

The design holds 180 rectangles, triangles, circles, lines and turned texts, some casting soft
shadows and some with a 3-D surface, crowded about the rows where the two threads' halves meet.
On opening, the effects are painted by the progressive pass on one thread. The Repaint button,
Edit > Cut with everything selected and then Undo, and a zoom there and back each repaint the
canvas in full or in part again: every pixel must come out as it was. Exits 77 (skipped) when a
tool it needs is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 200
CROWD = (30, 30, 560, 430)
AREA = (10, 10, 560, 440)          # x, y, width, height on the canvas: the crowd and around it


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.painted = self.settled_pixels()
        self.check('the Repaint button paints what the first paint did', self.repaint_button)
        self.check('cutting everything and undoing it paints it back as it was', self.cut_and_undo)
        self.check('a zoom there and back paints it as it was', self.zoom_round_trip)
        self.still_running()

    def canvas_pixels(self):
        self.park()
        screen = self.desk.screen()
        x, y = self.on_screen(AREA[:2])
        rows = []
        for row in range(y, y + AREA[3]):
            at = screen.offset + row * screen.bytes_per_line + 4 * x
            rows.append(screen.data[at:at + 4 * AREA[2]])
        return rows

    def settled_pixels(self):
        """The area once the paint timers have run: the same on two looks in a row."""
        last = [None]

        def settled():
            time.sleep(0.5)
            now = self.canvas_pixels()
            same, last[0] = now == last[0], now
            return same
        wait_until(settled, 20, 'the canvas settled')
        return last[0]

    def expect_painted(self, what):
        now = self.settled_pixels()
        differing = sum(a != b for a, b in zip(now, self.painted))
        assert differing == 0, f'{differing} rows of the area differ {what}'

    def repaint_button(self):
        self.app.click_widget(self.app.find('bmenu8'))      # Repaint the screen
        self.expect_painted('after the Repaint button')

    def cut_and_undo(self):
        self.choose('Edit', 'Select All')
        self.choose('Edit', 'Cut')
        wait_until(lambda: self.canvas_pixels() != self.painted, 10, 'the canvas emptied')
        self.choose('Edit', 'Undo')
        self.expect_painted('after Cut and Undo')

    def zoom_round_trip(self):
        self.choose('Zoom', '200%')
        wait_until(lambda: self.canvas_pixels() != self.painted, 10, 'the zoomed canvas')
        self.choose('Zoom', '100%')
        self.expect_painted('after a zoom to 200 % and back')


if __name__ == '__main__':
    sys.exit(run_test(Test, ['crowd:%d,%d,%d,%d' % CROWD], 'quillmark-shared-repaint-', TIME_LIMIT_S))
