"""Commands meeting gestures, snapping with handles, paste placement and the transform buttons on
clips and circles, in the real program driven from outside its process.

usage: mends_editing_test.py QUILLMARK E2E_DESIGN

A circle and a picture clip are mirrored together from the panel; the clip is moved together with
a rectangle by a corner of the rectangle; a text is cut while it is typed, more keys come, and
Undo brings back the text as it was cut; a rectangle is copied, pasted and put down by a click;
with grid and snap on, a rectangle is grabbed by its centre handle between gridlines and dropped
onto a gridline crossing. Every result is read from the saved file (`quillmark --dump`). Exits 77
(skipped) when a tool it needs is missing.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_test import run_test  # noqa: E402
from groups_test import Test as GroupsTest  # noqa: E402
from pictures_test import fields  # noqa: E402

TIME_LIMIT_S = 240

RECT, CIRCLE, CLIP, TEXT = 1000500, 1000600, 1004000, 1000100
A = (60, 60, 200, 160)                  # a rectangle
CLIP_BOX = (260, 60, 340, 120)          # a clip of an 80 x 60 picture: red, green / blue, yellow
CIRCLE_AT = ((500, 110), (550, 110))    # centre and rim point
S = (131, 233, 235, 341)                # a rectangle whose centre lies between gridlines
MOVE = (30, 20)
TYPED_AT = (320, 270)
PASTE_AT = (480, 300)
DROP_AT = (612, 287)
GREEN = (40, 180, 40)


def box_of(record):
    """(left, top, right, bottom) of a shape's points."""
    xs = [p[0] for p in record['points']]
    ys = [p[1] for p in record['points']]
    return min(xs), min(ys), max(xs), max(ys)


def middle(box):
    x1, y1, x2, y2 = box
    return (x1 + x2) // 2, (y1 + y2) // 2


def top_edge(box):
    """A point of the top edge a quarter along: picking hits edges, and no handle lies there."""
    x1, y1, x2, _ = box
    return x1 + (x2 - x1) // 4, y1


class Test(GroupsTest):
    def run(self):
        # Exact displacements: no smart guide may pull a dragged item onto another's edge.
        self.start_program({'smartguides': 0})
        self.check('a circle and a clip mirrored together: the circle about its centre, the clip picture and all',
                   self.mirror_circle_and_clip)
        self.check('a clip moved with a rectangle goes by the same displacement', self.move_clip_with_rectangle)
        self.check('cut while typing, later keys and undo give back the text as cut', self.cut_while_typing)
        self.check('a pasted rectangle hangs on the pointer and a click puts it down there', self.paste_and_place)
        self.check('with snap on, a centre handle between gridlines is grabbed and dropped on a crossing',
                   self.snapped_drop)
        self.still_running()

    @staticmethod
    def items(records, kind):
        return [r for r in records if r['recordClass'] == 0 and r['kind'] == kind]

    @staticmethod
    def rectangles_like(records, box):
        """The rectangles of the file as wide as `box`, in file order (a new version comes last)."""
        return [box_of(r) for r in Test.items(records, RECT) if box_of(r)[2] - box_of(r)[0] == box[2] - box[0]]

    def mirror_circle_and_clip(self):
        rim = (CIRCLE_AT[0][0] + 35, CIRCLE_AT[0][1] - 36)    # on the outline, away from the handles
        self.app.click(*self.on_screen(rim))
        self.app.click(*self.on_screen(top_edge(CLIP_BOX)), ['shift'])
        self.app.click_widget(self.app.find('Mirror'))
        # The picture's red top-left quadrant now shows green.
        inside = (CLIP_BOX[0] + 10, CLIP_BOX[1] + 10)
        self.look(lambda s, at: s.pixel(*at(inside)) == GREEN, 'the clip drawn mirrored')
        records = self.save_and_read()
        circle = self.items(records, CIRCLE)[0]
        points = [tuple(p[:2]) for p in circle['points']]
        assert points[0] == CIRCLE_AT[0], f'the circle moved: centre {points[0]}, want {CIRCLE_AT[0]}'
        assert points[1] == (2 * CIRCLE_AT[0][0] - CIRCLE_AT[1][0], CIRCLE_AT[1][1]), f'rim point {points[1]}'
        clip = fields(self.items(records, CLIP)[0])
        assert clip['mirror'] == (-1, 1), f'the clip\'s mirror signs {clip["mirror"]}'
        assert (clip['x1'], clip['y1'], clip['x2'], clip['y2']) == CLIP_BOX, f'the clip moved: {clip}'

    def move_clip_with_rectangle(self):
        self.app.click(*self.on_screen(top_edge(A)))
        self.app.click(*self.on_screen(top_edge(CLIP_BOX)), ['shift'])
        corner = A[:2]
        self.look(lambda s, at: self.handle_at(s, *at(corner)), 'the corner handle of the rectangle')
        self.app.drag(self.on_screen(corner), self.on_screen((corner[0] + MOVE[0], corner[1] + MOVE[1])))
        records = self.save_and_read()
        rects = self.rectangles_like(records, A)
        clip = fields(self.items(records, CLIP)[0])
        assert rects[0][:2] == (A[0] + MOVE[0], A[1] + MOVE[1]), f'rectangle at {rects[0]}'
        assert (clip['x1'], clip['y1']) == (CLIP_BOX[0] + MOVE[0], CLIP_BOX[1] + MOVE[1]), \
            f'clip at {(clip["x1"], clip["y1"])}, want the rectangle\'s displacement {MOVE}'

    def cut_while_typing(self):
        self.choose('Insert', 'Text')
        self.app.click(*self.on_screen(TYPED_AT))
        self.app.type_text('ab')
        self.choose('Edit', 'Cut')
        self.app.type_text('zz')
        self.app.key('ctrl+z')
        texts = [r['text'] for r in self.items(self.save_and_read(), TEXT)]
        assert texts == ['ab'], f'texts in the file: {texts}'

    def paste_and_place(self):
        self.app.click_widget(self.app.find('bmenu9'))      # the pointer
        moved = (A[0] + MOVE[0], A[1] + MOVE[1], A[2] + MOVE[0], A[3] + MOVE[1])
        self.app.click(*self.on_screen(top_edge(moved)))
        self.choose('Edit', 'Copy')
        self.choose('Edit', 'Paste')
        self.app.click(*self.on_screen(PASTE_AT))
        rects = self.rectangles_like(self.save_and_read(), A)
        assert len(rects) == 2, f'{len(rects)} rectangles like the copied one in the file'
        assert middle(rects[-1]) == PASTE_AT, f'the pasted rectangle centred at {middle(rects[-1])}, ' \
            f'want the click at {PASTE_AT}'

    def snapped_drop(self):
        self.menu_entry('Tools', 'Grid', 'Both')
        self.menu_entry('Tools', 'Snap', 'Both')
        self.app.click(*self.on_screen(top_edge(S)))
        self.look(lambda s, at: self.handle_at(s, *at(middle(S))), 'the centre handle of the rectangle')
        self.app.drag(self.on_screen(middle(S)), self.on_screen(DROP_AT))
        records = self.save_and_read()
        header = bytes.fromhex(next(r for r in records if r['kind'] == 2000000)['block'])
        min_x, _, min_y, _ = struct.unpack_from('<4i', header, 32)
        zoom = struct.unpack_from('<d', header, 116)[0]
        grid = next(r for r in records if r['kind'] == 4000000)['gridlines']
        xs = {p - round(min_x / zoom) for p in grid['vertical']}
        ys = {p - round(min_y / zoom) for p in grid['horizontal']}
        dropped = self.rectangles_like(records, S)
        assert dropped and dropped[-1] != S, 'the rectangle did not move'
        centre = middle(dropped[-1])
        assert centre[0] in xs and centre[1] in ys, \
            f'centre {centre} off the gridlines (x near it {sorted(xs, key=lambda v: abs(v - centre[0]))[:2]}, ' \
            f'y near it {sorted(ys, key=lambda v: abs(v - centre[1]))[:2]})'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    specs = [f'rect:{",".join(map(str, A))}', f'clip:{",".join(map(str, CLIP_BOX))}',
             'circle:{},{},{},{}'.format(*CIRCLE_AT[0], *CIRCLE_AT[1]), f'rect:{",".join(map(str, S))}']
    return run_test(Test, specs, 'quillmark-mends-', TIME_LIMIT_S)


if __name__ == '__main__':
    sys.exit(main())
