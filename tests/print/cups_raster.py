"""Reads a CUPS raster stream (version 2 or 3, as the filters hand it to a printer driver) and
says what a label printer was sent: per page the page size in millimetres and where the ink
lies on the label, in millimetres from the label's top-left corner. A driver whose raster is
only the area it can print (its ImagingBoundingBox) has the raster's corner placed there.

Usage: cups_raster.py FILE     prints one line a page: WIDTH_MM HEIGHT_MM INK_LEFT_MM INK_TOP_MM
                               INK_RIGHT_MM INK_BOTTOM_MM (the ink values are - on a blank page),
                               then the raster's own corner on the label (mm), its size in
                               pixels and its resolution"""
import struct
import sys

HEADER = 1796


def pages(data):
    sync = data[:4]
    if sync not in (b'RaS2', b'RaS3', b'2SaR', b'3SaR'):
        raise SystemExit(f'not a CUPS raster stream of version 2 or 3: {sync!r}')
    little = sync in (b'2SaR', b'3SaR')
    compressed = sync[:4] in (b'RaS2', b'2SaR')
    order = '<' if little else '>'
    at = 4
    while at + HEADER <= len(data):
        fields = struct.unpack_from(order + '110I', data, at + 256)
        # The page size and the printable box as numbers with fractions, where the header has them.
        floats = struct.unpack_from(order + '7f', data, at + 256 + 43 * 4)
        dpi_x, dpi_y = fields[5], fields[6]
        page_w, page_h = floats[0:2] if floats[0] > 0 else fields[24:26]
        bbox_left, bbox_top = (floats[2], floats[5]) if floats[5] > 0 else (fields[7], fields[10])
        width, height = fields[29], fields[30]
        bits_per_pixel, bytes_per_line = fields[33], fields[34]
        color_space = fields[36]
        at += HEADER
        fill = 0 if ink_is_set(color_space) else 0xFF
        rows, at = read_rows(data, at, height, bytes_per_line, max(1, bits_per_pixel // 8), compressed, fill)
        # The raster's corner on the page, in points from its top-left corner.
        corner = (bbox_left, page_h - bbox_top) if bbox_top else (0, 0)
        yield dpi_x, dpi_y, page_w, page_h, corner, width, height, bits_per_pixel, color_space, rows


def ink_is_set(color_space):
    # White, RGB and their kin count light up from 0; black and the inks count ink up from 0.
    return color_space not in (0, 1, 2, 17, 18, 19, 20)


def read_rows(data, at, height, bytes_per_line, unit, compressed, fill):
    rows = []
    if not compressed:
        for _ in range(height):
            rows.append(data[at:at + bytes_per_line])
            at += bytes_per_line
        return rows, at
    while len(rows) < height:
        repeat = data[at] + 1
        at += 1
        line = bytearray()
        while len(line) < bytes_per_line:
            count = data[at]
            at += 1
            if count == 128:
                # The rest of the line is blank: white in the colour space.
                line += bytes([fill]) * (bytes_per_line - len(line))
            elif count < 128:
                line += data[at:at + unit] * (count + 1)
                at += unit
            else:
                n = (257 - count) * unit
                line += data[at:at + n]
                at += n
        rows += [bytes(line[:bytes_per_line])] * repeat
    return rows[:height], at


def dark(rows, width, bits, color_space):
    """The dark pixels' bounds: (left, top, right, bottom) in pixels, or None."""
    ink = ink_is_set(color_space)
    if bits == 1:
        blank = 0x00 if ink else 0xFF
        table = bytes(0 if b == blank else 1 for b in range(256))
        step = None
    else:
        step = bits // 8
        table = bytes(1 if (b >= 128) == ink else 0 for b in range(256))
    top = bottom = left = right = None
    for y, row in enumerate(rows):
        marks = row.translate(table)
        first = marks.find(1)
        if first < 0:
            continue
        last = marks.rfind(1)
        if bits == 1:
            bit = lambda b: ((b ^ (0x00 if ink else 0xFF)) & 0xFF)
            x0 = first * 8 + (8 - bit(row[first]).bit_length())
            low = bit(row[last])
            x1 = last * 8 + 7 - ((low & -low).bit_length() - 1)
        else:
            x0, x1 = first // step, last // step
        top = y if top is None else top
        bottom = y
        left = x0 if left is None else min(left, x0)
        right = x1 if right is None else max(right, x1)
    return None if top is None else (left, top, right, bottom)


def main():
    data = open(sys.argv[1], 'rb').read()
    for dpi_x, dpi_y, page_w, page_h, corner, width, height, bits, color_space, rows in pages(data):
        x0, y0 = corner[0] / 72 * 25.4, corner[1] / 72 * 25.4
        mm = lambda v, dpi, at: at + v / dpi * 25.4
        ink = dark(rows, width, bits, color_space)
        where = ' '.join(f'{v:.2f}' for v in (mm(ink[0], dpi_x, x0), mm(ink[1], dpi_y, y0),
                                              mm(ink[2] + 1, dpi_x, x0), mm(ink[3] + 1, dpi_y, y0))) if ink else '- - - -'
        print(f'{page_w / 72 * 25.4:.2f} {page_h / 72 * 25.4:.2f} {where} {x0:.2f} {y0:.2f} {width} {height} {dpi_x} {dpi_y}')


if __name__ == '__main__':
    main()
