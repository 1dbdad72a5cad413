"""Values the program must refuse, and scroll bars that must read the right way, in the real
program driven from outside.

usage: checks_test.py QUILLMARK E2E_DESIGN

File > Page Setup for the design: Business Cards in millimetres with a card width of -50 is refused
on Apply with a message naming the box, and nothing reaches the design (its items stay drawn, and
the saved file holds the page setup it had). Then the design becomes a landscape greeting card and
its print preview is opened: the handle of each scroll bar, found on the screen as the darker part
of the bar, starts where the sheet is shown from and moves with the wheel the way the sheet
moves. Exits 77 (skipped) when a tool it needs is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import DriverError, wait_until  # noqa: E402
from editing_test import ITEMS, Test as EditingTest, run_test  # noqa: E402

TIME_LIMIT_S = 220
# The header's page setup in its 448-byte block: the card's width and height, and everything from
# the design type to the folds.
PAGE_SETUP_BYTES = ((164, 180), (203, 321))


def page_setup_of(records):
    header = records[0]
    block = bytes.fromhex(header['block'])
    return header.get('text'), [block[a:b] for a, b in PAGE_SETUP_BYTES]


class Test(EditingTest):
    def run(self):
        self.start_program()
        self.check('a negative card width is refused on Apply and the design is untouched', self.negative_card_width)
        self.check("the landscape preview's scroll bars follow the wheel", self.preview_scroll_bars)
        self.still_running()

    # --- helpers ----------------------------------------------------------------------------
    def open_page_setup(self):
        self.menu_entry('File', 'Page Setup', 'd')      # the design's own page setup
        self.app.find('TPage')
        # A design with a design type opens on its form: back to the list of types.
        back = self.app.find_all('Back', role='push button')
        if back:
            self.app.click_widget(back[0])
            self.app.find(name='Greeting Cards', role='push button')

    def type_into(self, box, text):
        """Clicks a text box of a host window, which gives that window the keyboard, and types
        over what the box holds."""
        self.app.click_widget(box)
        # A leading minus would read as an option of xdotool's: it goes as a key of its own.
        keys = ['key', 'ctrl+a'] + (['minus'] if text.startswith('-') else [])
        self.desk.xdotool(*keys)
        self.desk.xdotool('type', '--delay', 40, text.lstrip('-'))
        time.sleep(self.app.settle)

    def message_box(self):
        """The texts of the message box that shows, and its OK button."""
        def shown():
            for box in self.app.find_all(role='alert'):
                texts = [w.get_name() for w in self.app.find_all(role='label', root=box) if w.get_name()]
                ok = self.app.find_all(name='OK', role='push button', root=box)
                if texts and ok:
                    return texts, ok[0]
            return None
        return wait_until(shown, 10, 'a message box')

    def handle_run(self, bar):
        """(start, end, track start, track end) of the handle of a scroll bar as the screen shows it:
        the darker run along the middle of its track, the arrow buttons at either end left out."""
        self.park()
        x, y, w, h = self.app.rect(bar)
        screen = self.desk.screen()
        horizontal = w > h
        thick = h if horizontal else w
        start, end = (x, x + w) if horizontal else (y, y + h)
        track = range(start + thick, end - thick)

        def light(p):
            r, g, b = screen.pixel(p, y + h // 2) if horizontal else screen.pixel(x + w // 2, p)
            return r + g + b
        values = [light(p) for p in track]
        threshold = (min(values) + max(values)) / 2
        dark = [p for p, v in zip(track, values) if v < threshold]
        assert dark, 'a scroll bar without anything drawn in it'
        return dark[0], dark[-1], track[0], track[-1]

    # --- the checks -------------------------------------------------------------------------
    def negative_card_width(self):
        before = page_setup_of(self.save_and_read())
        self.open_page_setup()
        self.app.click_widget(self.app.find(name='Business Cards', role='push button'))
        self.app.click_widget(self.app.find('unitsBox'))
        self.app.click_widget(self.app.find(name='Millimeters'))
        wait_until(lambda: self.app.find('unitsBox').get_name() == 'Millimeters', 5, 'millimetres chosen')
        self.type_into(self.app.find('value2'), '-50')
        wait_until(lambda: self.app.find('value2').get_text(0, -1) == '-50', 5, 'the card width typed')
        self.app.click_widget(self.app.find(name='Apply', role='push button'))
        texts, ok = self.message_box()
        assert any(t.startswith('"Card width" must be a number above 0') for t in texts), f'the message said {texts}'
        self.app.click_widget(ok)
        # Still open on the form; Cancel leaves the design as it was.
        assert self.app.find('TPage') is not None
        self.app.click_widget(self.app.find('Image2', name='Cancel'))
        wait_until(lambda: not self.app.find_all('TPage'), 5, 'the page setup closed')
        self.drawn()
        after = page_setup_of(self.save_and_read())
        assert after == before, f'the page setup of the design changed: {before} -> {after}'

    def preview_scroll_bars(self):
        self.open_page_setup()
        self.app.click_widget(self.app.find(name='Greeting Cards', role='push button'))
        self.app.click_widget(self.app.find('landscapeButton'))
        wait_until(lambda: self.app.has(self.app.find('landscapeButton'), 'CHECKED'), 5, 'landscape chosen')
        self.app.click_widget(self.app.find(name='Apply', role='push button'))
        self.choose('File', 'Print Preview')
        self.app.click_widget(self.app.find(name='Preview', role='push button', timeout=10))
        self.app.find('exportButton', timeout=60)
        area = self.app.find('ScrollBox1')
        bars = self.app.find_all(role='scroll bar', root=area)
        vertical = [b for b in bars if self.app.rect(b)[3] > self.app.rect(b)[2]]
        assert len(bars) == 2 and len(vertical) == 1, f'{len(bars)} scroll bars beside a landscape sheet'
        vertical = vertical[0]

        # Shown from its top left, with each handle at the start of its track.
        for bar in bars:
            assert bar.get_current_value() == bar.get_minimum_value(), 'the preview does not start at the top left'
            start, end, first, last = self.handle_run(bar)
            assert start - first <= 3 < last - end, \
                f'the handle is drawn at {start}..{end} of {first}..{last} while the sheet shows its start'

        x, y, w, h = self.app.rect(area)
        picture = self.app.find('Image3')
        top_before = self.app.rect(picture)[1]
        handle_before = self.handle_run(vertical)
        self.app.wheel(x + w // 3, y + h // 2, down=True, notches=2)
        wait_until(lambda: vertical.get_current_value() > 0, 5, 'the wheel to scroll the preview')
        top_after = self.app.rect(picture)[1]
        handle_after = self.handle_run(vertical)
        assert top_after < top_before, 'the sheet did not move up with the wheel'
        assert handle_after[0] > handle_before[0] and handle_after[1] > handle_before[1], \
            f'the handle moved from {handle_before[:2]} to {handle_after[:2]} while the sheet moved up'
        # Where the value says: the handle's start along its track, as the value along its range.
        share = vertical.get_current_value() / (vertical.get_maximum_value() + (handle_after[1] - handle_after[0]) *
                                                vertical.get_maximum_value() /
                                                max(1, (handle_after[3] - handle_after[2]) - (handle_after[1] - handle_after[0])))
        expected = handle_after[2] + share * (handle_after[3] - handle_after[2])
        assert abs(handle_after[0] - expected) <= 6, f'the handle starts at {handle_after[0]}, the value puts it at {expected:.0f}'

        self.app.wheel(x + w // 3, y + h // 2, down=False, notches=2)
        wait_until(lambda: vertical.get_current_value() == 0, 5, 'the wheel to scroll back')
        assert self.handle_run(vertical)[0] == handle_before[0], 'the handle did not come back with the sheet'
        self.app.click_widget(self.app.find('Image2', name='Cancel'))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    specs = [f'{kind}:{x1},{y1},{x2},{y2}' for kind, x1, y1, x2, y2 in ITEMS.values()]
    return run_test(Test, specs, 'quillmark-checks-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
