"""The creation tools and handle drags in the real program, driven from outside its process.

usage: tools_test.py QUILLMARK E2E_DESIGN [SHOTS_FOLDER]

With settings of its own (a red line 0.5 mm wide, blue six-sided shapes, 20-point text) the test
draws a line, a rectangle, a circle, a star and a two-line text through the Insert menu with X
mouse clicks and typed keys; turns the line by its rotation dot and moves the rectangle by its
centre handle; undoes twice and redoes once; saves, and reads the file back with the program's
own reader. With SHOTS_FOLDER it also leaves pictures of the tools at work there. Exits 77
(skipped) when a tool it needs is missing.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 200

# Canvas pixels at 100 %.
LINE = ((40, 250), (200, 250))
LINE_TURNED = ((120, 330), (120, 170))     # a quarter turn counter-clockwise about its middle
RECT = ((240, 40), (380, 40), (380, 130))  # first side, then the width
RECT_CORNERS = [(240, 40), (380, 40), (380, 130), (240, 130)]
MOVE = (30, 20)
CIRCLE = ((470, 90), (510, 90))
STAR = ((470, 250), (485, 250), (520, 250))   # centre, inner radius, tip
TEXT_AT = (240, 330)

SETTINGS = {
    'lineColor': 255, 'lineWidth': '0.5', 'polycolor': 16711680, 'polysides': 6, 'polywidth': '0.3',
    'tsize': 20, 'tcolor': 32768, 'tfont': 'DejaVu Sans',
}

KIND = {'text': 1000100, 'line': 1000200, 'rectangle': 1000500, 'circle': 1000600, 'star': 1000900}


def fields(block_hex):
    b = bytes.fromhex(block_hex)
    i32 = lambda o: struct.unpack_from('<i', b, o)[0]   # noqa: E731
    f64 = lambda o: struct.unpack_from('<d', b, o)[0]   # noqa: E731
    return {
        'x1': i32(16), 'y1': i32(20), 'x2': i32(24), 'y2': i32(28), 'stackOrder': i32(68),
        'lineColor': i32(120), 'fontSize': i32(128), 'textColor': i32(132), 'textAngle': i32(136),
        'fontName': b[149:149 + b[148]].decode('latin-1'), 'lineWeight': f64(197), 'outlineWeight': f64(205),
        'linePattern': i32(213), 'fill': i32(217), 'directionLock': f64(221), 'historyState': i32(229),
        'sides': i32(249), 'shapeState': i32(273),
    }


class Test(EditingTest):
    def __init__(self, program_path, design_path, folder, shots):
        super().__init__(program_path, design_path, folder)
        self.shots = shots

    def shot(self, name):
        """The main window as it looks now, for the pictures of the documentation."""
        if self.shots:
            time.sleep(0.3)
            self.desk.screen().save_png(os.path.join(self.shots, name + '.png'), self.app.rect(self.app.main_window()))

    def clicks(self, *points):
        for p in points:
            self.app.click(*self.on_screen(p))

    def tool(self, caption):
        self.choose('Insert', caption)

    def run(self):
        self.start_program(SETTINGS)
        self.check('a line is drawn with two clicks', self.draw_line)
        self.check('a rectangle is drawn with three clicks', self.draw_rectangle)
        self.check('a circle and a star are drawn', self.draw_circle_and_star)
        self.check('a text of two lines is typed', self.type_text)
        self.check('the line turns by its rotation dot', self.turn_line)
        self.check('the rectangle moves by its centre handle', self.move_rectangle)
        self.check('undo twice and redo once', self.undo_redo)
        self.check('the saved file holds what the tools and drags made', self.saved_file)
        self.still_running()

    # Outlines one pixel wide may fall a pixel either side of where the arithmetic puts them.
    @staticmethod
    def near(screen, x, y, test):
        return any(test(*screen.pixel(x + dx, y + dy)) for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    def red(self, screen, x, y):
        return self.near(screen, x, y, lambda r, g, b: r > 200 and g < 80 and b < 80)

    def blue(self, screen, x, y):
        return self.near(screen, x, y, lambda r, g, b: b > 200 and r < 80 and g < 80)

    def draw_line(self):
        self.tool('Line')
        self.app.click(*self.on_screen(LINE[0]))
        # The preview follows the pointer before the second click.
        self.app.desktop.xdotool('mousemove', *self.on_screen((150, 250)))
        time.sleep(0.3)
        self.shot('tool-line-preview')
        self.app.click(*self.on_screen(LINE[1]))
        self.look(lambda s, at: self.red(s, *at((180, 250))) and self.red(s, *at((60, 250))), 'a red line')
        self.expect_history(True, False)

    def draw_rectangle(self):
        self.tool('Rectangle')
        self.clicks(RECT[0], RECT[1])
        self.app.desktop.xdotool('mousemove', *self.on_screen((370, 110)))
        time.sleep(0.3)
        self.shot('tool-rectangle-preview')
        self.app.click(*self.on_screen(RECT[2]))
        self.look(lambda s, at: all(self.blue(s, *at(p)) for p in [(280, 40), (380, 70), (280, 130), (240, 70)]),
                  'a blue rectangle')

    def draw_circle_and_star(self):
        self.tool('Circle')
        self.clicks(*CIRCLE)
        self.look(lambda s, at: self.blue(s, *at((510, 90))) and self.blue(s, *at((430, 90))), 'a blue circle')
        self.tool('Star')
        self.clicks(*STAR[:2])
        self.app.desktop.xdotool('mousemove', *self.on_screen((515, 265)))
        self.shot('tool-star-preview')
        self.clicks(STAR[2])
        self.look(lambda s, at: self.blue(s, *at((519, 250))), 'a blue star tip')

    def type_text(self):
        self.tool('Text')
        self.app.click(*self.on_screen(TEXT_AT))
        self.app.type_text('Hello')
        self.app.key('Return')
        self.app.type_text('World')
        self.shot('tool-text-typing')
        # The pointer tool ends the typing.
        self.app.click_widget(self.app.find('bmenu9'))

    def turn_line(self):
        middle = ((LINE[0][0] + LINE[1][0]) // 2, LINE[0][1])
        self.click_edge((70, 250))
        dot = (middle[0], middle[1] + 40)
        self.look(lambda s, at: s.pixel(*at(dot)) != (255, 255, 255), 'the rotation dot under the line')
        if self.shots:
            # Halfway through the turn, for the documentation.
            x, y = self.on_screen(dot)
            self.app.desktop.xdotool('mousemove', x, y, 'mousedown', 1, 'sleep', 0.1,
                                     'mousemove', x + 20, y - 5, 'sleep', 0.1, 'mousemove', x + 30, y - 15)
            self.shot('drag-rotating')
            self.app.desktop.xdotool('mousemove', *self.on_screen((middle[0] + 40, middle[1])), 'sleep', 0.1, 'mouseup', 1)
        else:
            self.app.drag(self.on_screen(dot), self.on_screen((middle[0] + 40, middle[1])))
        self.look(lambda s, at: self.red(s, *at((120, 200))) and not self.red(s, *at((60, 250))), 'the line upright')

    def click_edge(self, point):
        self.app.click(*self.on_screen(point))

    def move_rectangle(self):
        self.click_edge((270, 40))
        centre = (310, 85)
        self.look(lambda s, at: self.handle_at(s, *at(centre)), 'the rectangle\'s centre handle')
        self.shot('drag-handles')
        self.app.drag(self.on_screen(centre), self.on_screen((centre[0] + MOVE[0], centre[1] + MOVE[1])))
        self.look(lambda s, at: self.blue(s, *at((270 + MOVE[0], 40 + MOVE[1]))) and not self.blue(s, *at((270, 40))),
                  'the rectangle moved')

    def undo_redo(self):
        self.app.key('ctrl+z')
        self.look(lambda s, at: self.blue(s, *at((270, 40))), 'the move undone')
        self.app.key('ctrl+z')
        self.look(lambda s, at: self.red(s, *at((60, 250))), 'the turn undone')
        self.app.key('ctrl+alt+z')
        self.look(lambda s, at: self.red(s, *at((120, 200))) and not self.red(s, *at((60, 250))), 'the turn redone')
        self.expect_history(True, True)

    def saved_file(self):
        records = self.save_and_read()
        items = [r for r in records if r['recordClass'] == 0 and 1000100 <= r['kind'] <= 1002000]
        kinds = sorted(r['kind'] for r in items)
        assert kinds == sorted(KIND.values()), f'kinds read back: {kinds}'
        by = {k: next(r for r in items if r['kind'] == v) for k, v in KIND.items()}
        f = {k: fields(r['block']) for k, r in by.items()}
        problems = []

        def want(what, got, expected):
            if got != expected:
                problems.append(f'{what}: {got!r}, want {expected!r}')
        line = f['line']
        want('line points', {(line['x1'], line['y1']), (line['x2'], line['y2'])}, set(LINE_TURNED))
        want('line colour', line['lineColor'], 255)
        want('line weight', line['lineWeight'], 0.5)
        want('line direction lock', line['directionLock'], -1.0)
        rect = by['rectangle']
        want('rectangle corners', [tuple(p[:2]) for p in rect['points']], RECT_CORNERS)
        want('rectangle closed', f['rectangle']['shapeState'], 2)
        for k in ('rectangle', 'circle', 'star'):
            want(f'{k} colour', f[k]['lineColor'], 16711680)
            want(f'{k} weight', f[k]['lineWeight'], 0.3)
        want('circle points', [tuple(p[:2]) for p in by['circle']['points'][:2]], list(CIRCLE))
        want('circle sides', f['circle']['sides'], 6)
        star = [tuple(p[:2]) for p in by['star']['points']]
        want('star centre and tip', star[:2], [STAR[0], STAR[2]])
        want('star points', len(star), 2 + 2 * 6)
        want('text', by['text']['text'], 'Hello\u07ecWorld')
        want('text size', f['text']['fontSize'], 20)
        want('text colour', f['text']['textColor'], 32768)
        want('text font', f['text']['fontName'], 'DejaVu Sans')
        want('text start', (f['text']['x1'], f['text']['y1']), TEXT_AT)
        want('stacking', sorted(x['stackOrder'] for x in f.values()), [1, 2, 3, 4, 5])
        assert not problems, '; '.join(problems)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
    return run_test(lambda program, design, folder: Test(program, design, folder, shots), [],
                    'quillmark-tools-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
