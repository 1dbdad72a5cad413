"""A barcode made in the real program, driven from outside its process, and read by a scanner.

usage: barcode_test.py QUILLMARK E2E_DESIGN

Insert > Barcode; a web address typed into the panel's Data box and QR Code chosen from the
Symbology list; a box dragged on the canvas: the code on the screen scans to the address with
zbarimg. Selected again, its data is replaced and applied with Enter; its box is stretched by a
corner; it scans each time. The design is saved and read back with the program's own reader; the
program is closed and started again on the file: the same code is on the screen, and the sheet
exported from the file scans to the address. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from panels_test import Test as PanelsTest  # noqa: E402

SKIPPED = 77
TIME_LIMIT_S = 240
BARCODE_KIND = 1006000
FIRST_URL = 'https://example.org/'
URL = 'https://example.org/cards?id=42'

# Canvas pixels at 100 %: the box as dragged, and its lower right corner after the stretch.
BOX = ((60, 60), (200, 200))
STRETCHED = (260, 260)
EMPTY = (30, 330)            # a click there selects nothing, in sight at the window's first width


def box_of(record):
    b = bytes.fromhex(record['block'])
    return struct.unpack_from('<iiii', b, 16)


class Test(EditingTest):
    pick = PanelsTest.pick

    def __init__(self, program_path, design_path, folder, zbarimg):
        super().__init__(program_path, design_path, folder)
        self.zbarimg = zbarimg
        self.runs = 0

    def start(self):
        # Each start has settings folders of its own.
        self.runs += 1
        self.folder = os.path.join(os.path.dirname(self.design), f'run{self.runs}')
        os.makedirs(self.folder)
        self.start_program()

    def run(self):
        self.start()
        self.check('insert barcode: the address typed and QR Code chosen, a box dragged, a code that scans',
                   self.make_code)
        self.check('new data applied with enter scans', self.new_data)
        self.check('a corner stretches the code and it still scans', self.stretch)
        self.check('the saved file holds the code, its data and its box', self.saved)
        self.check('closed and opened again, the same code scans', self.reopen)
        self.check('the sheet exported from the file scans to the address', self.exported)
        self.still_running()

    # --- reading the codes ------------------------------------------------------------------
    def scan(self, picture):
        out = subprocess.run([self.zbarimg, '--quiet', '--raw', picture], capture_output=True, timeout=60)
        return out.stdout.decode('utf-8', 'replace').splitlines()

    def scan_canvas(self, corner):
        """What zbarimg reads in the canvas from its origin to `corner` (and a margin)."""
        self.park()
        x, y = self.on_screen((0, 0))
        shot = os.path.join(self.folder, 'canvas.png')
        self.desk.screen().save_png(shot, (x, y, corner[0] + 40, corner[1] + 40))
        return self.scan(shot)

    def expect_scan(self, corner, data, what):
        got = []

        def probe():
            got[:] = self.scan_canvas(corner)
            return got == [data]
        try:
            wait_until(probe, 10, what)
        except Exception:
            raise AssertionError(f'{what}: zbarimg read {got}, want {[data]}')

    def deselect(self):
        # Handles drawn over a selected code would hide modules from the scanner.
        self.app.click(*self.on_screen(EMPTY))

    def select(self):
        self.app.click(*self.on_screen((BOX[0][0] + 30, BOX[0][1] + 30)))
        wait_until(lambda: self.app.find('Data', role='text').get_text(0, -1), 10, 'the code\'s data in the panel')

    # --- the checks -------------------------------------------------------------------------
    def make_code(self):
        self.choose('Insert', 'Barcode')
        # What the tool's page holds goes to the next code drawn.
        data = self.app.find('Data', role='text', timeout=10)
        self.app.click_widget(data)
        self.desk.xdotool('type', '--delay', 40, FIRST_URL)
        self.pick('Symbology', 'QR Code')
        self.app.drag(self.on_screen(BOX[0]), self.on_screen(BOX[1]))
        # The new code is selected: its corners carry handles.
        corners = [BOX[0], (BOX[1][0], BOX[0][1]), BOX[1], (BOX[0][0], BOX[1][1])]
        self.look(lambda s, at: all(self.handle_at(s, *at(p)) for p in corners), 'handles at the corners of the box')
        self.expect_history(True, False)
        self.deselect()
        self.expect_scan(BOX[1], FIRST_URL, 'the new code on the screen')

    def new_data(self):
        self.select()
        data = self.app.find('Data', role='text')
        assert data.get_text(0, -1) == FIRST_URL, f'the panel shows {data.get_text(0, -1)!r}'
        self.app.click_widget(data)
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 40, URL)
        self.desk.xdotool('key', 'Return')
        self.deselect()
        self.expect_scan(BOX[1], URL, 'the code with its new data on the screen')

    def stretch(self):
        self.select()
        self.app.drag(self.on_screen(BOX[1]), self.on_screen(STRETCHED))
        self.look(lambda s, at: self.handle_at(s, *at(STRETCHED)), 'a handle at the stretched corner')
        self.deselect()
        self.expect_scan(STRETCHED, URL, 'the stretched code on the screen')

    def saved(self):
        records = [r for r in self.save_and_read() if r['recordClass'] == 0 and r['kind'] == BARCODE_KIND]
        assert len(records) == 1, f'{len(records)} barcode records'
        assert records[0]['text'] == URL, f'data read back: {records[0]["text"]!r}'
        box = box_of(records[0])
        want = BOX[0] + STRETCHED
        assert box == want, f'box read back: {box}, want {want}'

    def reopen(self):
        self.app.close()
        self.app = None
        self.start()
        self.expect_scan(STRETCHED, URL, 'the code on the screen after opening the file again')

    def exported(self):
        sheet = os.path.join(self.folder, 'sheet.png')
        subprocess.run([self.program_path, '--export', sheet, self.design, '--dpi-sheet', '300'], check=True,
                       capture_output=True, timeout=60, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        got = self.scan(sheet)
        assert got == [URL], f'zbarimg read {got} in the exported sheet'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    zbarimg = shutil.which('zbarimg')
    if not zbarimg:
        print('skipped: zbarimg is not installed')
        return SKIPPED
    return run_test(lambda program, design, folder: Test(program, design, folder, zbarimg), [],
                    'quillmark-barcode-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
