"""Panels, keys and the canvas's menu in the real program, driven from outside its process.

usage: panels2_test.py QUILLMARK E2E_DESIGN

The program runs on a design of two rectangles. The star tool is chosen from the Insert menu, its
panel read through the accessibility tree, and a star made with the three clicks the panel
describes. A rectangle is selected with a click and let go of with Esc; selected again, it is
deleted from the canvas's context menu (a right-click), brought back with Ctrl+Z and deleted
again with Ctrl+Y. The saved file, read back with the program's reader, holds the star with its
two radii and the one rectangle left. Exits 77 (skipped) when a tool it needs is missing.
"""

import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test, vertices, edge_point  # noqa: E402

TIME_LIMIT_S = 200
ITEMS = {
    'A': ('rect', 60, 60, 200, 160),
    'B': ('rect', 260, 60, 400, 160),
}
STAR = ((480, 300), (500, 300), (540, 300))     # centre, where the spikes begin, a spike's tip
STAR_KIND, RECT_KIND = 1000900, 1000500


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('the star panel describes three clicks, and three clicks make the star', self.star)
        self.check('esc lets go of the selection', self.escape)
        self.check('the context menu deletes the selection', self.context_delete)
        self.check('ctrl+z brings it back and ctrl+y deletes it again', self.undo_redo_keys)
        self.check('the saved file holds the star and the rectangle left', self.saved)
        self.still_running()

    def panel_text(self, name):
        """The text of an instruction box of the fine-tune panel (not the next-action area's)."""
        panel = self.app.find('Title1').get_parent()
        found = self.app.find_all(name, root=panel)
        return found[0].get_name() if found else ''

    def star(self):
        self.choose('Insert', 'Star')
        wait_until(lambda: self.panel_text('RichEdit2').startswith('Click where'), 10, 'the star panel')
        steps = [self.panel_text(n) for n in ('RichEdit2', 'RichEdit3', 'RichEdit4')]
        assert 'center' in steps[0], steps
        assert steps[1].startswith('Then, move the mouse and click again'), steps
        assert steps[2].startswith('Finally, move the mouse and click again'), steps
        for p in STAR:
            self.app.click(*self.on_screen(p))
        tip = STAR[2]
        self.look(lambda s, at: self.dark(s, *at((tip[0] - 1, tip[1]))), 'the star drawn to its tip')

    def escape(self):
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer
        self.click('A')
        self.handles('A', 'B')
        self.app.key('Escape')
        self.look(lambda s, at: not any(self.yellow_near(s, *at(p)) for p in vertices('A')), 'A let go of')

    def context_delete(self):
        self.click('A')
        self.handles('A', 'B')
        self.app.click(*self.on_screen((450, 200)), button=3)
        # The accessibility tree lists no popup windows; the menu has the keyboard and takes
        # the mnemonic of "&Delete".
        time.sleep(0.3)
        self.desk.xdotool('key', 'd')
        self.look(lambda s, at: not self.dark(s, *at(edge_point('A'))), 'A deleted')

    def undo_redo_keys(self):
        self.app.key('ctrl+z')
        self.look(lambda s, at: self.dark(s, *at(edge_point('A'))), 'A back after ctrl+z')
        self.app.key('ctrl+y')
        self.look(lambda s, at: not self.dark(s, *at(edge_point('A'))), 'A deleted again after ctrl+y')

    def saved(self):
        records = [r for r in self.save_and_read() if r['recordClass'] == 0]
        stars = [r for r in records if r['kind'] == STAR_KIND]
        assert len(stars) == 1, f'{len(stars)} stars'
        points = [tuple(p[:2]) for p in stars[0]['points']]
        centre = points[0]
        radii = sorted({round(math.dist(centre, p)) for p in points[2:]})
        want = [round(math.dist(STAR[0], STAR[1])), round(math.dist(STAR[0], STAR[2]))]
        assert radii == want, f'star radii {radii}, want {want}'
        rects = sorted(sorted((p[0], p[1]) for p in r['points']) for r in records if r['kind'] == RECT_KIND)
        assert rects == [sorted(vertices('B'))], f'rectangles read back: {rects}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    specs = [f'{kind}:{x1},{y1},{x2},{y2}' for kind, x1, y1, x2, y2 in ITEMS.values()]
    return run_test(Test, specs, 'quillmark-panels2-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
