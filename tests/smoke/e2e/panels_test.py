"""The fine-tune panels in the real program, driven from outside its process.

usage: panels_test.py QUILLMARK E2E_DESIGN

The line tool is chosen from the Insert menu; its panel's lists are opened with the mouse and an
entry typed and confirmed, as a user picks one: weight Heavy, pattern Dash, colour Red. A line is
drawn with two clicks, selected with the pointer, and recoloured Blue from its own page. The
saved file, read back with the program's reader, holds the line with those fields. Exits 77 (skipped) when a tool it needs
is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from tools_test import fields  # noqa: E402

TIME_LIMIT_S = 200
LINE = ((60, 300), (360, 300))
LINE_KIND = 1000200
BLUE = 16711680
HEAVY_MM, DASH = 2.0, 2


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('the line panel sets the tool: weight, pattern and colour', self.pick_tool_settings)
        self.check('a line drawn takes them', self.draw_line)
        self.check('the line\'s own page recolours it', self.recolour)
        self.check('the saved file holds the line with its fields', self.saved)
        self.still_running()

    def pick(self, list_name, caption):
        """Opens a list of the panel with a click, types the entry's caption into its popup and
        confirms it, then waits until the list shows it."""
        combo = self.app.find(list_name, role='combo box')
        self.app.click_widget(combo)
        wait_until(lambda: any(self.app.has(c, 'SHOWING') for c in self.app.children(combo)), 5,
                   f'the {list_name} popup')
        self.desk.xdotool('type', '--delay', 60, caption)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: self.app.find(list_name, role='combo box').get_name() == caption, 5,
                   f'{list_name} showing {caption!r}')

    def pick_tool_settings(self):
        self.choose('Insert', 'Line')
        self.app.find('ComboBox2', role='combo box', timeout=10)
        self.pick('ComboBox2', 'Heavy')
        self.pick('ComboBox3', 'Dash')
        self.pick('ComboBox1', 'Red')

    def draw_line(self):
        for p in LINE:
            self.app.click(*self.on_screen(p))
        mid = ((LINE[0][0] + LINE[1][0]) // 2, LINE[0][1])
        # Red, and about 2 mm (7.6 px) thick: the middle of the stroke and 3 px off it.
        self.look(lambda s, at: all(s.pixel(*at((mid[0], mid[1] + dy))) == (255, 0, 0) for dy in (-3, 0, 3)),
                  'a heavy red line')

    def recolour(self):
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer
        mid = ((LINE[0][0] + LINE[1][0]) // 2 + 40, LINE[0][1])
        self.app.click(*self.on_screen(mid))
        # The line's page shows its colour.
        wait_until(lambda: self.app.find('ComboBox1', role='combo box').get_name() == 'Red', 10,
                   'the line page showing Red')
        self.pick('ComboBox1', 'Blue')
        self.look(lambda s, at: s.pixel(*at((mid[0] - 80, mid[1]))) == (0, 0, 255), 'the line drawn blue')

    def saved(self):
        records = self.save_and_read()
        records = [r for r in records if r['recordClass'] == 0 and r['kind'] == LINE_KIND]
        lines = [fields(r['block']) for r in records]
        # A save keeps what is live: the recoloured line, once.
        assert len(lines) == 1, f'{len(lines)} line records: {lines}'
        got = {k: lines[0][k] for k in ('x1', 'y1', 'x2', 'y2', 'lineColor', 'lineWeight', 'linePattern')}
        want = {'x1': LINE[0][0], 'y1': LINE[0][1], 'x2': LINE[1][0], 'y2': LINE[1][1],
                'lineColor': BLUE, 'lineWeight': HEAVY_MM, 'linePattern': DASH}
        assert got == want, f'the line read back: {got}, want {want}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-panels-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
