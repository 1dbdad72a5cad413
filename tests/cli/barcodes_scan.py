#!/usr/bin/env python3
"""Barcodes read back by real scanners: a design holding a QR code with a contact card, an
EAN-13, a Code 128 and a Data Matrix is built, exported at 300 dpi and at screen resolution, and
every code must decode to its data with zbarimg and dmtxread. Then a sheet of eight labels merged
with a data file: each label's QR code holds its own record; and forty addresses in many scripts
merged to a PDF, each read back exactly. Exits 77 (skipped) without them."""
import json, os, shutil, struct, subprocess, sys, tempfile, zlib

quillmark = sys.argv[1]
zbarimg, dmtxread = shutil.which('zbarimg'), shutil.which('dmtxread')
if not zbarimg or not dmtxread:
    print('zbarimg or dmtxread missing (scripts/deps.sh installs zbar-tools and dmtx-utils): skipped')
    sys.exit(77)

env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QUILLMARK_DPI='96')
work = tempfile.mkdtemp()
def run(*args, **kw):
    return subprocess.run([quillmark, *args], env=env, cwd=work, check=True, capture_output=True, **kw).stdout

VCARD = ('BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\nTITLE:Printer\r\n'
         'ORG:Example Ltd\r\nTEL;TYPE=WORK,VOICE:+44 20 7946 0000\r\nEMAIL;TYPE=INTERNET:ann@example.org\r\n'
         'URL:https://example.org\r\nEND:VCARD')
# What an inch of the sheet is in the units of the new design's records.
INCH = 440
# symbology, variant, data, box in inches (left, top, right, bottom), what the scanner says
CODES = [
    (58, 0, VCARD, (0.3, 0.3, 2.5, 2.5), 'QR-Code:' + VCARD.replace('\r\n', '\n')),
    (13, 1, '400638133393', (3.0, 0.3, 6.0, 1.8), 'EAN-13:4006381333931'),
    (20, 0, 'SHELF-42/B', (0.3, 3.0, 4.3, 4.2), 'CODE-128:SHELF-42/B'),
    (71, 0, 'ASSET-0042', (4.8, 3.0, 6.0, 4.2), None),
]

def barcode_record(symbology, variant, data, box, stack):
    b = bytearray(448)
    struct.pack_into('<iii i', b, 0, 0, 1006000, 0, -1)
    struct.pack_into('<I', b, 60, 147483647)
    struct.pack_into('<i', b, 68, stack)
    struct.pack_into('<dddd', b, 72, *(v * INCH for v in box))
    struct.pack_into('<iii', b, 128, symbology, 0, 0xFFFFFF)
    struct.pack_into('<BBBBBB', b, 140, variant, 1, 1, 0, 0, 1)
    return {'recordClass': 0, 'kind': 1006000, 'text': data, 'block': b.hex()}

def grey_png(path):
    """The rows of an 8-bit RGB or RGBA PNG as grey bytes (the green channel), for cutting up."""
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        size, kind = struct.unpack('>I4s', data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', chunk[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b'IDAT':
            idat += chunk
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[1::bpp]))
        prev = line
    return width, height, rows

run('--new', '-o', 'new.qlmk')
design = json.loads(run('--dump', 'new.qlmk'))
for i, (sym, var, data, box, _) in enumerate(CODES):
    r = barcode_record(sym, var, data, box, i + 1)
    design['records'].append(r)
with open(os.path.join(work, 'codes.json'), 'w') as f:
    json.dump(design, f)
run('--build', 'codes.json', '-o', 'codes.qlmk')

# The file keeps them through --dump and --build.
dumped = json.loads(run('--dump', 'codes.qlmk'))
texts = [r.get('text') for r in dumped['records'] if r['kind'] == 1006000]
assert texts == [c[2] for c in CODES], texts
with open(os.path.join(work, 'again.json'), 'w') as f:
    json.dump(dumped, f)
run('--build', 'again.json', '-o', 'again.qlmk')
with open(os.path.join(work, 'third.json'), 'wb') as f:
    f.write(run('--dump', 'again.qlmk'))
run('--build', 'third.json', '-o', 'third.qlmk')
with open(os.path.join(work, 'again.qlmk'), 'rb') as a, open(os.path.join(work, 'third.qlmk'), 'rb') as b:
    assert a.read() == b.read(), '--build of a dump wrote other bytes'

failures = []
for dpi in (300, 96):
    picture = f'sheet{dpi}.png'
    run('--export', picture, 'codes.qlmk', '--dpi-sheet', str(dpi))
    out = subprocess.run([zbarimg, '--quiet', '-Sbinary', picture], cwd=work, capture_output=True)
    found = out.stdout.decode('utf-8', 'replace')
    for sym, var, data, box, expected in CODES:
        if expected and expected not in found.replace('\r\n', '\n'):
            # -Sbinary prints the data without the symbology; match the data alone then.
            if expected.split(':', 1)[1] not in found.replace('\r\n', '\n'):
                failures.append(f'{dpi} dpi: zbarimg did not read {expected[:40]!r}')
    # The scanner searches a whole 300 dpi sheet slowly; at half the size it finds the code at once.
    shrink = '2' if dpi > 150 else '1'
    matrix = subprocess.run([dmtxread, '-N1', '-S', shrink, '-m', '30000', picture], cwd=work, capture_output=True)
    if matrix.stdout.decode().strip() != 'ASSET-0042':
        failures.append(f'{dpi} dpi: dmtxread read {matrix.stdout!r}')
# A vector PDF draws them as shapes: rasterised at 300 dpi they read the same.
pdftoppm = shutil.which('pdftoppm')
if pdftoppm:
    run('--export', 'codes.pdf', 'codes.qlmk', '--pdf', 'vector')
    subprocess.run([pdftoppm, '-r', '300', '-png', '-singlefile', 'codes.pdf', 'pdf'], cwd=work, check=True)
    found = subprocess.run([zbarimg, '--quiet', 'pdf.png'], cwd=work, capture_output=True).stdout.decode('utf-8', 'replace').replace('\r\n', '\n')
    for sym, var, data, box, expected in CODES:
        if expected and expected not in found:
            failures.append(f'vector PDF: zbarimg did not read {expected[:40]!r}')
# A merge: one QR code holding "${Code}" on a sheet of eight labels, ten records, so two sheets,
# every label with its own record and none repeated or lost.
run('--new', '--stock', 'APLI 1999', '-o', 'labels.qlmk')
design = json.loads(run('--dump', 'labels.qlmk'))
header = bytes.fromhex(design['records'][0]['block'])
left, top = struct.unpack_from('<2i', header, 16)
MM = 96 / 25.4  # what the doubles of a record hold per canvas unit at 96 dpi
qr = barcode_record(58, 0, '${Code}', (0, 0, 0, 0), 1)
block = bytearray.fromhex(qr['block'])
struct.pack_into('<dddd', block, 72, *((v + d) * MM for v, d in
                                       ((left, 40), (top, 20), (left, 240), (top, 220))))
qr['block'] = block.hex()
design['records'].append(qr)
with open(os.path.join(work, 'labels.json'), 'w') as f:
    json.dump(design, f)
run('--build', 'labels.json', '-o', 'merged.qlmk')
records = [f'REC-{n:02}-{"abcdefghij"[n - 1] * n}' for n in range(1, 11)]
with open(os.path.join(work, 'codes.csv'), 'w') as f:
    f.write('Code\n' + ''.join(r + '\n' for r in records))
# The scanner passes over some codes among many on a large page, so each label's share of the
# sheet (two columns, four rows) is read on its own, in the order the merge fills them.
for dpi in (300, 96):
    run('--export', f'merged{dpi}.png', 'merged.qlmk', '--merge', 'codes.csv', '--dpi-sheet', str(dpi))
    read = []
    for sheet in (1, 2):
        width, height, rows = grey_png(os.path.join(work, f'merged{dpi}-{sheet:03}.png'))
        for cell in range(8):
            x0, y0 = cell % 2 * width // 2, cell // 2 * height // 4
            pgm = os.path.join(work, 'cell.pgm')
            with open(pgm, 'wb') as f:
                f.write(b'P5\n%d %d\n255\n' % (width // 2, height // 4))
                f.write(b''.join(r[x0:x0 + width // 2] for r in rows[y0:y0 + height // 4]))
            out = subprocess.run([zbarimg, '--quiet', '--raw', pgm], capture_output=True)
            read += out.stdout.decode('utf-8', 'replace').split()
    if read != records:
        failures.append(f'merged sheets at {dpi} dpi read {read}')

# Forty addresses in many scripts, merged into the same labels and printed to a PDF: every QR
# code, read on its own, gives its record's text exactly (UTF-8, marked as such in the code).
NAMES = ['Björn Ørsted', 'José Martínez', 'Zoë Brontë', 'Ægir Þórsson', 'François Lefèvre', '王小明', '山田太郎',
         '김민준', 'Ōsaka Hanako', 'Łukasz Żółć']
PLACES = ['Storgatan 12, Malmö', 'Calle Mayor 5, Málaga', "3 Rue de l'Église, Lyon", 'Laugavegur 7, Reykjavík',
          '北京市朝阳区建国路88号', '東京都渋谷区神南1-2-3']
addresses = [f'{NAMES[n % len(NAMES)]}, {PLACES[n % len(PLACES)]} ({n + 1})' for n in range(40)]
with open(os.path.join(work, 'addresses.csv'), 'w', encoding='utf-8') as f:
    f.write('Code\n' + ''.join('"' + a.replace('"', '""') + '"\n' for a in addresses))
pdftoppm = shutil.which('pdftoppm')
if pdftoppm:
    run('--export', 'addresses.pdf', 'merged.qlmk', '--merge', 'addresses.csv')
    subprocess.run([pdftoppm, '-r', '300', '-png', 'addresses.pdf', 'page'], cwd=work, check=True)
    read = []
    for sheet in range(1, 6):
        width, height, rows = grey_png(os.path.join(work, f'page-{sheet}.png'))
        for cell in range(8):
            x0, y0 = cell % 2 * width // 2, cell // 2 * height // 4
            pgm = os.path.join(work, 'cell.pgm')
            with open(pgm, 'wb') as f:
                f.write(b'P5\n%d %d\n255\n' % (width // 2, height // 4))
                f.write(b''.join(r[x0:x0 + width // 2] for r in rows[y0:y0 + height // 4]))
            out = subprocess.run([zbarimg, '--quiet', '--raw', pgm], capture_output=True)
            read.append(out.stdout.decode('utf-8', 'replace').rstrip('\n'))
    wrong = [(a, r) for a, r in zip(addresses, read) if a != r]
    if wrong or len(read) != len(addresses):
        failures.append(f'{len(wrong)} of {len(addresses)} addresses read wrongly from the PDF, e.g. {wrong[:3]}')

if failures:
    print('\n'.join(failures))
    print('kept in', work)
    sys.exit(1)
shutil.rmtree(work)
print('every code decoded at 300 and 96 dpi, the merged ones each with its own record, in every script')
