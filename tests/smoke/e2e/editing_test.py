"""Editing in the real program, driven from outside its process as a user would drive it.

usage: editing_test.py QUILLMARK E2E_DESIGN

The program runs in a private desktop (see desktop.py) with a design of three rectangles and a
line. The test clicks, Shift-clicks and Ctrl-drags over them and reads the handles off the screen;
moves a rectangle by its centre handle and follows Edit > Undo and Redo; saves and reads the file
back; turns the mouse wheel over the canvas; opens three new designs. Exits 77 (skipped) when a
tool it needs is missing. On a failure the screen is written as a PNG into the working folder.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import DriverError, Missing, wait_until  # noqa: E402

SKIPPED = 77
TIME_LIMIT_S = 180

# Canvas pixels at 100 %. A and B side by side, C (a line) and D below them.
ITEMS = {
    'A': ('rect', 60, 60, 200, 160),
    'B': ('rect', 260, 60, 400, 160),
    'C': ('line', 60, 240, 200, 300),
    'D': ('rect', 260, 220, 400, 320),
}
MOVE = (30, 20)              # how far B is dragged by its centre handle
YELLOW = (255, 255, 0)       # the inside of a handle


def vertices(item, by=(0, 0)):
    kind, x1, y1, x2, y2 = ITEMS[item]
    points = [(x1, y1), (x2, y2)] if kind == 'line' else [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
    return [(x + by[0], y + by[1]) for x, y in points]


def centre(item, by=(0, 0)):
    _, x1, y1, x2, y2 = ITEMS[item]
    return (x1 + x2) // 2 + by[0], (y1 + y2) // 2 + by[1]


def edge_point(item, by=(0, 0)):
    """A point of the outline a quarter along the top edge (the line itself): picking hits
    edges, never the fill, and no handle of a selected item lies there."""
    kind, x1, y1, x2, y2 = ITEMS[item]
    x, y = x1 + (x2 - x1) // 4, y1 + ((y2 - y1) // 4 if kind == 'line' else 0)
    return x + by[0], y + by[1]


class Test:
    def __init__(self, program_path, design_path, folder):
        self.program_path = program_path
        self.design = design_path
        self.folder = folder
        self.results = []
        self.desk = None
        self.app = None
        self.window = None           # the design's document window
        self.canvas = None

    # --- where things are ------------------------------------------------------------------
    def mapping(self):
        """Canvas positions at 100 % to screen positions, for the canvas as it lies now."""
        x, y, _, _ = self.app.rect(self.canvas)
        return lambda point: (x + point[0], y + point[1])

    def on_screen(self, point):
        return self.mapping()(point)

    def park(self):
        # The pointer is drawn into the framebuffer: keep it off what is read.
        self.desk.xdotool('mousemove', 0, self.desk.screen().height - 1)

    def look(self, want, what, timeout=10):
        """Waits until want(screen, to_screen) holds for the screen as it now is."""
        self.park()
        try:
            wait_until(lambda: want(self.desk.screen(), self.mapping()), timeout, what)
        except DriverError:
            raise AssertionError(what)

    @staticmethod
    def handle_at(screen, x, y):
        return all(screen.pixel(x + dx, y + dy) == YELLOW for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    @staticmethod
    def yellow_near(screen, x, y):
        return any(screen.pixel(x + dx, y + dy) == YELLOW for dx in range(-6, 7) for dy in range(-6, 7))

    @staticmethod
    def dark(screen, x, y):
        return sum(screen.pixel(x, y)) < 300

    def handles(self, selected, unselected, extra=()):
        """The handles of the selected items at their vertices (and at `extra` points), none near
        the vertices of the others."""
        def want(screen, to_screen):
            points = [p for item in selected for p in vertices(item)] + list(extra)
            return all(self.handle_at(screen, *to_screen(p)) for p in points)
        self.look(want, f'handles at the vertices of {"".join(selected)}')
        screen, at = self.desk.screen(), self.mapping()
        stray = [item for item in unselected if any(self.yellow_near(screen, *at(p)) for p in vertices(item))]
        assert not stray, f'handles drawn at unselected items {stray}'

    def next_actions(self):
        """Captions of the buttons the left column offers for the current page."""
        # The area that holds the Back arrow: a hint page above it has a RichEdit4 of its own.
        panel = self.app.find('back1button').get_parent().get_parent()
        return [b.get_name() for b in self.app.find_all(role='push button', root=panel)
                if b.get_description() not in ('back1button', 'forward1button', 'Label1')]

    def history_commands(self):
        """(Undo, Redo) enabled as the opened Edit menu shows them, and as the tool strip does."""
        entries = self.app.open_menu('Edit')
        menu = tuple(self.app.has(entries[c], 'ENABLED') for c in ('Undo', 'Redo'))
        self.app.close_menu()
        strip = tuple(self.app.has(self.app.find(d), 'ENABLED') for d in ('bmenu6', 'bmenu7'))
        return menu, strip

    def expect_history(self, undo, redo, timeout=5):
        got = None

        def probe():
            nonlocal got
            got = self.history_commands()
            return got == ((undo, redo), (undo, redo))
        try:
            wait_until(probe, timeout, 'Undo and Redo')
        except DriverError:
            if got is None:
                raise
            raise AssertionError(f'Undo, Redo enabled in the Edit menu {got[0]}, on the tool strip {got[1]}; '
                                 f'want {(undo, redo)}')

    def choose(self, title, caption):
        entries = self.app.open_menu(title)
        assert caption in entries, f'no {caption!r} in {title}: {list(entries)}'
        assert self.app.has(entries[caption], 'ENABLED'), f'{title} > {caption} is disabled'
        self.app.click_widget(entries[caption])

    def click(self, item, modifiers=()):
        self.app.click(*self.on_screen(edge_point(item)), modifiers)

    def menu_entry(self, title, submenu, caption):
        """An entry of a menu's submenu, such as File > Export > Exact."""
        entries = self.app.open_menu(title)
        item = entries[submenu]
        self.app.click_widget(item)
        popup = next(c for c in self.app.children(item) if c.get_role() in desktop.MENU_ROLES)
        wait_until(lambda: self.app.has(popup, 'SHOWING') and self.app.rect(popup)[2] > 0, 5, f'the {submenu} menu')
        chosen = next((e for e in self.app.children(popup) if e.get_name().replace('&', '') == caption), None)
        assert chosen is not None, f'no {caption!r} in {title} > {submenu}'
        self.app.click_widget(chosen)

    def export_exact(self, path):
        """File > Export > Exact, the name typed into the save dialog; returns once the file is there."""
        self.menu_entry('File', 'Export', 'Exact')
        box = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(box)
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 30, path)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 60, f'the exported {os.path.basename(path)}')
        time.sleep(0.5)

    def print_dialog_to_file(self, path):
        """The print dialog, open or opening: the PDF file printer, `path`, Print; returns once the
        file is there."""
        dialog = self.app.find(name='Print', role='dialog', timeout=15)
        printers = self.app.find(role='combo box', root=dialog)
        if printers.get_name() != 'Print to File (PDF)':
            self.app.click_widget(printers)
            self.app.click_widget(self.app.find(name='Print to File (PDF)', timeout=5))
        output = self.app.find(name='Output file:', role='text', root=dialog, timeout=5)
        self.app.click_widget(output)
        self.desk.xdotool('key', 'ctrl+a', 'BackSpace')
        self.desk.xdotool('type', '--delay', 30, path)
        self.app.click_widget(self.app.find(name='Print', role='push button', root=dialog))
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 60, f'the printed {os.path.basename(path)}')
        time.sleep(0.5)

    # --- the checks -------------------------------------------------------------------------
    def check(self, title, body):
        started = time.monotonic()
        try:
            body()
            ok, detail = True, ''
        except (AssertionError, DriverError) as e:
            ok, detail = False, str(e) or type(e).__name__
            shot = os.path.join(os.getcwd(), 'e2e-editing-' + title.replace(' ', '-')[:40] + '.png')
            try:
                self.desk.screen().save_png(shot)
                detail += f' (screen: {shot})'
            except OSError:
                pass
        self.results.append(ok)
        print(f'{"PASS" if ok else "FAIL"} {title} ({time.monotonic() - started:.1f} s)'
              + ('' if ok else f' -- {detail}'), flush=True)

    def start_program(self, settings=None):
        """Starts the program on the design with settings of its own (the first-run setup done,
        so that it opens straight into the design, and `settings` besides)."""
        env = {'QUILLMARK_DPI': '96', 'LANG': 'C.UTF-8'}
        for name in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
            env[name] = os.path.join(self.folder, name)
            os.makedirs(env[name], 0o700)
        os.makedirs(os.path.join(env['XDG_CONFIG_HOME'], 'Quillmark Toolbox'))
        with open(os.path.join(env['XDG_CONFIG_HOME'], 'Quillmark Toolbox', 'CustomSettings.conf'), 'w') as f:
            f.write('[General]\nsetupdone=1\n' + ''.join(f'{k}={v}\n' for k, v in (settings or {}).items()))
        self.app = self.desk.start([self.program_path, self.design], env)
        self.window = self.app.find(name='d', role='frame')
        self.canvas = self.app.find('Image1', 'Canvas', root=self.window)

    def still_running(self):
        """Counts a program that ended during the checks as a failure, with its last words."""
        if not self.app.running():
            print(f'the program ended early:\n{self.app.output()[-2000:]}')
            self.results.append(False)

    def save_and_read(self):
        """Saves with Ctrl+S and returns the file's records as the program's own reader gives them."""
        before = os.stat(self.design).st_mtime_ns
        self.app.key('ctrl+s')
        wait_until(lambda: os.stat(self.design).st_mtime_ns != before, 10, 'the file saved')
        dump = subprocess.run([self.program_path, '--dump', self.design], capture_output=True, text=True,
                              timeout=30, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        assert dump.returncode == 0, dump.stderr
        return json.loads(dump.stdout)['records']

    def run(self):
        self.start_program()
        self.check('the design is drawn where the test expects it', self.drawn)
        self.check('a loaded design starts with Undo and Redo disabled', lambda: self.expect_history(False, False))
        self.check('a click on an edge selects the item and switches the page', self.click_selects)
        self.check('shift-click adds a second item', self.shift_click_adds)
        self.check('ctrl-drag selects what lies wholly inside', self.area_selects_inside)
        self.check('shift+ctrl-drag adds what the area crosses', self.area_adds_crossed)
        self.check('dragging the centre handle moves the item as one undo step', self.move_by_centre)
        self.check('edit undo and redo follow the history', self.undo_and_redo)
        self.check('the saved file holds the moved item', self.saved_file)
        self.check('the wheel scrolls the canvas', self.wheel_scrolls)
        self.check('three new designs open inside the workspace', self.three_new_designs)
        self.still_running()

    def drawn(self):
        def want(screen, to_screen):
            return all(self.dark(screen, *to_screen(edge_point(i))) for i in ITEMS)
        self.look(want, 'item outlines at their canvas positions')
        screen, at = self.desk.screen(), self.mapping()
        assert not self.dark(screen, *at(centre('A'))), 'a rectangle is filled dark'
        assert not any(self.yellow_near(screen, *at(p)) for i in ITEMS for p in vertices(i)), \
            'handles before anything was selected'
        assert self.next_actions() == [], f'next actions before a selection: {self.next_actions()}'

    def click_selects(self):
        self.click('A')
        # The one selected item also shows its centre handle.
        self.handles('A', 'BCD', extra=[centre('A')])
        actions = self.next_actions()
        assert 'Start new rectangle' in actions, f'page for one rectangle offers {actions}'

    def shift_click_adds(self):
        self.click('C', ['shift'])
        self.handles('AC', 'BD')
        actions = self.next_actions()
        assert 'Join items' in actions, f'page for two items offers {actions}'

    def area_selects_inside(self):
        # From left of A's right edge, over B and D: A and C only partly inside.
        self.app.drag(self.on_screen((180, 40)), self.on_screen((420, 340)), ['ctrl'])
        self.handles('BD', 'AC')

    def area_adds_crossed(self):
        self.app.drag(self.on_screen((180, 40)), self.on_screen((420, 340)), ['shift', 'ctrl'])
        self.handles('ABCD', '')

    def move_by_centre(self):
        self.click('B')
        self.handles('B', 'ACD', extra=[centre('B')])
        self.app.drag(self.on_screen(centre('B')), self.on_screen(centre('B', MOVE)))
        self.b_at(MOVE)
        # Every handle, the centre one too, goes with the item.
        self.look(lambda s, at: all(self.handle_at(s, *at(p)) for p in vertices('B', MOVE) + [centre('B', MOVE)]),
                  'handles at the moved item')
        assert not self.yellow_near(self.desk.screen(), *self.on_screen(vertices('B')[0])), \
            'a handle stayed where B was'
        self.expect_history(True, False)

    def b_at(self, by):
        """B's outline where `by` puts it, and not where the other of its two places would."""
        other = MOVE if by == (0, 0) else (0, 0)
        self.look(lambda s, at: self.dark(s, *at(edge_point('B', by))) and not self.dark(s, *at(edge_point('B', other))),
                  f'B drawn moved by {by}')

    def undo_and_redo(self):
        self.choose('Edit', 'Undo')
        self.b_at((0, 0))
        self.expect_history(False, True)
        self.choose('Edit', 'Redo')
        self.b_at(MOVE)
        self.expect_history(True, False)
        # The same from the keyboard.
        self.app.key('ctrl+z')
        self.b_at((0, 0))
        self.expect_history(False, True)
        self.app.key('ctrl+alt+z')
        self.b_at(MOVE)
        self.expect_history(True, False)

    def saved_file(self):
        records = self.save_and_read()
        rectangles = sorted(sorted((p[0], p[1]) for p in r['points'])
                            for r in records
                            if r['recordClass'] == 0 and r['kind'] == 1000500)
        want = sorted(sorted(vertices(i, MOVE if i == 'B' else (0, 0))) for i in 'ABD')
        assert rectangles == want, f'rectangles read back: {rectangles}, want {want}'

    def wheel_scrolls(self):
        # The card is taller than the window at 100 %, so the vertical bar is there to move.
        bar = self.app.find('ScrollBarY', root=self.window)
        assert bar.get_current_value() == 0, f'scrolled before the wheel: {bar.get_current_value()}'
        before = self.on_screen(edge_point('D'))
        # The wheel over the middle of the design's window, wherever the panel column puts it.
        x, y, w, h = self.app.rect(self.window)
        over = (x + w // 2, y + h // 2)
        self.app.wheel(*over, down=True, notches=2)
        value = wait_until(lambda: bar.get_current_value(), 5, 'the vertical scroll bar moved')
        now = self.on_screen(edge_point('D'))
        assert before[1] - now[1] == value, f'canvas moved {before[1] - now[1]} px for the scroll bar at {value}'
        # The picture goes with it: D's top edge is where the canvas now puts it, not where it was.
        self.look(lambda s, at: self.dark(s, *at(edge_point('D'))) and not self.dark(s, *before),
                  'D drawn scrolled up')
        self.app.wheel(*over, down=False, notches=2)
        wait_until(lambda: bar.get_current_value() == 0, 5, 'the wheel back up to the top')
        self.look(lambda s, at: self.dark(s, *before), 'D drawn where it started')

    def three_new_designs(self):
        workspace = self.app.find('MDIClient')
        self.choose('File', 'New')
        self.app.key('ctrl+n')
        self.app.key('ctrl+n')

        def windows():
            frames = [f for f in self.app.children(workspace) if f.get_role_name() == 'frame']
            return frames if len(frames) == 4 else None
        frames = wait_until(windows, 10, 'four document windows')
        titles = sorted(f.get_name() for f in frames)
        assert titles == ['Untitled 1', 'Untitled 2', 'Untitled 3', 'd'], titles
        wx, wy, ww, wh = self.app.rect(workspace)
        outside = [(f.get_name(), self.app.rect(f)) for f in frames]
        outside = [(name, (x, y, w, h)) for name, (x, y, w, h) in outside
                   if not (wx <= x and wy <= y and x + w <= wx + ww and y + h <= wy + wh)]
        assert not outside, f'windows leaving the workspace at {(wx, wy, ww, wh)}: {outside}'
        # A window that reached under the workspace's edge would have brought its scroll bars.
        bars = [b for b in self.app.children(workspace)
                if b.get_role_name() == 'scroll bar' and self.app.has(b, 'SHOWING')]
        assert not bars, 'the workspace shows scroll bars'


class TimeUp(BaseException):
    pass


def run_test(make_test, specs, prefix, time_limit):
    """The body of every end-to-end test: a private desktop, a design written from `specs`
    (items in the writer's syntax), make_test(program, design, folder).run() within the time
    limit, and the exit code (77 when a tool is missing)."""
    program, writer = (os.path.abspath(a) for a in sys.argv[1:3])

    def time_up(*_):
        raise TimeUp()
    signal.signal(signal.SIGALRM, time_up)
    signal.alarm(time_limit)
    try:
        desk = desktop.Desktop()
    except Missing as e:
        print(f'skipped: {e} is not installed')
        return SKIPPED
    except (DriverError, TimeUp) as e:
        print(f'FAIL the desktop did not start: {e or "out of time"}\n0 passed, 1 failed')
        return 1
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        design = os.path.join(folder, 'd.qlmk')
        subprocess.run([writer, design] + list(specs), check=True, timeout=30)
        test = make_test(program, design, folder)
        test.desk = desk
        try:
            test.run()
        except TimeUp:
            print(f'FAIL the test did not end within {time_limit} s')
            test.results.append(False)
        except DriverError as e:
            print(f'FAIL {e}')
            test.results.append(False)
        finally:
            signal.alarm(0)
            if test.app:
                test.app.close()
            desk.close()
    passed = sum(test.results)
    print(f'{passed} passed, {len(test.results) - passed} failed')
    return 0 if test.results and all(test.results) else 1


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    specs = [f'{kind}:{x1},{y1},{x2},{y2}' for kind, x1, y1, x2, y2 in ITEMS.values()]
    return run_test(Test, specs, 'quillmark-editing-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
