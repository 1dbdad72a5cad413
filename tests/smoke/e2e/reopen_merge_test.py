"""A merged design opened again in the real program, driven from outside its process.

usage: reopen_merge_test.py QUILLMARK E2E_DESIGN

The badges design (tests/data/merge/badges.qlmk, a text "${Name} #${#:000}" on a sheet of 10
business cards) is written with a merge record that keeps names.csv beside it, as a saved merged
design is. Started on that file, the window shows the record bar at "Record 1 / 3" and the canvas
shows record 1's name where the text lies: a shorter run of ink than the tokens, which the bar's
switch shows; stepping to record 2 changes it again. Then, with the data file gone, the design
opened from a folder without it (File > Open) says that its data file is missing, with its path,
in a row under the record bar.
Exits 77 (skipped) when a tool is missing.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 180
BADGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'merge', 'badges.qlmk')
TEXT_AT = (20, 60)          # the first card's text, in canvas pixels at 100 %
INK = 300                   # a dark pixel: the sum of its channels below this


def offscreen(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True, timeout=60,
                          env=dict(os.environ, QT_QPA_PLATFORM='offscreen', QUILLMARK_DPI='96')).stdout


def merge_record(path):
    """A merge record (kind 7000000, class 10) whose data file is `path`, relative to the design."""
    b = bytearray(448)
    struct.pack_into('<iiii', b, 0, 10, 7000000, 0, -1)
    struct.pack_into('<I', b, 60, 147483647)
    struct.pack_into('<6i', b, 116, 1, 1, 0, 1, 1, 1)      # version, first, last, copies, start, number
    struct.pack_into('<BBBB', b, 140, 0, 1, 0, 0)           # found delimiter, first row names
    name = path.encode()
    struct.pack_into('<B', b, 144, len(name))
    b[145:145 + len(name)] = name
    return {'recordClass': 10, 'kind': 7000000, 'block': b.hex()}


class Test(EditingTest):
    def run(self):
        self.prepare_design()
        self.start_program()
        self.first = self.tokens = None
        self.check('opened again: the record bar at 1 / 3, the canvas showing record 1', self.first_record)
        self.check('stepping to record 2 changes the canvas', self.second_record)
        self.check('opened where its data file is not: a row under the bar says so, with the path',
                   self.missing)
        self.still_running()

    def prepare_design(self):
        design = json.loads(offscreen(self.program_path, '--dump', BADGES))
        # The text where the test looks for it: its baseline from TEXT_AT, 180 pixels long (the
        # doubles of a record hold canvas pixels times 96 / 25.4).
        for record in design['records']:
            if record['kind'] == 1000100:
                block = bytearray.fromhex(record['block'])
                x, y = TEXT_AT
                struct.pack_into('<4d', block, 72, *(v * 96 / 25.4 for v in (x, y, x + 180, y)))
                record['block'] = block.hex()
        design['records'].append(merge_record('names.csv'))
        source = os.path.join(self.folder, 'merged.json')
        with open(source, 'w') as f:
            json.dump(design, f)
        offscreen(self.program_path, '--build', source, '-o', self.design, '--force')
        self.data = os.path.join(self.folder, 'names.csv')
        with open(self.data, 'w') as f:
            f.write('Name,City\nAl,Oslo\nBeatrice Montgomery,Rome\nCy,Lima\n')

    def record_label(self):
        return self.app.find('mergeRecord', timeout=10).get_name()

    def ink_width(self):
        """How far right the ink of the first card's text reaches from its start."""
        self.park()
        x, y = self.on_screen(TEXT_AT)
        screen = self.desk.screen()
        right = 0
        for py in range(y - 20, y + 6):
            for px in range(x, x + 300):
                if sum(screen.pixel(px, py)) < INK:
                    right = max(right, px - x)
        return right

    def first_record(self):
        wait_until(lambda: self.record_label() == 'Record 1 / 3', 20, 'the record bar at 1 / 3')
        time.sleep(0.5)
        shown = self.ink_width()
        assert shown > 0, 'nothing is drawn where the text lies'
        self.app.click_widget(self.app.find('mergeTokens'))
        wait_until(lambda: self.ink_width() > shown + 20, 5, 'the tokens, longer than "Al #001"')
        self.tokens = self.ink_width()
        self.app.click_widget(self.app.find('mergeTokens'))
        wait_until(lambda: self.ink_width() == shown, 5, 'record 1 shown again')
        self.first = shown

    def second_record(self):
        self.app.click_widget(self.app.find('mergeNext'))
        wait_until(lambda: self.record_label() == 'Record 2 / 3', 5, 'the record bar at 2 / 3')
        wait_until(lambda: self.ink_width() > self.first + 20, 5, 'the longer name of record 2')

    def missing(self):
        """A copy of the design in a folder without names.csv, opened with File > Open."""
        moved = os.path.join(self.folder, 'moved')
        os.makedirs(moved, exist_ok=True)
        shutil.copy(self.design, os.path.join(moved, 'gone.qlmk'))
        self.choose('File', 'Open...')
        name = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(name)
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 20, os.path.join(moved, 'gone.qlmk'))
        self.desk.xdotool('key', 'Return')
        notice = self.app.find('mergeNotice', timeout=20)
        wait_until(lambda: 'is missing' in notice.get_name(), 10, 'the notice of the missing file')
        text = notice.get_name()
        assert os.path.join(moved, 'names.csv') in text and 'values last shown are not shown' in text, text
        assert self.record_label() == 'Record none', self.record_label()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-reopen-merge-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
