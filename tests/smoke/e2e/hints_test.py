"""The hint pages in the real program, driven from outside its process.

usage: hints_test.py QUILLMARK E2E_DESIGN [SHOTS_FOLDER]

A triangle drawn through the Insert menu shows the triangle's hint page; its "Move this
triangle" link leads to the page about moving it. "Don't show this help page again." is ticked,
and the next triangle goes straight on with the triangle tool; Help > Hints > Show All brings the
page back. With SHOTS_FOLDER it also leaves pictures of the two hint pages there. Exits 77
(skipped) when a tool it needs is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import DriverError, wait_until  # noqa: E402
from editing_test import run_test  # noqa: E402
from tools_test import Test as ToolsTest  # noqa: E402

TIME_LIMIT_S = 200

# Canvas pixels at 100 %: three triangles side by side, each two points then the third.
TRIANGLES = [((40 + 150 * i, 160), (160 + 150 * i, 160), (100 + 150 * i, 60)) for i in range(3)]

DRAWN_SECOND = 'Click on Start next triangle to set the color or outline of the next triangle, or...'
MOVE_FIRST = 'To move the triangle, drag its center point.'
DONT_SHOW = "Don't show this help page again."


# The tools test's driver, for its pictures of the main window.
class Test(ToolsTest):
    def run(self):
        self.start_program()
        self.check('a drawn triangle shows its hint page', self.drawn_page)
        self.check('the move link leads to the page about moving it', self.move_link)
        self.check('a ticked page is not shown again', self.tick)
        self.check('help hints show all brings it back', self.show_all)
        self.still_running()

    # --- the left column as the accessibility tree shows it -------------------------------
    def hint_panel(self):
        """The hint panel, or None while another panel shows. (The next-action area below it
        has a RichEdit4 of its own.)"""
        boxes = self.app.find_all('CheckBox1')
        return boxes[0].get_parent() if boxes else None

    def text_of(self, name):
        """The text of a hint box (RichEdit1..5), or None while no hint page shows."""
        panel = self.hint_panel()
        found = self.app.find_all(name, root=panel) if panel else []
        return found[0].get_name() if found else None

    def expect_text(self, name, text, timeout=10):
        got = None

        def probe():
            nonlocal got
            got = self.text_of(name)
            return got == text
        try:
            wait_until(probe, timeout, f'{name} saying {text!r}')
        except DriverError:
            raise AssertionError(f'{name} says {got!r}, want {text!r}')

    def title(self):
        found = [t.get_name() for t in self.app.find_all('Title1')]
        return found[0] if found else None

    def draw_triangle(self, n):
        self.tool('Triangle')
        self.clicks(*TRIANGLES[n])

    # --- the checks -------------------------------------------------------------------------
    def drawn_page(self):
        self.draw_triangle(0)
        self.expect_text('RichEdit2', DRAWN_SECOND)
        assert self.title() == 'Hints', f'title {self.title()!r}'
        assert self.text_of('RichEdit4') == DONT_SHOW, self.text_of('RichEdit4')
        captions = self.next_actions()
        assert captions[:4] == ['Insert new item', 'Start new triangle', 'Fine-tune', 'Move this triangle'], captions
        # Pointing at the link shows the matching next action's hover look.
        self.desk.xdotool('mousemove', *self.centre_of(self.app.find('RichEdit5')))
        time.sleep(0.3)
        self.shot('hint-triangle-drawn')

    def centre_of(self, acc):
        x, y, w, h = self.app.rect(acc)
        return x + w // 2, y + h // 2

    def move_link(self):
        self.app.click_widget(self.app.find('RichEdit5'))
        self.expect_text('RichEdit1', MOVE_FIRST)
        assert self.text_of('RichEdit3') == ('To rotate the triangle, drag the dot at the end of the line '
                                             'stretching from its center.'), self.text_of('RichEdit3')
        self.park()
        self.shot('hint-triangle-move')

    def tick(self):
        self.draw_triangle(1)
        self.expect_text('RichEdit2', DRAWN_SECOND)
        self.app.click_widget(self.app.find('RichEdit4', root=self.hint_panel()))
        # On to the triangle tool's own page.
        wait_until(lambda: self.title() not in (None, 'Hints'), 10, 'the tool page')
        tool_title = self.title()
        self.draw_triangle(2)
        time.sleep(1.0)
        assert self.title() == tool_title, f'after the next triangle the column shows {self.title()!r}'
        assert self.hint_panel() is None, 'a hint page is showing'

    def show_all(self):
        entries = self.app.open_menu('Help')
        hints = entries.get('Hints')
        assert hints is not None, f'no Hints in Help: {list(entries)}'
        self.app.click_widget(hints)
        popup = next(c for c in self.app.children(hints) if c.get_role() in desktop.MENU_ROLES)
        wait_until(lambda: self.app.has(popup, 'SHOWING') and self.app.rect(popup)[2] > 0, 5, 'the Hints menu')
        items = {e.get_name().replace('&', ''): e for e in self.app.children(popup)}
        assert not self.app.has(items['Show All'], 'CHECKED'), 'Show All checked with a hint off'
        self.app.click_widget(items['Show All'])
        self.draw_triangle(0)
        self.expect_text('RichEdit2', DRAWN_SECOND)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
    return run_test(lambda program, design, folder: Test(program, design, folder, shots), [],
                    'quillmark-hints-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
