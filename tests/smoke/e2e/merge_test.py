"""A merge in the real program, driven from outside its process.

usage: merge_test.py QUILLMARK E2E_DESIGN

Starts on a sheet of 10 business cards (tests/data/merge/badges.qlmk without its text), chooses
a data file of 25 names with Merge > Choose Data File..., types "${Name} #${#:000}" into a new
text and steps the record navigator: its label says "2 / 25" and the canvas changes where the
text lies; the switch shows the tokens again. Exports a PDF with File > Export > Exact: 3 pages,
each label with its own name and number (read back with `pdftotext`). Then Merge > Options...
starts at label 6 and File > Print... prints to a PDF file through the print dialog: the first page
holds records 1 to 5 only, the third ends with record 25.
Exits 77 (skipped) when a tool is missing.
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
from editing_test import Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 240
BADGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'merge', 'badges.qlmk')
TEXT = '${Name} #${#:000}'
TEXT_AT = (20, 60)          # the first card's left side, in canvas pixels at 100 %
NAMES = 25


def offscreen(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True, timeout=60,
                          env=dict(os.environ, QT_QPA_PLATFORM='offscreen', QUILLMARK_DPI='96')).stdout


class Test(EditingTest):
    def run(self):
        if not all(shutil.which(t) for t in ('pdftotext', 'pdfinfo')):
            print('skipped: pdftotext or pdfinfo is not installed')
            self.results.append(True)
            return
        self.prepare_design()
        self.start_program()
        self.check('a data file of 25 names is chosen and the navigator shows 1 / 25', self.choose_data)
        self.check('a text with a field and a counter; stepping the navigator changes the canvas', self.step)
        self.check('exported: a PDF page per sheet, every label with its name and number', self.export_all)
        self.check('starting at label 6 moves the labels on, printed to a PDF file', self.start_at_six)
        self.still_running()

    def prepare_design(self):
        """The badges design without its text: the text is typed in the window."""
        records = json.loads(offscreen(self.program_path, '--dump', BADGES))['records']
        kept = [r for r in records if not (r['recordClass'] == 0 and r.get('text'))]
        source = os.path.join(self.folder, 'badges.json')
        with open(source, 'w') as f:
            json.dump({'records': kept}, f)
        offscreen(self.program_path, '--build', source, '-o', self.design, '--force')
        self.data = os.path.join(self.folder, 'names.csv')
        with open(self.data, 'w') as f:
            f.write('Name,City\n' + ''.join(f'Person {i},Town\n' for i in range(1, NAMES + 1)))

    def record_label(self):
        return self.app.find('mergeRecord', timeout=10)

    def choose_data(self):
        self.choose('Merge', 'Choose Data File...')
        name = self.app.find(name='File name:', role='text', timeout=10)
        self.app.click_widget(name)
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '--delay', 20, self.data)
        self.desk.xdotool('key', 'Return')
        wait_until(lambda: self.record_label().get_name() == 'Record 1 / 25', 10, 'the navigator at 1 / 25')

    def text_area(self):
        x, y = self.on_screen(TEXT_AT)
        screen = self.desk.screen()
        return [screen.pixel(px, py) for py in range(y - 20, y + 6) for px in range(x, x + 180)]

    def step(self):
        self.choose('Insert', 'Text')
        self.app.click(*self.on_screen(TEXT_AT))
        self.app.type_text(TEXT)
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer ends the typing
        time.sleep(0.5)
        self.park()
        first = self.text_area()
        self.app.click_widget(self.app.find('mergeNext'))
        wait_until(lambda: self.record_label().get_name() == 'Record 2 / 25', 5, 'the navigator at 2 / 25')
        self.park()
        wait_until(lambda: self.text_area() != first, 5, 'the canvas showing record 2')
        second = self.text_area()
        self.app.click_widget(self.app.find('mergeTokens'))
        self.park()
        wait_until(lambda: self.text_area() not in (first, second), 5, 'the canvas showing the tokens')
        self.app.click_widget(self.app.find('mergeTokens'))
        self.park()
        wait_until(lambda: self.text_area() == second, 5, 'the canvas showing record 2 again')

    def export_pdf(self, name):
        path = os.path.join(self.folder, name)
        self.export_exact(path)
        return path, self.pages(path)

    def print_pdf(self, name):
        """File > Print...: the print-area window's Print, then the print dialog to a PDF file."""
        self.choose('File', 'Print...')
        self.app.click_widget(self.app.find('Image1', 'Print', timeout=10))
        path = os.path.join(self.folder, name)
        self.print_dialog_to_file(path)
        return path, self.pages(path)

    @staticmethod
    def pages(path):
        return int(next(line.split()[1] for line in offscreen('pdfinfo', path).splitlines()
                        if line.startswith('Pages:')))

    @staticmethod
    def page_text(path, page):
        return ' '.join(offscreen('pdftotext', '-f', str(page), '-l', str(page), path, '-').split())

    def export_all(self):
        path, pages = self.export_pdf('all.pdf')
        assert pages == 3, f'{pages} pages'
        for page in range(1, 4):
            text = self.page_text(path, page)
            for n in range((page - 1) * 10 + 1, min(page * 10, NAMES) + 1):
                assert f'Person {n} #{n:03}' in text, f'page {page} lacks Person {n}: {text!r}'

    def start_at_six(self):
        self.choose('Merge', 'Options...')
        start = self.app.find('mergeStartLabel', timeout=10)
        self.app.click_widget(start)
        self.desk.xdotool('key', 'ctrl+a')
        self.desk.xdotool('type', '6')
        self.app.click_widget(self.app.find('mergeOptionsOk'))
        time.sleep(0.5)
        path, pages = self.print_pdf('from6.pdf')
        # 5 labels on the first sheet, then 10 and 10.
        assert pages == 3, f'{pages} pages'
        first = self.page_text(path, 1)
        assert 'Person 5 #005' in first and 'Person 6 #' not in first, f'page 1: {first!r}'
        last = self.page_text(path, 3)
        assert 'Person 16 #016' in last and 'Person 25 #025' in last, f'page 3: {last!r}'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    return run_test(Test, [], 'quillmark-merge-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
