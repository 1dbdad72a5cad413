"""An SVG logo in the real program, driven from outside its process.

usage: svg_test.py QUILLMARK E2E_DESIGN

Inserts tests/data/logo.svg (240 x 160: a blue badge on the left) through Insert > Picture as the
entire image, zooms to 300 % with the Zoom menu and reads the screen: the badge's left side goes
from the white card to blue within a pixel, where the picture scaled up from its 100 % bitmap
would pass through paler blues over several. Saves and reads the file back with
`quillmark --dump`: the picture data record is of type 7 and holds the file byte for byte. Then
types a text beside it and exports the design as a PDF with File > Export > Exact: the text's font
is embedded, `pdftotext` finds the text, and the page rasterised by `pdftoppm` at 300 dpi differs
from the same design exported as a picture at 300 dpi by antialiasing only. Exits 77 (skipped)
when a tool is missing.
"""

import base64
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import DriverError, wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from output_test import read_bmp, read_ppm  # noqa: E402
from pictures_test import Test as PicturesTest  # noqa: E402

TIME_LIMIT_S = 240
LOGO = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'logo.svg')
PICTURE_DATA = 5000000
SVG = 7
ZOOM = 3
TEXT = 'Badge Works'
TEXT_AT = (60, 250)         # below the logo, in canvas pixels at 100 %
PDF_DPI = 300
# Mean difference per channel (of 255) between the PDF rasterised and the exported picture: the
# two differ in antialiasing along edges and glyphs only.
MEAN_LIMIT = 2.0

def close(p, q, tolerance):
    return max(abs(a - b) for a, b in zip(p, q)) <= tolerance


def badge_edge(row):
    """Where a row crosses the badge's left side (x = 8 of the logo, a whole pixel), the pixels
    between the last light one of the card (its faint shadow included) and the first of the
    badge's blue; None when the row does not cross it. Drawn from the vectors at 300 % the side
    is a step, at most one pixel of partial cover; scaled up from a bitmap it is a ramp."""
    x = 0
    while x < len(row) - 60:
        blue = row[x]
        if blue[2] - blue[0] < 60 or not all(close(row[x + i], blue, 12) for i in range(60)):
            x += 1
            continue
        first = x
        while first > 0 and close(row[first - 1], blue, 24):
            first -= 1
        light = next((i for i in range(first - 1, max(-1, first - 12), -1) if min(row[i]) >= 200), None)
        # The card lies left of the side, wider than anything light inside the badge.
        if light is not None and light >= 20 and all(min(row[i]) >= 200 for i in range(light - 20, light)):
            return first - light - 1
        x += 60
    return None


class Test(PicturesTest):
    def run(self):
        self.start_program()
        self.check('the SVG logo goes in as the entire image', self.insert_logo)
        self.check('at 300 % the logo is drawn from its vectors: sharp edges', self.sharp_at_300)
        self.check('the saved file holds the SVG byte for byte', self.saved_svg)
        if all(shutil.which(t) for t in ('pdftoppm', 'pdffonts', 'pdftotext')):
            self.check('exported as a PDF: the font embedded, the text found, the page as the exported picture',
                       self.export_pdf)
        self.still_running()

    def insert_logo(self):
        self.open_dialog_choose(os.path.abspath(LOGO))
        try:
            host, _ = self.editor()
            assert self.app.find('ZoomPercent', root=host).get_name() == '100%'
            self.insert(host)
        finally:
            if self.app.find_all('TPict'):
                self.app.click_widget(self.app.find('Image2', 'Cancel'))

    def sharp_at_300(self):
        self.choose('Zoom', f'{ZOOM * 100}%')
        x, y, w, h = self.app.rect(self.canvas)
        found = []

        def crossing():
            nonlocal found
            self.park()
            screen = self.desk.screen()
            found = [e for e in (badge_edge([screen.pixel(sx, sy) for sx in range(x, x + w)])
                                 for sy in range(y, y + h, 3)) if e is not None]
            return len(found) >= 20      # its straight side is 100 logo pixels long
        try:
            wait_until(crossing, 15, "the logo's badge at 300 %")
        except DriverError:
            raise AssertionError(f'{len(found)} rows of the canvas cross the badge\'s left side')
        # Where the side turns into the rounded corners a curve crosses the row at a slant and
        # passes through a few pixels of partial cover; along the straight side none may.
        blurred = [e for e in found if e > 1]
        assert len(blurred) <= len(found) // 10, \
            f'the edge passes through {sorted(set(blurred))} pixels of grey in {len(blurred)} of {len(found)} rows'

    def saved_svg(self):
        records = self.save_and_read()
        pictures = [r for r in records if r['recordClass'] == 6 and r['kind'] == PICTURE_DATA]
        assert len(pictures) == 1, f'{len(pictures)} picture data records'
        block = bytes.fromhex(pictures[0]['block'])
        assert struct.unpack_from('<i', block, 285)[0] == SVG, 'picture type'
        with open(LOGO, 'rb') as f:
            logo = f.read()
        stored = base64.b64decode(pictures[0]['pictureBase64'])
        assert stored == logo, f'the record holds {len(stored)} bytes, the logo has {len(logo)}'


    def export_pdf(self):
        self.choose('Zoom', '100%')
        self.choose('Insert', 'Text')
        self.app.click(*self.on_screen(TEXT_AT))
        self.app.type_text(TEXT)
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer ends the typing
        self.save_and_read()
        path = os.path.join(self.folder, 'logo.pdf')
        self.export_exact(path)

        def run(*argv):
            return subprocess.run(argv, capture_output=True, text=True, check=True, timeout=60,
                                  env=dict(os.environ, QT_QPA_PLATFORM='offscreen')).stdout
        fonts = run('pdffonts', path).splitlines()[2:]
        assert fonts and all(line.split()[-5] == 'yes' for line in fonts), 'fonts:\n' + '\n'.join(fonts)
        words = ' '.join(run('pdftotext', path, '-').split())
        assert TEXT in words, f'pdftotext finds {words!r}'
        picture = os.path.join(self.folder, 'logo.bmp')
        run(self.program_path, '--export', picture, '--dpi-sheet', str(PDF_DPI), self.design)
        run('pdftoppm', '-r', str(PDF_DPI), '-singlefile', path, os.path.join(self.folder, 'logo'))
        pw, ph, from_picture = read_bmp(picture)
        qw, qh, from_pdf = read_ppm(os.path.join(self.folder, 'logo.ppm'))
        assert abs(pw - qw) <= 1 and abs(ph - qh) <= 1, f'the picture is {pw}x{ph}, the PDF page {qw}x{qh}'
        total = count = 0
        for y in range(0, min(ph, qh), 2):
            for x in range(0, min(pw, qw), 2):
                a, b = from_picture(x, y), from_pdf(x, y)
                total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
                count += 3
        mean = total / count
        print(f'  the PDF at {PDF_DPI} dpi against the exported picture: mean difference {mean:.2f} of 255')
        assert mean <= MEAN_LIMIT, f'mean difference {mean:.2f}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-svg-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
