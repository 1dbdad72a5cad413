"""Labels that land on the stock: a Herma 4101 sheet printed from the real program, from outside.

usage: stock_placement_test.py QUILLMARK E2E_DESIGN

Types "Herma 4101" into the page-setup window's "Stock" box (every row of the form keeps its
height while the list of matches shows), chooses the sheet and applies it; draws a small filled
square at the label's top-left corner and prints the sheet to a PDF file through the print
dialog. In the file rasterised at 300 dpi, the square of every card of the last row (row 22)
sits within 0.1 mm of where the template file puts that label: 10.5 mm + 21 x 12.65 mm down.
Exits 77 (skipped) when a tool or the label-template database it needs is missing.
"""

import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from output_test import read_ppm  # noqa: E402
from stock_test import sheet_installed  # noqa: E402

TIME_LIMIT_S = 240
STOCK = 'Herma 4101'
PART = '4101'
# The template's own numbers (herma-iso-templates.xml): 4 x 22 labels of 43.2 x 10.3 mm.
X0_MM, Y0_MM, DX_MM, DY_MM, ACROSS, DOWN = 18.6, 10.5, 43.2, 12.65, 4, 22
DPI = 300
TOLERANCE_MM = 0.1
RECTANGLE_KIND = 1000500
# The rectangle tool draws black squares filled in their line colour, with the thinnest line.
SETTINGS = {'polycolor': 0, 'polyfill': -2, 'polywidth': '0.1'}


def coverage(px):
    """How much of a pixel the black square covers, from its grey."""
    return max(0.0, min(1.0, 1 - sum(px) / (3 * 255)))


class Test(EditingTest):
    def run(self):
        self.start_program(SETTINGS)
        self.check(f'"{STOCK}" chosen in the Stock search and applied, no row of the form squeezed meanwhile',
                   self.choose_stock)
        self.check('a filled square drawn at the label\'s top-left corner', self.draw_square)
        self.check('printed to a PDF: the squares of the last row within 0.1 mm of the template\'s labels',
                   self.last_row_lands)
        self.still_running()

    def choose_stock(self):
        self.menu_entry('File', 'Page Setup', 'd')
        self.app.click_widget(self.app.find(name='Labels', role='push button'))
        self.app.click_widget(self.app.find('stockBox', 'Stock'))
        self.desk.xdotool('type', '--delay', 40, STOCK)
        matches = self.app.find('stockList', timeout=20)
        cell = wait_until(lambda: (self.app.find_all(name=PART, root=matches) or [None])[0], 20,
                          f'{PART} among the matches')
        self.app.click_widget(cell)
        wait_until(lambda: PART in self.app.find('stockName').get_name(), 10, 'the stock named in the window')
        # With the list and the sheet's name under it, the boxes below keep their height: none
        # is squeezed away (the top margin's was).
        time.sleep(0.5)
        for index in range(12):
            box = self.app.find_all(f'value{index}')
            if box:
                height = self.app.rect(box[0])[3]
                assert height >= 12, f'the box value{index} is {height} pixels high while the stock list shows'
        self.app.click_widget(self.app.find(name='Apply', role='push button'))
        time.sleep(0.5)

    def square(self):
        rects = [r for r in self.save_and_read() if r['recordClass'] == 0 and r['kind'] == RECTANGLE_KIND]
        assert len(rects) == 1, f'{len(rects)} rectangles saved'
        min_x, _, min_y, _ = struct.unpack_from('<4i', bytes.fromhex(rects[0]['block']), 32)
        return min_x, min_y

    def draw_square(self):
        self.choose('Insert', 'Rectangle')
        # The card's corner is the canvas's origin: a side along the card's top, then its height.
        for p in ((0, 0), (8, 0), (8, 8)):
            self.app.click(*self.on_screen(p))
        self.square_at = self.square()
        assert self.square_at == (0, 0), f'the square starts at {self.square_at} on the canvas, not at the corner'

    def last_row_lands(self):
        self.choose('File', 'Print...')
        # A sheet of 88 labels: the print-area selection first, then the print dialog.
        self.app.click_widget(self.app.find('Image1', 'Print', timeout=10))
        path = os.path.join(self.folder, 'sheet.pdf')
        self.print_dialog_to_file(path)
        stem = path[:-4]
        subprocess.run(['pdftoppm', '-r', str(DPI), '-singlefile', path, stem], check=True, timeout=60)
        width, height, pixel = read_ppm(stem + '.ppm')
        per_mm = DPI / 25.4
        row = DOWN - 1
        worst = 0.0
        for column in range(ACROSS):
            want = ((X0_MM + column * DX_MM) * per_mm, (Y0_MM + row * DY_MM) * per_mm)
            # The square's left edge along a row through its middle, and its top edge along a
            # column: the first pixel it covers, less what of that pixel it leaves white.
            mid_x, mid_y = int(want[0]) + 8, int(want[1]) + 8
            window = range(-40, 40)
            left = next((x for x in (int(want[0]) + d for d in window) if coverage(pixel(x, mid_y)) > 0.05), None)
            top = next((y for y in (int(want[1]) + d for d in window) if coverage(pixel(mid_x, y)) > 0.05), None)
            assert left is not None and top is not None, f'no square near {want} (column {column + 1})'
            edge = (left + 1 - coverage(pixel(left, mid_y)), top + 1 - coverage(pixel(mid_x, top)))
            off = ((edge[0] - want[0]) / per_mm, (edge[1] - want[1]) / per_mm)
            worst = max(worst, max(abs(off[0]), abs(off[1])))
            assert abs(off[0]) <= TOLERANCE_MM and abs(off[1]) <= TOLERANCE_MM, \
                f'the square of row {row + 1}, column {column + 1} is {off[0]:+.3f}, {off[1]:+.3f} mm off the label'
        print(f'  the last row\'s squares lie within {worst:.3f} mm of the template\'s labels', flush=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not shutil.which('pdftoppm'):
        print('skipped: pdftoppm (poppler-utils) is not installed')
        return 77
    if not sheet_installed():
        print('skipped: the label-template database (glabels-data) is not installed')
        return 77
    return run_test(Test, [], 'quillmark-stock-placement-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
