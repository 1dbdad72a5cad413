"""Pictures and clips in the real program, driven from outside its process.

usage: pictures_test.py QUILLMARK E2E_DESIGN

Inserts a JPEG of the shared test pictures through Insert > Picture as the entire image; selects
the clip and, through "Insert new clip", cuts two rectangular clips and one round clip from the
same picture, mirrored; then a PNG the same way (entire, then a rectangular and a round clip). Saves, reads the file back with
`quillmark --dump` (the picture data records and every clip's fields), and exports the design
as a BMP, in which the clips are drawn. Exits 77 (skipped) when a tool or the pictures are
missing.
"""

import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402
from editing_test import SKIPPED, Test as EditingTest, run_test  # noqa: E402
from output_test import read_bmp  # noqa: E402

TIME_LIMIT_S = 220
# The shared pictures lie beside the repository, unless the test runner says where.
PICTURES = os.path.join(os.environ.get('QUILLMARK_SHARED_TESTDATA') or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'shared', 'testdata'), 'pictures', 'jpeg')
JPEG = 'imagers-jpg-progressive-3.jpg'        # 650 × 470
PICTURE_DATA, CLIP = 5000000, 1004000
WHOLE, RECTANGULAR, ROUND = 0, 1, 2


def fields(record):
    """The clip fields the test looks at, read from the record's block."""
    block = bytes.fromhex(record['block'])
    at = lambda offset: struct.unpack_from('<i', block, offset)[0]
    return {'x1': at(16), 'y1': at(20), 'x2': at(24), 'y2': at(28), 'shape': at(285), 'key': at(289),
            'source': (at(293), at(297), at(301), at(305)), 'mirror': (at(365), at(369)), 'turn': at(373)}


def write_png(path, width=120, height=90):
    """A colourful gradient, so that the exported clip is told from the white sheet."""
    rows = b''.join(b'\0' + bytes(v for x in range(width) for v in (255 * x // width, 255 * y // height, 160))
                    for y in range(height))
    chunk = lambda kind, body: (struct.pack('>I', len(body)) + kind + body
                                + struct.pack('>I', zlib.crc32(kind + body)))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.png = os.path.join(self.folder, 'gradient.png')
        write_png(self.png)
        self.check('a JPEG goes in as the entire image', self.entire_jpeg)
        self.check('a double click inside the clip opens the clip editor on it', self.double_click)
        self.check('clips cut from the inserted picture, mirrored', self.three_clips)
        self.check('a PNG goes in as the entire image', self.entire_png)
        self.check('clips cut from the PNG, mirrored', self.png_clips)
        self.check('the saved file holds one picture per file and the clips', self.saved_file)
        self.check('the exported design shows the clips', self.exported)
        self.still_running()

    # --- the clip editor ------------------------------------------------------------------
    def open_dialog_choose(self, path):
        self.choose('Insert', 'Picture')
        name = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(name)
        # The file dialog has the keyboard: typed as it is, not into the main window, over the
        # last picture that the name box offers.
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 20, path)
        self.desk.xdotool('key', 'Return')
        time.sleep(self.app.settle)

    def editor(self):
        """The clip editor once its picture shows: its panel and its view."""
        panel = self.app.find('TPict', timeout=10)
        view = self.app.find('PaintBox1', 'Picture', root=panel, timeout=10)
        wait_until(lambda: self.app.rect(view)[2] > 20 and self.app.rect(view)[3] > 20, 10, 'the picture shown')
        return panel, view

    def press(self, host, name):
        self.app.click_widget(self.app.find(name, root=host))

    def insert(self, host):
        self.app.click_widget(self.app.find('Image1', 'Insert'))
        wait_until(lambda: not self.app.find_all('TPict'), 10, 'the clip editor closed')
        time.sleep(0.5)          # the clips are painted 200 ms later

    def outline(self, view, start, end):
        """Two clicks: the first point, then the second (fractions of the view)."""
        x, y, w, h = self.app.rect(view)
        for fx, fy in (start, end):
            self.app.click(x + round(w * fx), y + round(h * fy))
            time.sleep(0.3)

    def entire_jpeg(self):
        self.open_dialog_choose(os.path.join(PICTURES, JPEG))
        host, _ = self.editor()
        self.insert(host)

    def double_click(self):
        x, y = self.on_screen((200, 150))
        self.desk.xdotool('mousemove', x, y, 'click', '--repeat', 2, '--delay', 80, 1)
        host, view = self.editor()
        # The whole picture again, at the zoom it went in with; Cancel changes nothing.
        assert self.app.find('ZoomPercent', root=host).get_name() == '100%'
        self.app.click_widget(self.app.find('Image2', 'Cancel'))
        wait_until(lambda: not self.app.find_all('TPict'), 10, 'the clip editor closed')

    def cut_clips(self, edge, outlines):
        """Selects the clip whose edge lies at `edge` (canvas), opens "Insert new clip" on it,
        outlines the clips (tool, first point, second point, in fractions of the view), mirrors
        the picture and inserts; returns the summary the options panel showed."""
        self.app.click(*self.on_screen(edge))
        wait_until(lambda: 'Insert new clip' in self.next_actions(), 10, 'the clip page')
        panel = self.app.find('RichEdit4').get_parent()
        button = next(b for b in self.app.find_all(role='push button', root=panel) if b.get_name() == 'Insert new clip')
        self.app.click_widget(button)
        host, view = self.editor()
        for tool, start, end in outlines:
            self.press(host, tool)
            self.outline(view, start, end)
        # The hint page took the left column after the outline; turning the picture gives it back.
        self.app.find('TLinehelp', root=host)
        self.press(host, 'MirrorPicture')
        summary = [self.app.find(f'Summary{n}', root=host).get_name() for n in (1, 2)]
        self.insert(host)
        return summary

    def three_clips(self):
        # The clip lies at (20, 20) on the canvas: a click on its top edge selects it.
        summary = self.cut_clips((120, 20), [('RectClipTool', (0.1, 0.1), (0.4, 0.4)),
                                             ('RectClipTool', (0.5, 0.1), (0.9, 0.4)),
                                             ('RoundClipTool', (0.5, 0.7), (0.6, 0.7))])
        assert summary == ['2   Rectangular clip(s)', '1   Round clip(s)'], f'summary says {summary}'

    def entire_png(self):
        self.open_dialog_choose(self.png)
        try:
            host, _ = self.editor()
            self.insert(host)
        finally:
            # An editor left open would stand above everything the later checks look at.
            if self.app.find_all('TPict'):
                self.app.click_widget(self.app.find('Image2', 'Cancel'))

    def png_clips(self):
        # The PNG went in on top at (20, 20), 120 x 90: its bottom edge is its own.
        summary = self.cut_clips((80, 110), [('RectClipTool', (0.1, 0.1), (0.5, 0.5)),
                                             ('RoundClipTool', (0.7, 0.5), (0.85, 0.5))])
        assert summary == ['1   Rectangular clip(s)', '1   Round clip(s)'], f'summary says {summary}'

    # --- the file -------------------------------------------------------------------------
    def saved_file(self):
        records = self.save_and_read()
        pictures = [r for r in records if r['recordClass'] == 6 and r['kind'] == PICTURE_DATA]
        assert len(pictures) == 2, \
            f'{len(pictures)} picture data records in {[(r["recordClass"], r["kind"]) for r in records]}'
        keys = [fields(p)['key'] for p in pictures]
        clips = [fields(r) for r in records if r['recordClass'] == 0 and r['kind'] == CLIP]
        shapes = sorted(c['shape'] for c in clips)
        assert shapes == [WHOLE, WHOLE, RECTANGULAR, RECTANGULAR, RECTANGULAR, ROUND, ROUND], f'clip shapes {shapes}'
        jpeg = [c for c in clips if c['key'] == keys[0]]
        assert len(jpeg) == 4, f'{len(jpeg)} clips of the JPEG'
        whole = next(c for c in jpeg if c['shape'] == WHOLE)
        assert (whole['x1'], whole['y1']) == (20, 20), whole
        assert whole['source'][:2] == (0, 0) and whole['source'][2] % 2 == 1, whole
        assert whole['mirror'] == (1, 1) and whole['turn'] == 0, whole
        cut = [c for c in jpeg if c['shape'] != WHOLE]
        assert all(c['mirror'] == (-1, 1) for c in cut), [c['mirror'] for c in cut]
        # Placed from (20, 20) down the diagonal, in the order they were outlined.
        rect = sorted((c for c in cut if c['shape'] == RECTANGULAR), key=lambda c: c['x1'])
        assert [(c['x1'], c['y1']) for c in rect] == [(20, 20), (30, 30)], rect
        for c in rect:
            left, top, right, bottom = c['source']
            assert left < right and top < bottom, c
        png = [c for c in clips if c['key'] == keys[1]]
        assert sorted(c['shape'] for c in png) == [WHOLE, RECTANGULAR, ROUND], png
        assert all(c['mirror'] == (-1, 1) for c in png if c['shape'] != WHOLE), png

    def exported(self):
        out = os.path.join(self.folder, 'sheet.bmp')
        result = subprocess.run([self.program_path, '--export', out, self.design], capture_output=True, text=True,
                                timeout=60, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
        assert result.returncode == 0, result.stderr
        width, height, pixel = read_bmp(out)
        # The pictures are colourful; the sheet is white and the test design draws nothing else.
        colourful = sum(1 for y in range(0, height, 3) for x in range(0, width, 3)
                        if max(pixel(x, y)) - min(pixel(x, y)) > 40)
        assert colourful > 500, f'{colourful} colourful pixels in the exported sheet'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not os.path.isfile(os.path.join(PICTURES, JPEG)):
        print(f'skipped: {JPEG} is not in {PICTURES}')
        return SKIPPED
    return run_test(Test, [], 'quillmark-pictures-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
