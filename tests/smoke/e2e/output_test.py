"""Page setup, print-area selection, preview and export in the real program, from outside.

usage: output_test.py QUILLMARK E2E_DESIGN

Sets the design up as Business Cards, 10 per page, in millimetres (File > Page Setup); draws a
rectangle on the card; opens File > Print Preview, leaves two cards out of the print-area
selection, previews and exports the preview as a BMP picture; the picture holds eight
rectangles where the layout's rows and columns put them, none where the two left-out cards are.
Then exports the design as a PDF (File > Export > Exact): the rectangle is a path on every card,
the file holds no picture. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 200
LEFT_OUT = {(0, 1), (3, 0)}          # (row, column) of the cards clicked out of the print


def read_bmp(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24-bit BMP file."""
    data = open(path, 'rb').read()
    assert data[:2] == b'BM', 'not a BMP file'
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    assert bits == 24, f'{bits} bits per pixel'
    stride = (width * 3 + 3) & ~3
    top_down = height < 0
    height = abs(height)

    def pixel(x, y):
        row = y if top_down else height - 1 - y
        at = offset + row * stride + 3 * x
        b, g, r = data[at:at + 3]
        return r, g, b
    return width, height, pixel


def read_ppm(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of a binary PPM file, as pdftoppm writes it."""
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b'P6', fields[0]
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]

    def pixel(x, y):
        i = 3 * (y * width + x)
        return tuple(pixels[i:i + 3])
    return width, height, pixel


def dark_blobs(width, height, pixel, block=6):
    """Centres of the groups of drawn pixels (anything clearly not white: the preview is
    resampled, so a thin black line comes out grey), found on a coarse grid of blocks."""
    cols, rows = (width + block - 1) // block, (height + block - 1) // block
    dark = set()
    for by in range(rows):
        for bx in range(cols):
            if any(sum(pixel(x, y)) < 690 for y in range(by * block, min(height, by * block + block))
                   for x in range(bx * block, min(width, bx * block + block))):
                dark.add((bx, by))
    blobs = []
    while dark:
        stack = [dark.pop()]
        members = []
        while stack:
            b = stack.pop()
            members.append(b)
            for d in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1)):
                n = (b[0] + d[0], b[1] + d[1])
                if n in dark:
                    dark.remove(n)
                    stack.append(n)
        blobs.append((sum(m[0] for m in members) * block / len(members),
                      sum(m[1] for m in members) * block / len(members)))
    return blobs


def clusters(values, gap):
    out = []
    for v in sorted(values):
        if not out or v - out[-1][-1] > gap:
            out.append([v])
        else:
            out[-1].append(v)
    return [sum(c) / len(c) for c in out]


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('the design becomes Business Cards, 10 per page, in millimetres', self.page_setup)
        self.check('two cards left out, previewed and exported: eight rectangles where the layout puts them',
                   self.preview_and_export)
        if shutil.which('pdftoppm') and shutil.which('pdfimages'):
            self.check('exported as a PDF: the rectangle as a path on every card, no picture in the file',
                       self.export_pdf)
        self.still_running()

    def page_setup(self):
        self.menu_entry('File', 'Page Setup', 'd')      # the design's own page setup
        self.app.click_widget(self.app.find(name='Business Cards', role='push button'))
        self.app.click_widget(self.app.find('unitsBox'))
        self.app.click_widget(self.app.find(name='Millimeters'))
        wait_until(lambda: self.app.find('unitsBox').get_name() == 'Millimeters', 5, 'millimetres chosen')
        preset = self.app.find('presetBox').get_name()
        assert '10 per page' in preset, f'quick select shows {preset!r}'
        self.app.click_widget(self.app.find(name='Apply', role='push button'))
        self.choose('Insert', 'Rectangle')
        for p in ((30, 30), (150, 30), (150, 90)):
            self.app.click(*self.on_screen(p))

    def preview_and_export(self):
        self.choose('File', 'Print Preview')
        picture = self.app.find('Image3')
        x, y, w, h = self.app.rect(picture)
        screen = self.desk.screen()

        def red(px):
            return px[0] > 200 and px[1] < 60 and px[2] < 60
        xs = [i for i in range(x, x + w) if red(screen.pixel(i, y + h // 2))]
        assert xs, 'no card outlines in the print-area selection'
        middle = (xs[0] + xs[-1]) // 2
        ys = [j for j in range(y, y + h) if red(screen.pixel(middle + 3, j))]
        cols, rows = clusters(xs, 1), clusters(ys, 1)
        assert (len(cols), len(rows)) == (3, 6), f'card edges at x {cols}, y {rows}'
        for row, col in sorted(LEFT_OUT):
            self.app.click(round((cols[col] + cols[col + 1]) / 2), round((rows[row] + rows[row + 1]) / 2))
        self.app.click_widget(self.app.find(name='Preview', role='push button'))
        export = self.app.find('exportButton', timeout=60)
        self.app.click_widget(export)
        name = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(name)
        path = os.path.join(self.folder, 'preview.bmp')
        # The file dialog has the keyboard: typed as it is, not into the main window.
        self.desk.xdotool('type', '--delay', 30, path)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, 'the exported picture')
        time.sleep(0.5)
        width, height, pixel = read_bmp(path)
        blobs = dark_blobs(width, height, pixel)
        assert len(blobs) == 8, f'{len(blobs)} rectangles at {[(round(x), round(y)) for x, y in blobs]} in the exported {width}x{height} picture'
        columns = clusters([b[0] for b in blobs], width / 8)
        lines = clusters([b[1] for b in blobs], height / 16)
        assert (len(columns), len(lines)) == (2, 5), f'rectangles in columns {columns} and rows {lines}'
        at = {(min(range(5), key=lambda r: abs(lines[r] - by)), min(range(2), key=lambda c: abs(columns[c] - bx)))
              for bx, by in blobs}
        missing = {(r, c) for r in range(5) for c in range(2)} - at
        assert missing == LEFT_OUT, f'cards without a rectangle: {sorted(missing)}, want {sorted(LEFT_OUT)}'


    def export_pdf(self):
        # The preview's window lies over the main window's menus.
        self.app.click_widget(self.app.find(name='Cancel', role='push button'))
        wait_until(lambda: not self.app.find_all('exportButton'), 10, 'the preview closed')
        path = os.path.join(self.folder, 'cards.pdf')
        self.export_exact(path)
        images = subprocess.run(['pdfimages', '-list', path], capture_output=True, text=True, check=True).stdout
        assert len(images.splitlines()) == 2, f'the PDF holds pictures:\n{images}'
        subprocess.run(['pdftoppm', '-r', '30', '-singlefile', path, os.path.join(self.folder, 'cards')], check=True)
        width, height, pixel = read_ppm(os.path.join(self.folder, 'cards.ppm'))
        blobs = dark_blobs(width, height, pixel, block=2)
        assert len(blobs) == 10, f'{len(blobs)} rectangles at {[(round(x), round(y)) for x, y in blobs]} on the page'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-output-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
