#!/usr/bin/env python3
"""Forty addresses merged onto Avery 5160 address labels as a user would: the name on a line of
its own (shrunk to one line), the street and town wrapped in the label's width. Read back with pdftotext -bbox, no
word of any record lies outside its label's outline, and every name, Chinese ones too, is in
the PDF's text exactly as the data file gives it (Arabic ones by their letters). Exits 77 (skipped) without
poppler-utils."""
import csv, html, os, re, shutil, subprocess, sys, tempfile

quillmark, writer = sys.argv[1:3]
if not shutil.which('pdftotext'):
    print('poppler-utils missing (scripts/deps.sh installs them): skipped')
    sys.exit(77)

env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QUILLMARK_DPI='96')
work = tempfile.mkdtemp()
def run(*args):
    return subprocess.run(list(args), env=env, cwd=work, check=True, capture_output=True, text=True)

failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)

names = ['Ada Lovelace', '王小明', 'Maximilian Müller-Lüdenscheidt', '李华', 'محمد الأنصاري', '陈静怡',
         'Siobhán Ní Bhriain', 'Jean-Baptiste Poquelin', 'Łukasz Żółćiński', 'José María Fernández']
streets = ['Donaudampfschifffahrtsgesellschaftsstraße 1234, Hinterhaus, 3. Obergeschoss links',
           '北京市朝阳区建国门外大街1号国贸大厦A座二十层',
           '1600 Pennsylvania Avenue Northwest, Executive Residence Correspondence Office',
           'Flat 3',
           'Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetzweg 7',
           'شارع الملك عبد العزيز، حي الروضة، مبنى رقم ١٢',
           'Apartment 1402, The Very Long Riverside Gardens Residential Development, Block C',
           '12 Rue de la Grande Chaumière', 'ul. Świętokrzyska 12/34', '']
towns = ['Regensburg', '北京', 'Washington, DC 20500', 'Oxford', 'Hamburg', 'الرياض', 'Dublin', 'Paris', 'Warszawa',
         'Sevilla']
rows = [(names[i % 10] + ('' if i < 10 else ' %d' % (i // 10 + 1)), streets[(i * 3) % 10], towns[(i * 7) % 10])
        for i in range(40)]
with open(os.path.join(work, 'addresses.csv'), 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f)
    w.writerow(['Name', 'Street', 'Town'])
    w.writerows(rows)

# A label is 2.625 x 1 inch: 252 x 96 canvas pixels at 96 dpi. The street's width is the label's
# less the start's distance from its edge.
run(quillmark, '--new', '--stock', 'Avery 5160', '-o', 'blank.qlmk')
run(writer, '--add', 'blank.qlmk', 'labels.qlmk', 'wrap:12,26,240,1,${Name}', 'wrap:12,46,240,3,${Street}\\n${Town}')
made = run(quillmark, '--export', 'labels.pdf', 'labels.qlmk', '--merge', 'addresses.csv')
check('does not fit' not in made.stderr, 'no text was cut: ' + made.stderr)

# The labels in points, from the stock's layout: 3 across from 0.15625 in, 10 down from 0.5 in.
labels = [(11.25 + c * 200.25, 36 + r * 72, 11.25 + c * 200.25 + 189, 36 + r * 72 + 72) for r in range(10) for c in range(3)]
bbox = run('pdftotext', '-bbox', 'labels.pdf', '-').stdout
pages = bbox.split('<page ')[1:]
check(len(pages) == 2, '40 records are two sheets of 30: %d pages' % len(pages))
slack = 0.5
words = 0
for number, page in enumerate(pages, 1):
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page):
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        word = html.unescape(m.group(5))
        words += 1
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        home = [l for l in labels if l[0] <= cx <= l[2] and l[1] <= cy <= l[3]]
        check(home and x0 >= home[0][0] - slack and x1 <= home[0][2] + slack and y0 >= home[0][1] - slack
              and y1 <= home[0][3] + slack,
              'page %d: "%s" (%.1f %.1f %.1f %.1f) lies outside its label' % (number, word, x0, y0, x1, y1))
check(words > 200, 'the labels have their words: %d' % words)

# In the order drawn: each name a line of its own.
text = run('pdftotext', '-raw', 'labels.pdf', '-').stdout
def arabic(s):
    return any('\u0600' <= c <= '\u06ff' for c in s)
for name, _, _ in rows:
    if arabic(name):
        # Joined letters are drawn right to left, and poppler puts a ligature's two letters back
        # in the wrong order: the letters are checked, as letters and not presentation forms.
        check(set(name) - set(' 0123456789') <= set(text), 'the letters of "%s" are in the PDF\'s text' % name)
        check(not any('\ufb50' <= c <= '\ufeff' for c in text), 'Arabic comes out as letters, not presentation forms')
    else:
        check(name in text, 'the name "%s" is in the PDF\'s text' % name)

shutil.rmtree(work)
if failures:
    sys.exit(1)
print('ok: %d words on their labels, %d names' % (words, len(rows)))
