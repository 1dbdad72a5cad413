"""An SVG logo in the real program, driven from outside its process.

usage: svg_test.py QUILLMARK E2E_DESIGN

Inserts tests/data/logo.svg (240 x 160: a blue badge on the left) through Insert > Picture as the
entire image, zooms to 300 % with the Zoom menu and reads the screen: the badge's left side goes
from the white card to blue within a pixel, where the picture scaled up from its 100 % bitmap
would pass through paler blues over several. Saves and reads the file back with
`quillmark --dump`: the picture data record is of type 7 and holds the file byte for byte. Exits 77
(skipped) when a tool is missing.
"""

import base64
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import DriverError, wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402
from pictures_test import Test as PicturesTest  # noqa: E402

TIME_LIMIT_S = 150
LOGO = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'logo.svg')
PICTURE_DATA = 5000000
SVG = 7
ZOOM = 3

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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-svg-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
