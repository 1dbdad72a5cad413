"""The back of the card in the real program, from outside.

usage: backside_test.py QUILLMARK E2E_DESIGN

Sets the design up as Business Cards, 10 per page, in millimetres, with a rectangle at the top
left of the card's front; Zoom > Back shows an empty back, on which a smaller rectangle (the
logo) goes at the bottom right, and the front's rectangle is not on the canvas then. The
print-area selection leaves the top left card out and chooses "Both": the preview shows the
backs right of the fronts, with the backs turned over each logo behind a printed front, where the
back of that card has it, none behind the card left out. File > Print... prints the same choice
to a PDF file through the print dialog: page 2 holds the logos, and with page 2 turned over its
long edge each lies behind its front. Exits 77 (skipped) when a tool it needs is missing.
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
from editing_test import run_test  # noqa: E402
from output_test import Test as OutputTest, clusters, dark_blobs, read_bmp, read_ppm  # noqa: E402

TIME_LIMIT_S = 240
HEADER_KIND = 2000000
FRONT = ((30, 30), (150, 30), (150, 90))        # the rectangle output_test draws on the front
LOGO = ((170, 110), (250, 110), (250, 160))     # the back's logo, at the card's other corner
DPI = 60                                        # what the PDF's pages are looked at with
GAP = 16                                        # between the front and the back in the preview


def centre(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2


class Test(OutputTest):
    def run(self):
        self.start_program()
        self.check('the design becomes Business Cards, 10 per page, in millimetres', self.page_setup)
        self.check('Zoom > Back shows the back, where the logo is drawn', self.logo_on_back)
        if shutil.which('pdftoppm'):
            self.check('both sides printed to a PDF: page 2 holds each logo behind its front', self.both_sides)
        self.still_running()

    def choose_entry(self, title, caption):
        """A menu entry, checkable ones included (which some desktops give a role of their own)."""
        bar = self.app.find(role='menu bar', root=self.app.main_window())
        item = next(c for c in self.app.children(bar) if c.get_name().replace('&', '') == title)
        self.app.click_widget(item)
        popup = next(c for c in self.app.children(item) if c.get_role() in desktop.MENU_ROLES)
        wait_until(lambda: self.app.has(popup, 'SHOWING') and self.app.rect(popup)[2] > 0, 5, f'the {title} menu')
        entry = next((e for e in self.app.children(popup) if e.get_name().replace('&', '') == caption), None)
        assert entry is not None, f'no {caption!r} in {title}'
        assert self.app.has(entry, 'ENABLED'), f'{title} > {caption} is disabled'
        self.app.click_widget(entry)

    def logo_on_back(self):
        self.look(lambda s, at: self.dark(s, *at((90, 30))), 'the front rectangle on the canvas')
        self.choose_entry('Zoom', 'Back')
        self.look(lambda s, at: not self.dark(s, *at((90, 30))), 'the front rectangle gone from the back')
        switch = self.app.find('bside')
        assert self.app.has(switch, 'CHECKED') or self.app.has(switch, 'PRESSED'), 'the side switch shows the back'
        self.choose('Insert', 'Rectangle')
        for p in LOGO:
            self.app.click(*self.on_screen(p))
        self.look(lambda s, at: self.dark(s, *at((210, 110))), 'the logo on the back')
        # The pointer, not another rectangle: the next clicks must not draw.
        self.app.click_widget(self.app.find('bmenu9'))

    def card_width(self):
        records = self.save_and_read()
        header = bytes.fromhex(next(r for r in records if r['kind'] == HEADER_KIND)['block'])
        scale_x, _ = struct.unpack_from('<2d', header, 128)
        width, _ = struct.unpack_from('<2d', header, 164)
        assert 'backSide' in self.dump(), 'the saved design holds no back'
        return width * scale_x

    def dump(self):
        out = subprocess.run([self.program_path, '--dump', self.design], capture_output=True, text=True, timeout=30,
                             env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        assert out.returncode == 0, out.stderr
        return out.stdout

    def leave_out_first_card(self):
        """Clicks the top left card of the print-area selection out of the print."""
        picture = self.app.find('Image3', timeout=10)
        x, y, w, h = self.app.rect(picture)
        screen = self.desk.screen()

        def red(px):
            return px[0] > 200 and px[1] < 60 and px[2] < 60
        xs = [i for i in range(x, x + w) if red(screen.pixel(i, y + h // 2))]
        assert xs, 'no card outlines in the print-area selection'
        ys = [j for j in range(y, y + h) if red(screen.pixel((xs[0] + xs[-1]) // 2 + 3, j))]
        cols, rows = clusters(xs, 1), clusters(ys, 1)
        self.app.click(round((cols[0] + cols[1]) / 2), round((rows[0] + rows[1]) / 2))

    @staticmethod
    def behind_fronts(fronts, turned, want, tolerance, where):
        """Each front has a turned back `want` from it, as the back of its card places the logo."""
        for x, y in fronts:
            nearest = min(turned, key=lambda b: (b[0] - x - want[0]) ** 2 + (b[1] - y - want[1]) ** 2)
            off = (nearest[0] - x - want[0], nearest[1] - y - want[1])
            assert max(abs(off[0]), abs(off[1])) <= tolerance, \
                f'{where}: the logo behind the front at {(round(x), round(y))} is off by {off} (want {want})'

    def both_sides(self):
        card_width = self.card_width()
        (fx, fy), (lx, ly) = centre(FRONT), centre(LOGO)
        # Turned over its long edge (a portrait sheet: left and right change places), the back
        # shows each logo where the back of a front card has it: the card's width less its
        # distance from the card's left edge, at the same height.
        want = (card_width - lx - fx, ly - fy)

        # The preview shows the back right of the front: with the top left card left out, no
        # logo lies behind it.
        self.choose('File', 'Print Preview')
        self.leave_out_first_card()
        self.app.click_widget(self.app.find(name='Both', timeout=10))
        self.app.click_widget(self.app.find(name='Preview', role='push button'))
        self.app.click_widget(self.app.find('exportButton', timeout=60))
        self.app.click_widget(self.app.find(name='File name:', role='text', timeout=10))
        path = os.path.join(self.folder, 'preview.bmp')
        self.desk.xdotool('type', '--delay', 30, path)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, 'the exported preview')
        time.sleep(0.5)
        width, height, pixel = read_bmp(path)
        sheet = (width - GAP) // 2
        # dark_blobs gives the corner of a blob's blocks on average: half a block on, the centre.
        blobs = [(x + 3, y + 3) for x, y in
                 dark_blobs(width, height, lambda x, y: pixel(x, y) if x < sheet or x >= sheet + GAP else (255,) * 3)]
        fronts = [b for b in blobs if b[0] < sheet]
        turned = [(sheet - (x - sheet - GAP), y) for x, y in blobs if x >= sheet + GAP]
        assert (len(fronts), len(turned)) == (9, 9), \
            f'{len(fronts)} fronts and {len(turned)} backs in the {width} x {height} preview'
        self.behind_fronts(fronts, turned, want, 6, 'the preview')
        self.app.click_widget(self.app.find(name='Cancel', role='push button'))
        wait_until(lambda: not self.app.find_all('exportButton'), 10, 'the preview closed')

        # File > Print... to a PDF file, with the choice kept from the preview: both sides, the
        # top left card left out. Two pages, the backs on the second.
        self.choose('File', 'Print...')
        self.app.click_widget(self.app.find('Image1', 'Print', timeout=10))
        path = os.path.join(self.folder, 'both.pdf')
        self.print_dialog_to_file(path)
        prefix = os.path.join(self.folder, 'page')
        subprocess.run(['pdftoppm', '-r', str(DPI), path, prefix], check=True)
        pages = sorted(f for f in os.listdir(self.folder) if f.startswith('page') and f.endswith('.ppm'))
        assert len(pages) == 2, f'the PDF has {len(pages)} pages: {pages}'
        width, height, front_pixel = read_ppm(os.path.join(self.folder, pages[0]))
        back_width, _, back_pixel = read_ppm(os.path.join(self.folder, pages[1]))
        assert back_width == width
        fronts = [(x + 1, y + 1) for x, y in dark_blobs(width, height, front_pixel, block=2)]
        backs = [(x + 1, y + 1) for x, y in dark_blobs(width, height, back_pixel, block=2)]
        assert len(fronts) == 9, f'{len(fronts)} rectangles on page 1 at {[(round(x), round(y)) for x, y in fronts]}'
        assert len(backs) == 9, f'{len(backs)} logos on page 2 at {[(round(x), round(y)) for x, y in backs]}'
        scale = DPI / 96
        self.behind_fronts(fronts, [(width - x, y) for x, y in backs], (want[0] * scale, want[1] * scale), 4,
                           'the PDF')
        columns = clusters([width - x for x, _ in backs], width / 8)
        assert len(columns) == 2, f'logos in columns {columns}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-backside-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
