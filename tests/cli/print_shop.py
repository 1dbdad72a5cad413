#!/usr/bin/env python3
"""A print shop's PDF made from outside: a two-sided business card with an SVG logo and a
background to the card's edge, exported with --for-print-shop --side both. The boxes are read
with pdfinfo, the pictures with pdfimages, the fonts with pdffonts, and the pages drawn with
pdftoppm must show the background to the page's edge with no white row, column or seam.
Exits 77 (skipped) without poppler-utils."""
import os, re, shutil, subprocess, sys, tempfile

quillmark, writer = sys.argv[1:3]
if not all(shutil.which(t) for t in ('pdfinfo', 'pdfimages', 'pdffonts', 'pdftoppm', 'pdftotext')):
    print('poppler-utils missing (scripts/deps.sh installs them): skipped')
    sys.exit(77)

env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QUILLMARK_DPI='96')
work = tempfile.mkdtemp()
def run(*args):
    return subprocess.run(list(args), env=env, cwd=work, check=True, capture_output=True, text=True).stdout

failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)

FRONT, BACK = (0x1f, 0x4e, 0x8c), (0xf0, 0xc0, 0x20)
# A 3.5 x 2 inch card is 336 x 192 canvas pixels at 96 dpi.
run(quillmark, '--new', '--stock', 'Avery 5371', '-o', 'blank.qlmk')
# A logo of paths, a gradient, transparency and text: all of it vectors (a blur would be pixels).
with open(os.path.join(work, 'logo.svg'), 'w') as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160">'
            '<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#8cf"/></linearGradient></defs>'
            '<path d="M20 140 L120 20 L220 140 Z" fill="url(#g)"/><circle cx="120" cy="95" r="40" fill="#f80" opacity="0.6"/>'
            '<text x="60" y="152" font-family="Liberation Sans" font-size="28" fill="#fff">Vectra</text></svg>')
run(writer, '--add', 'blank.qlmk', 'card.qlmk', 'fill:0,0,336,192,1f4e8c',
    'svg:200,24,320,104,' + os.path.join(work, 'logo.svg'), 'text:20,80,Ada Lovelace',
    'back', 'fill:0,0,336,192,f0c020', 'text:20,80,Analytical Engines')
run(quillmark, '--export', 'shop.pdf', '--for-print-shop', '--side', 'both', 'card.qlmk')

# The card in inches takes a bleed of 1/8 inch: 9 points about a trim of 252 x 144.
boxes = run('pdfinfo', '-box', '-f', '1', '-l', '2', 'shop.pdf')
check(re.search(r'^Pages:\s+2$', boxes, re.M), 'two pages, front and back')
def box(page, name):
    m = re.search(r'^Page\s+%d %s:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)' % (page, name), boxes, re.M)
    return [float(v) for v in m.groups()] if m else None
for page in (1, 2):
    trim, bleed, media = box(page, 'TrimBox'), box(page, 'BleedBox'), box(page, 'MediaBox')
    check(trim and abs(trim[2] - trim[0] - 252) < 0.05 and abs(trim[3] - trim[1] - 144) < 0.05, 'page %d: TrimBox the card: %s' % (page, trim))
    check(trim and bleed and all(abs(b - (t + d)) < 0.05 for b, t, d in zip(bleed, trim, (-9, -9, 9, 9))),
          'page %d: BleedBox the card and 1/8 inch: %s' % (page, bleed))
    check(media == bleed, 'page %d: the page is the bleed box: %s' % (page, media))

images = [l for l in run('pdfimages', '-list', 'shop.pdf').splitlines()[2:] if l.split()[2:3] == ['image']]
check(not images, 'the SVG logo is no image: %s' % images)
fonts = run('pdffonts', 'shop.pdf').splitlines()[2:]
check(fonts, 'the texts have fonts')
for font in fonts:
    c = font.split()
    check(c[-5:-3] == ['yes', 'yes'], 'embedded and subset: ' + font)
check('Ada Lovelace' in run('pdftotext', '-f', '1', '-l', '1', 'shop.pdf', '-'), 'the front is page 1')
check('Analytical Engines' in run('pdftotext', '-f', '2', '-l', '2', 'shop.pdf', '-'), 'the back is page 2')

def ppm(path):
    raw = open(path, 'rb').read()
    m = re.match(rb'P6\s+(\d+)\s+(\d+)\s+255\s', raw)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, raw[m.end():]
for page, colour in ((1, FRONT), (2, BACK)):
    run('pdftoppm', '-r', '300', '-f', str(page), '-l', str(page), '-singlefile', 'shop.pdf', 'page%d' % page)
    w, h, px = ppm(os.path.join(work, 'page%d.ppm' % page))
    check(abs(w - 1125) <= 1 and abs(h - 675) <= 1, 'page %d: 3.75 x 2.25 inches at 300 dpi: %dx%d' % (page, w, h))
    # The bleed bands and the card's edge about them hold the background alone: 60 pixels from
    # every edge, past the trim line at 37.5, with nothing of the design in them.
    def near(x, y):
        i = 3 * (y * w + x)
        return max(abs(px[i + k] - colour[k]) for k in range(3)) <= 8
    bad = [(x, y) for y in range(h) for x in list(range(60)) + list(range(w - 60, w)) if not near(x, y)]
    bad += [(x, y) for x in range(w) for y in list(range(60)) + list(range(h - 60, h)) if not near(x, y)]
    check(not bad, 'page %d: the background runs to the edge without a seam: %d pixels off, first %s' % (page, len(bad), bad[:5]))

if failures:
    print('kept in', work)
    sys.exit(1)
shutil.rmtree(work)
print('print-shop PDF: boxes, vectors, fonts and a full bleed on both sides')
