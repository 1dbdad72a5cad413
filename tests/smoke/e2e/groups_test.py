"""Groups, the grid and the clipboard in the real program, driven from outside its process.

usage: groups_test.py QUILLMARK E2E_DESIGN

Two rectangles are selected and joined, the group is moved by its pivot and the move undone;
the grid and snapping are turned on and a rectangle drawn between gridlines lands on them, as
the saved file shows; an item is copied and a PNG picture of it is read from the system
clipboard. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

SKIPPED = 77
TIME_LIMIT_S = 200

A = (60, 60, 200, 160)
B = (260, 60, 400, 160)
PIVOT = (230, 110)                   # the mean of the two rectangles' corner points
MOVE = (30, 40)
DRAWN = ((103, 247), (252, 243), (248, 318))   # clicks between gridlines


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('two items joined move as one group, and undo puts them back', self.join_and_move)
        self.check('with grid and snap on, a drawn rectangle lies on gridlines', self.snapped_rectangle)
        self.check('copying the group puts a PNG picture of it on the system clipboard', self.copy_picture)
        self.still_running()

    def outline_at(self, box, by=(0, 0)):
        x1, y1, x2, _ = box
        return (x1 + (x2 - x1) // 4 + by[0], y1 + by[1])

    def drawn_at(self, by):
        other = MOVE if by == (0, 0) else (0, 0)
        self.look(lambda s, at: all(self.dark(s, *at(self.outline_at(r, by))) for r in (A, B))
                  and not any(self.dark(s, *at(self.outline_at(r, other))) for r in (A, B)),
                  f'both rectangles drawn moved by {by}')

    def join_and_move(self):
        self.app.click(*self.on_screen(self.outline_at(A)))
        self.app.click(*self.on_screen(self.outline_at(B)), ['shift'])
        self.choose('Edit', 'Join Items')
        # The group's pivot shows between the two: grey outline, red inside.
        self.look(lambda s, at: s.pixel(*at(PIVOT)) == (255, 0, 0), 'the group pivot')
        self.app.drag(self.on_screen(PIVOT), self.on_screen((PIVOT[0] + MOVE[0], PIVOT[1] + MOVE[1])))
        self.drawn_at(MOVE)
        self.app.key('ctrl+z')
        self.drawn_at((0, 0))

    def snapped_rectangle(self):
        self.menu_entry('Tools', 'Grid', 'Both')
        self.menu_entry('Tools', 'Snap', 'Both')
        self.choose('Insert', 'Rectangle')
        for p in DRAWN:
            self.app.click(*self.on_screen(p))
        records = self.save_and_read()
        header = bytes.fromhex(next(r for r in records if r['kind'] == 2000000)['block'])
        min_x, _, min_y, _ = struct.unpack_from('<4i', header, 32)
        zoom = struct.unpack_from('<d', header, 116)[0]
        grid = next(r for r in records if r['kind'] == 4000000)['gridlines']
        xs = {p - round(min_x / zoom) for p in grid['vertical']}
        ys = {p - round(min_y / zoom) for p in grid['horizontal']}
        rectangles = [r for r in records if r['recordClass'] == 0 and r['kind'] == 1000500]
        assert len(rectangles) == 3, f'{len(rectangles)} rectangles in the file'
        drawn = [tuple(p[:2]) for p in rectangles[-1]['points']]
        off = [p for p in drawn if p[0] not in xs or p[1] not in ys]
        assert not off, f'corners off the gridlines: {off} (gridlines x {sorted(xs)[:8]}..., y {sorted(ys)[:8]}...)'
        assert len(set(drawn)) == 4, f'not a rectangle: {drawn}'

    def copy_picture(self):
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer again
        self.app.click(*self.on_screen(self.outline_at(A)))
        self.choose('Edit', 'Copy')
        env = dict(os.environ, DISPLAY=self.desk.env['DISPLAY'])

        def png():
            out = subprocess.run(['xclip', '-selection', 'clipboard', '-t', 'image/png', '-o'],
                                 capture_output=True, timeout=10, env=env)
            return out.stdout if out.returncode == 0 and out.stdout.startswith(b'\x89PNG') else None
        data = wait_until(png, 10, 'a PNG on the clipboard')
        width, height = struct.unpack('>II', data[16:24])
        # A is still joined to B, so a click on A copies the group: both rectangles at screen
        # resolution, their outlines included.
        want = (B[2] - A[0], B[3] - A[1])
        assert want[0] <= width <= want[0] + 20 and want[1] <= height <= want[1] + 20, \
            f'picture {width}x{height}, want about {want[0]}x{want[1]}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not shutil.which('xclip'):
        print('skipped: xclip is not installed')
        return SKIPPED
    return run_test(Test, [f'rect:{x1},{y1},{x2},{y2}' for x1, y1, x2, y2 in (A, B)], 'quillmark-groups-',
                    TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
