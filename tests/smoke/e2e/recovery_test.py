"""Recovery copies in the real program, driven from outside its process.

usage: recovery_test.py QUILLMARK E2E_DESIGN

The program starts on a new design with a data folder of its own. Three lines are drawn and the
design is saved with Save As; two more are drawn, and once the recovery copy holds all five the
program is killed (SIGKILL), as a crash would end it. Started again, it lists the design in its
recovery window; Restore shows the five lines in a window whose title marks it modified, and
Ctrl+S writes them to the original file, which takes the copy away. Then a sixth line is drawn,
copied, and the program killed again; the copy is cut short on disk, and the next start lists it
with the warning of a file cut short; Discard removes it. Exits 77 (skipped) when a tool it
needs is missing.
"""

import glob
import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import DriverError, wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 260
LINE_KIND = 1000200
# Canvas pixels at 100 %: one line a row, left to right.
LINES = [((40, y), (200, y)) for y in (60, 120, 180, 240, 300, 360)]


class Test(EditingTest):
    def __init__(self, program_path, design_path, folder):
        super().__init__(program_path, design_path, folder)
        self.saved = os.path.join(folder, 'cards.qlmk')
        self.home = os.path.join(folder, 'home')
        self.recovery = os.path.join(self.home, 'data', 'Quillmark Toolbox', 'Quillmark', 'recovery')
        self.modified_ink = 0

    def run(self):
        self.start('Untitled 1')
        self.check('three lines drawn and saved with Save As', self.draw_and_save)
        self.check('two more lines reach the recovery copy', lambda: self.lines_copied(5))
        self.kill()
        self.start('Untitled 1')
        self.check('after a kill the recovery window lists the design', self.listed)
        self.check('Restore shows the five lines in a window marked modified', self.restored)
        self.check('Save writes the five lines to the original file and the copy goes', self.saved_after_restore)
        self.check('a sixth line reaches the recovery copy', self.sixth_line)
        self.kill()
        self.cut_copy()
        self.start('Untitled 1')
        self.check('a copy cut short is listed with the warning of a file cut short', self.listed_cut_short)
        self.check('Discard removes the copy', self.discarded)
        self.still_running()

    # --- the program ------------------------------------------------------------------------
    def start(self, title):
        """Starts the program on a new design, with the same data and settings folders each time."""
        env = {'QUILLMARK_DPI': '96', 'LANG': 'C.UTF-8', 'HOME': self.home}
        for name, sub in (('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'), ('XDG_CACHE_HOME', 'cache')):
            env[name] = os.path.join(self.home, sub)
            os.makedirs(env[name], 0o700, exist_ok=True)
        settings = os.path.join(env['XDG_CONFIG_HOME'], 'Quillmark Toolbox')
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, 'CustomSettings.conf'), 'w') as f:
            f.write('[General]\nsetupdone=1\n')
        self.app = self.desk.start([self.program_path], env)
        self.find_window(title)

    def find_window(self, title):
        try:
            self.window = self.app.find(name=title, role='frame', timeout=15)
        except DriverError:
            raise AssertionError(f'no window {title!r}: {[f.get_name() for f in self.app.find_all(role="frame")]}')
        self.canvas = self.app.find('Image1', 'Canvas', root=self.window)

    def kill(self):
        """Ends the program as a crash would: no chance to tidy up."""
        os.killpg(self.app.process.pid, signal.SIGKILL)
        self.app.process.wait(10)
        self.app = None

    def dump(self, path):
        """The live lines of a design file as the program's own reader gives them."""
        out = subprocess.run([self.program_path, '--dump', path], capture_output=True, text=True, timeout=30,
                             env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        assert out.returncode == 0, out.stderr
        return [r for r in json.loads(out.stdout)['records']
                if r['recordClass'] == 0 and r['kind'] == LINE_KIND and bytes.fromhex(r['block'])[66] == 0]

    def copies(self):
        return sorted(glob.glob(os.path.join(self.recovery, 'run-*', '*.qlmk')))

    # --- drawing ----------------------------------------------------------------------------
    def dark_near(self, screen, x, y):
        return any(self.dark(screen, x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    def line_shown(self, line):
        (x1, y), (x2, _) = line
        return lambda s, at: all(self.dark_near(s, *at((x, y))) for x in (x1 + 20, (x1 + x2) // 2, x2 - 20))

    def draw(self, lines):
        for line in lines:
            self.choose('Insert', 'Line')
            for point in line:
                self.app.click(*self.on_screen(point))
            self.look(self.line_shown(line), f'a line at y = {line[0][1]}')

    def draw_and_save(self):
        self.draw(LINES[:3])
        self.app.key('ctrl+s')
        box = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(box)
        # The file dialog has the keyboard: typed as it is, not into the main window.
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 30, self.saved)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: os.path.exists(self.saved), 15, 'the saved file')
        self.find_window('cards')
        assert len(self.dump(self.saved)) == 3, 'the saved file does not hold three lines'

    def lines_copied(self, count, lines=None):
        self.draw(lines or LINES[3:count])
        # A few seconds after the last edit the copy follows; it is whole once it reads back.
        def copied():
            found = self.copies()
            try:
                return len(found) == 1 and len(self.dump(found[0])) == count
            except (AssertionError, ValueError):
                return False
        wait_until(copied, 20, f'a recovery copy of {count} lines')
        # A copy lies in the program's data folder, never beside the design.
        assert sorted(glob.glob(os.path.join(self.folder, '*.qlmk'))) == sorted([self.saved, self.design]), \
            os.listdir(self.folder)

    def sixth_line(self):
        self.lines_copied(6, LINES[5:6])

    def cut_copy(self):
        copy = self.copies()[0]
        size = os.path.getsize(copy)
        with open(copy, 'r+b') as f:
            f.truncate(size - 200)       # inside the last line's block

    # --- the recovery window ------------------------------------------------------------------
    def entries(self):
        listing = self.app.find('RecoveryList', timeout=15)
        return [e for e in self.app.find_all(role='list item', root=listing)]

    def listed(self):
        entries = wait_until(self.entries, 10, 'an entry in the recovery list')
        names = [e.get_name() for e in entries]
        assert len(names) == 1 and names[0].startswith('cards') and self.saved in names[0], names

    def restored(self):
        self.app.click_widget(self.app.find('Restore'))
        wait_until(lambda: not self.app.find_all('RecoveryWindow'), 10, 'the recovery window closed')
        # The restored design took the place of the untouched new one.
        self.find_window('cards')
        for line in LINES[:5]:
            self.look(self.line_shown(line), f'the restored line at y = {line[0][1]}')
        self.modified_ink = self.title_ink()

    def title_ink(self):
        """Light pixels of the title text in the design window's title bar. The accessible name
        leaves the modified mark out, so it is read off the screen: the mark adds to the text."""
        self.park()
        x, y, w, _ = self.app.rect(self.window)
        screen = self.desk.screen()
        # Between the window's icon and its three buttons.
        return sum(sum(screen.pixel(px, py)) > 600 for py in range(y + 3, y + 19) for px in range(x + 24, x + w - 70))

    def saved_after_restore(self):
        before = os.stat(self.saved).st_mtime_ns
        self.app.key('ctrl+s')
        wait_until(lambda: os.stat(self.saved).st_mtime_ns != before, 10, 'the original file saved')
        assert len(self.dump(self.saved)) == 5, 'the original file does not hold the five lines'
        # The modified mark that the restored design's title showed is gone.
        wait_until(lambda: 0 < self.title_ink() < self.modified_ink, 10,
                   f'the title without its mark ({self.title_ink()} light pixels, {self.modified_ink} before)')
        wait_until(lambda: not self.copies(), 10, 'the recovery copy removed after the save')

    def listed_cut_short(self):
        entries = wait_until(self.entries, 10, 'an entry in the recovery list')
        names = [e.get_name() for e in entries]
        assert len(names) == 1 and 'ends early' in names[0], names

    def discarded(self):
        copy = self.copies()[0]
        note = copy[:-len('.qlmk')] + '.note'
        assert os.path.exists(note), 'the copy has no note'
        self.app.click_widget(self.app.find('Discard'))

        def yes():
            for box in self.app.find_all(role='alert') + self.app.find_all(role='dialog'):
                buttons = [b for b in self.app.find_all(role='push button', root=box)
                           if b.get_name().replace('&', '') == 'Yes']
                if buttons:
                    return buttons[0]
            return None
        self.app.click_widget(wait_until(yes, 10, 'the question before discarding'))
        wait_until(lambda: not os.path.exists(copy) and not os.path.exists(note), 10, 'the copy and its note removed')
        wait_until(lambda: not self.app.find_all('RecoveryWindow'), 10, 'the recovery window closed')
        # The run the copy came from has nothing left: its folder goes as well.
        assert not os.path.exists(os.path.dirname(copy)), os.listdir(self.recovery)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-recovery-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
