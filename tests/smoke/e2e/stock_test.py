"""Stock by part number, crop marks and printer calibration in the real program, from outside.

usage: stock_test.py QUILLMARK E2E_DESIGN

Types a part number into the page-setup window's "Stock" box, chooses the sheet and applies it:
the design has the sheet's card size, and the print-area selection shows every label of the sheet.
Draws a rectangle, asks for crop marks and prints to a PDF file through the print dialog; then sets
a calibration offset of 2 mm right for printing to a file (File > Printer Calibration) and prints
again: the drawing sits 2 mm further right. Exported as a PDF, the sheet has the crop marks in its
margins. Exits 77 (skipped) when a tool or the label-template database it needs is missing.
"""

import glob
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from output_test import clusters, read_ppm  # noqa: E402
import subprocess  # noqa: E402

TIME_LIMIT_S = 240
PART = '5371'                  # 2 x 5 business cards of 3.5 x 2 in on US Letter
CARD_IN = (3.5, 2.0)
MARGIN_IN = (0.75, 0.5)        # left and top
CARDS = (2, 5)                 # across, down
RASTER_DPI = 100


def sheet_installed():
    return any(glob.glob(os.path.join(d, 'libglabels-3.0', 'templates', '*-templates.xml'))
               for d in os.environ.get('XDG_DATA_DIRS', '/usr/local/share:/usr/share').split(':') if d)


def dark(px):
    return sum(px) < 384


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check(f'"{PART}" typed into Stock, chosen and applied: the design has its card size',
                   self.choose_stock)
        self.check('the print-area selection shows every card of the sheet', self.every_card)
        self.check('printed to a PDF, then again with 2 mm right for printing to a file: the drawing sits 2 mm '
                   'further right', self.calibrated_print)
        self.check('exported as a PDF: crop marks in the margins', self.exported_marks)
        self.still_running()

    # --- helpers ----------------------------------------------------------------------------
    def type_into(self, text):
        """Typed into whichever window has the keyboard (a dialog's box clicked before)."""
        self.desk.xdotool('type', '--delay', 40, text)
        time.sleep(0.3)

    def replace_text(self, acc, text):
        self.app.click_widget(acc)
        self.desk.xdotool('key', 'ctrl+a', 'BackSpace')
        self.type_into(text)

    def rasterised(self, pdf):
        stem = pdf[:-4]
        subprocess.run(['pdftoppm', '-r', str(RASTER_DPI), '-singlefile', pdf, stem], check=True, timeout=60)
        return read_ppm(stem + '.ppm')

    def print_to_file(self, name):
        """OK in the print-area selection opens the print dialog; the sheet goes to a PDF file."""
        self.choose('File', 'Print...')
        marks = self.app.find('cropMarksBox', timeout=10)
        if not self.app.has(marks, 'CHECKED'):
            # Kept with the design for the export to come.
            self.app.click_widget(marks)
            wait_until(lambda: self.app.has(self.app.find('cropMarksBox'), 'CHECKED'), 5, 'crop marks chosen')
        # The host window's action button, captioned "Print" here.
        self.app.click_widget(self.app.find('Image1', 'Print'))
        path = os.path.join(self.folder, name)
        self.print_dialog_to_file(path)
        return path

    # --- the checks -------------------------------------------------------------------------
    def choose_stock(self):
        self.menu_entry('File', 'Page Setup', 'd')      # the design's own page setup
        # The form with the "Stock" box follows the choice of a design type.
        self.app.click_widget(self.app.find(name='Business Cards', role='push button'))
        self.app.click_widget(self.app.find('stockBox', 'Stock'))
        self.type_into(PART)
        matches = self.app.find('stockList', timeout=20)
        cell = wait_until(lambda: (self.app.find_all(name=PART, root=matches) or [None])[0], 20,
                          f'{PART} among the matches')
        self.app.click_widget(cell)
        wait_until(lambda: PART in self.app.find('stockName').get_name(), 10, 'the stock named in the window')
        self.app.click_widget(self.app.find(name='Apply', role='push button'))
        time.sleep(0.5)
        header = self.save_and_read()[0]
        # The page values are the header's text: paper width and height, then the card's.
        values = re.split(r'[^0-9.,-]', header['text'])
        numbers = []
        for v in values:
            try:
                numbers.append(float(v.replace(',', '.')))
            except ValueError:
                numbers.append(None)
        assert tuple(numbers[2:4]) == CARD_IN, f'the page values are {values[:6]}, want a card of {CARD_IN} in'

    def every_card(self):
        self.choose('Insert', 'Rectangle')
        for p in ((30, 30), (150, 30), (150, 90)):
            self.app.click(*self.on_screen(p))
        self.choose('File', 'Print...')
        picture = self.app.find('Image3', timeout=10)
        x, y, w, h = self.app.rect(picture)
        self.park()
        screen = self.desk.screen()

        def red(px):
            return px[0] > 200 and px[1] < 60 and px[2] < 60
        xs = [i for i in range(x, x + w) if red(screen.pixel(i, y + h // 2))]
        assert xs, 'no card outlines in the print-area selection'
        middle = (xs[0] + xs[-1]) // 2
        ys = [j for j in range(y, y + h) if red(screen.pixel(middle + 5, j))]
        cols, rows = clusters(xs, 2), clusters(ys, 2)
        assert (len(cols) - 1, len(rows) - 1) == CARDS, f'card edges at x {cols}, y {rows}: want {CARDS} cards'
        self.app.click_widget(self.app.find(name='Cancel', role='push button'))

    def calibrated_print(self):
        plain = self.print_to_file('plain.pdf')
        self.choose('File', 'Printer Calibration...')
        dialog = self.app.find('PrinterCalibration', timeout=10)
        printers = self.app.find('printerBox', root=dialog)
        if printers.get_name() != 'Print to File (PDF)':
            self.app.click_widget(printers)
            self.app.click_widget(self.app.find(name='Print to File (PDF)', timeout=5))
        self.replace_text(self.app.find('offsetXBox', root=dialog), '2')
        self.app.click_widget(self.app.find(name='OK', role='push button', root=dialog))
        wait_until(lambda: not self.app.find_all('PrinterCalibration'), 10, 'the calibration dialog closed')
        moved = self.print_to_file('moved.pdf')

        def first_dark_column(pdf):
            width, height, pixel = self.rasterised(pdf)
            return next((x for x in range(width) if any(dark(pixel(x, y)) for y in range(0, height, 2))), None)
        a, b = first_dark_column(plain), first_dark_column(moved)
        assert a is not None and b is not None, 'nothing printed'
        want = 2 / 25.4 * RASTER_DPI
        assert abs((b - a) - want) <= 1.5, f'the drawing starts at column {a}, then at {b}: want {want:.1f} further right'

    def exported_marks(self):
        path = os.path.join(self.folder, 'sheet.pdf')
        self.export_exact(path)
        width, height, pixel = self.rasterised(path)
        left = round(MARGIN_IN[0] * RASTER_DPI)
        top = round(MARGIN_IN[1] * RASTER_DPI)
        # Marks in the left margin along the cards' horizontal edges, and in the top margin along
        # the vertical ones: all the dark there is.
        rows = [y for y in range(height) if any(dark(pixel(x, y)) for x in range(0, left - 3))]
        columns = [x for x in range(width) if any(dark(pixel(x, y)) for y in range(0, top - 3))]
        edges_down = [top + k * CARD_IN[1] * RASTER_DPI for k in range(CARDS[1] + 1)]
        edges_across = [left + k * CARD_IN[0] * RASTER_DPI for k in range(CARDS[0] + 1)]
        got_rows, got_columns = clusters(rows, 3), clusters(columns, 3)
        assert len(got_rows) == len(edges_down) and all(abs(g - e) <= 2 for g, e in zip(got_rows, edges_down)), \
            f'marks in the left margin at y {got_rows}, want {edges_down}'
        assert len(got_columns) == len(edges_across) and all(abs(g - e) <= 2 for g, e in zip(got_columns, edges_across)), \
            f'marks in the top margin at x {got_columns}, want {edges_across}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not shutil.which('pdftoppm'):
        print('skipped: pdftoppm (poppler-utils) is not installed')
        return 77
    if not sheet_installed():
        print('skipped: the label-template database (glabels-data) is not installed')
        return 77
    return run_test(Test, [], 'quillmark-stock-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
