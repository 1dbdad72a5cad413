"""Windows and files in the real program, from outside: a drop and an export.

usage: windows_test.py QUILLMARK E2E_DESIGN

Opens a design of three rectangles and a line, erases a rectangle and opens a new design in front
of it; then drags the design's own file onto the window from another program, as a file manager
does: the design's window comes forward, no second window opens on the file, and Ctrl+S writes
the design with its change. Then exports the sheet twice with the tool strip's Export button,
typing names without an extension: the first time PNG is chosen in the dialog's list, the second
time the dialog starts on it; both files are PNG pictures named .png.
Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import ITEMS, Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 200
PNG = 'PNG Images (*.png)'


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('an open design dropped onto the window comes forward, one window, saved with its change',
                   self.drop_open_design)
        self.check('export without an extension writes the type chosen, and the type is remembered',
                   self.export_png)
        self.still_running()

    def window_entries(self):
        """(caption, checked) of the Window menu's entries, in their order, two of a name too."""
        self.app.open_menu('Window')
        bar = self.app.find(role='menu bar', root=self.app.main_window())
        title = next(c for c in self.app.children(bar) if c.get_name().replace('&', '') == 'Window')
        popup = next(c for c in self.app.children(title) if c.get_role() in desktop.MENU_ROLES)
        shown = [(e.get_name().replace('&', ''), self.app.has(e, 'CHECKED')) for e in self.app.children(popup)
                 if e.get_role() == desktop.Atspi.Role.MENU_ITEM]
        self.app.close_menu()
        return shown

    def drop(self, path):
        """Drags `path` from a window of another program onto the middle of the workspace."""
        helper = os.path.join(os.path.dirname(os.path.abspath(sys.argv[2])), 'e2e_drag')
        # Its own window on this desktop, whatever platform the tests themselves run on.
        source = self.desk._spawn([helper, path], env=dict(self.desk.env, QT_QPA_PLATFORM='xcb'), stdout=subprocess.PIPE)
        words = desktop._read_line(source.stdout, 20, 'the drag source').split()
        assert words[0] == 'ready', words
        sx, sy, sw, sh = (int(v) for v in words[1:])
        wx, wy, ww, wh = self.app.rect(self.app.find('MDIClient'))
        self.app.drag((sx + sw // 2, sy + sh // 2), (wx + ww // 2, wy + wh // 2), steps=20)
        try:
            code = source.wait(20)
        except subprocess.TimeoutExpired:
            source.kill()
            raise AssertionError('the drag did not end')
        assert code == 0, 'the window did not take the dropped file'

    def drop_open_design(self):
        self.click('A')
        self.app.key('Delete')
        self.app.key('ctrl+n')
        wait_until(lambda: [n for n, _ in self.window_entries()] == ['d', 'Untitled 1'], 10, 'a new design in front')
        assert self.window_entries()[1] == ('Untitled 1', True), self.window_entries()
        self.drop(self.design)
        wait_until(lambda: self.window_entries() == [('d', True), ('Untitled 1', False)], 10,
                   f'the design brought forward, no second window on it: {self.window_entries()}')
        records = self.save_and_read()
        items = [r for r in records if r['recordClass'] == 0 and r['kind'] in (1000200, 1000500)
                 and not r.get('hidden')]
        assert len(items) == len(ITEMS) - 1, f'{len(items)} items saved, want {len(ITEMS) - 1}'

    def export(self, name, choose=None):
        self.app.click_widget(self.app.find('bmenu4'))
        box = self.app.find(name='File name:', role='text', timeout=10)
        if choose:
            types = next((c for c in self.app.find_all(role='combo box')
                          if '*.jpg' in c.get_name() or 'type' in c.get_name().lower()), None)
            assert types, f'no list of types: {[c.get_name() for c in self.app.find_all(role="combo box")]}'
            self.app.click_widget(types)
            self.app.click_widget(self.app.find(name=choose, role='list item', timeout=5))
        self.app.click_widget(box)
        path = os.path.join(self.folder, name)
        # The file dialog has the keyboard: typed as it is, not into the main window.
        self.desk.xdotool('type', '--delay', 30, path)
        self.desk.xdotool('key', 'Return')
        written = path + '.png'
        wait_until(lambda: os.path.exists(written) and os.path.getsize(written) > 0, 30, f'{written}')
        time.sleep(0.5)
        with open(written, 'rb') as f:
            assert f.read(8) == b'\x89PNG\r\n\x1a\n', f'{written} is not a PNG picture'
        assert not os.path.exists(path + '.jpg'), 'a JPEG was written as well'

    def export_png(self):
        self.export('sheet', choose=PNG)
        self.export('again')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    specs = [f'{kind}:{x1},{y1},{x2},{y2}' for kind, x1, y1, x2, y2 in ITEMS.values()]
    return run_test(Test, specs, 'quillmark-windows-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
