#!/usr/bin/env python3
"""Barcodes read back by real scanners: a design holding a QR code with a contact card, an
EAN-13, a Code 128 and a Data Matrix is built, exported at 300 dpi and at screen resolution, and
every code must decode to its data with zbarimg and dmtxread. Exits 77 (skipped) without them."""
import json, os, shutil, struct, subprocess, sys, tempfile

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
if failures:
    print('\n'.join(failures))
    print('kept in', work)
    sys.exit(1)
shutil.rmtree(work)
print('every code decoded at 300 and 96 dpi')
