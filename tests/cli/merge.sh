#!/usr/bin/env bash
# A design whose text holds "${Name} #${#:000}" merged with a file of 25 names on a sheet of 10
# labels: a PDF of three pages and a PNG per sheet, each label with its own name and number,
# the options, what is refused before anything is written (exit 2), and the same design without
# a merge printing its tokens as typed.
set -uo pipefail
quillmark=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
expect_timeout=60
design=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

{ echo "Name,City"; for i in $(seq 1 25); do echo "Person $i,Town"; done; } > names.csv

# A page per sheet; every name on its own label, numbered in order.
expect 0 '' -- --export labels.pdf "$design" --merge names.csv
[ "$(pdfinfo labels.pdf | awk '/^Pages:/ {print $2}')" = 3 ] || fail "labels.pdf is not 3 pages"
for page in 1 2 3; do
  pdftotext -f $page -l $page labels.pdf page.txt
  for label in $(seq 1 10); do
    n=$(( (page - 1) * 10 + label ))
    [ $n -le 25 ] || continue
    grep -qF "Person $n #$(printf %03d $n)" page.txt || fail "page $page lacks Person $n"
  done
done

# Starting at label 6 of the first sheet, from record 3, two copies each, numbered from 100.
expect 0 '' -- --print "$design" --printer start.pdf --dpi-sheet 150 --merge names.csv \
  --merge-options first=3,last=12,copies=2,start=6,number=100
[ "$(pdfinfo start.pdf | awk '/^Pages:/ {print $2}')" = 3 ] || fail "20 labels from label 6 are not 3 pages"
pdftotext -f 1 -l 1 start.pdf page.txt
grep -qF "Person 3 #100" page.txt && grep -qF "Person 5 #104" page.txt || fail "the first page is not records 3.. from 100"
pdftotext -f 3 -l 3 start.pdf page.txt
grep -qF "Person 12 #119" page.txt || fail "the last label is not record 12, number 119"

# A picture per sheet, always numbered, the files written named; the numbered pictures of an
# earlier, longer run go, other files stay.
cp names.csv sheet-notes.png
printf '\x89PNG\r\n\x1a\n' > sheet-004.png
expect 0 'wrote sheet-001.png to sheet-003.png (3 files)' -- --export sheet.png "$design" --merge names.csv --dpi-sheet 50
grep -qF 'removed sheet-004.png' err || fail "the stale sheet was not said to go: $(cat err)"
[ "$(ls sheet-*.png | tr '\n' ' ')" = "sheet-001.png sheet-002.png sheet-003.png sheet-notes.png " ] || fail "not a PNG per sheet: $(ls)"
[ ! -e sheet.png ] || fail "sheet.png was written besides the sheets"
expect 0 'wrote one-001.png' -- --export one.png "$design" --merge names.csv --merge-options last=4 --dpi-sheet 20
[ -e one-001.png ] && [ ! -e one.png ] || fail "a one-sheet merge was not numbered: $(ls one*)"

# The records from standard input.
stdin=names.csv expect 0 '' -- --export piped.pdf "$design" --merge -
[ "$(pdfinfo piped.pdf | awk '/^Pages:/ {print $2}')" = 3 ] || fail "--merge - did not read the 25 names"

# Refused before anything is written.
{ echo "Nmae"; echo "Ann"; } > wrong.csv
printf 'Name\nZo\xebe\n' > latin1.csv
expect 2 'wrong.csv has no field "Name", which the design names (its fields are: Nmae); nothing was written' -- --export bad.pdf "$design" --merge wrong.csv
expect 2 'missing.csv' -- --export bad.pdf "$design" --merge missing.csv
expect 2 'Line 2 is not UTF-8' -- --export bad.pdf "$design" --merge latin1.csv
expect 2 'unknown name "skip"' -- --export bad.pdf "$design" --merge names.csv --merge-options skip=2
expect 2 'copies' -- --export bad.pdf "$design" --merge names.csv --merge-options copies=0
expect 2 'is not NAME=NUMBER' -- --export bad.pdf "$design" --merge names.csv --merge-options first=a
expect 2 'has 25 records' -- --export bad.pdf "$design" --merge names.csv --merge-options first=30
expect 2 'start at label 11' -- --print "$design" --printer bad.pdf --merge names.csv --merge-options start=11
expect 2 '--merge does not go with --dump' -- --dump "$design" --merge names.csv
[ -z "$(ls bad* 2>/dev/null)" ] || fail "a refused merge wrote $(ls bad*)"

# Asked for a merge without a data file, the counters still count: one sheet, numbered 1 to
# 10, names empty; three copies are three sheets numbered 1 to 30.
expect 0 'no data file' -- --export counted.pdf "$design" --merge-options number=1
pdftotext counted.pdf page.txt
grep -qF "#010" page.txt || fail "the counter of label 10 is missing without a data file"
expect 0 '' -- --print "$design" --printer counted3.pdf --copies 3 --merge-options number=1
[ "$(pdfinfo counted3.pdf | awk '/^Pages:/ {print $2}')" = 3 ] || fail "three copies of the counters are not 3 pages"
pdftotext -f 3 -l 3 counted3.pdf page.txt
grep -qF "#030" page.txt && ! grep -qF "#010" page.txt || fail "the third copy is not tickets 21 to 30: $(cat page.txt)"

# Each record's labels from a field of copies.
printf 'Name,Qty\nAnn,2\nBo,0\nCy,3\n' > qty.csv
expect 0 '' -- --export qty.pdf "$design" --merge qty.csv --merge-options copies-field=Qty
pdftotext qty.pdf page.txt
[ "$(grep -c 'Ann #' page.txt)" = 2 ] && [ "$(grep -c 'Cy #' page.txt)" = 3 ] && ! grep -q 'Bo #' page.txt \
  || fail "the copies of the field were not printed: $(cat page.txt)"
printf 'Name,Qty\nAnn,2\nBo,lots\n' > badqty.csv
expect 1 'Record 2: the copies "lots" cannot be used: it is not a number.' -- --export bad.pdf "$design" --merge badqty.csv --merge-options copies-field=Qty

# An EAN-13 filled in from each record: two of four records have a wrong check digit. They are
# named with the library's reason and nothing is written; skip-bad leaves them out and says so.
timeout 60 "$quillmark" --dump "$design" | python3 -c '
import json, struct, sys
design = json.load(sys.stdin)
per_px = 96 / 25.4   # the doubles of a record hold canvas pixels times this
b = bytearray(448)
struct.pack_into("<iiii", b, 0, 0, 1006000, 0, -1)
struct.pack_into("<I", b, 60, 147483647)
struct.pack_into("<i", b, 68, 9)
struct.pack_into("<dddd", b, 72, *(v * per_px for v in (20, 90, 220, 170)))
struct.pack_into("<iii", b, 128, 13, 0, 0xFFFFFF)
struct.pack_into("<BBBBBB", b, 140, 1, 1, 1, 0, 0, 1)
design["records"].append({"recordClass": 0, "kind": 1006000, "text": "${Code}", "block": b.hex()})
json.dump(design, sys.stdout)' > ean.json
timeout 60 "$quillmark" --build ean.json -o ean.qlmk < /dev/null || fail "ean.qlmk was not built"
printf 'Name,Code\nAnn,4006381333931\nBo,4006381333932\nCy,4006381333939\nDi,4006381333931\n' > codes.csv
expect 1 '2 records cannot be printed; nothing was written (--merge-options skip-bad leaves them out)' -- \
  --export ean.pdf ean.qlmk --merge codes.csv
grep -qF 'Record 2: the EAN-13 code "4006381333932" was refused:' err && grep -qF 'Record 3: the EAN-13 code "4006381333939"' err \
  || fail "the refused records were not named: $(cat err)"
[ ! -e ean.pdf ] || fail "a merge with refused codes wrote ean.pdf"
expect 0 '2 records were left out (skip-bad)' -- --export ean.pdf ean.qlmk --merge codes.csv --merge-options skip-bad
pdftotext ean.pdf page.txt
grep -qF 'Ann #001' page.txt && grep -qF 'Di #002' page.txt && ! grep -qF 'Bo #' page.txt \
  || fail "skip-bad did not leave out records 2 and 3: $(cat page.txt)"

# A design that keeps no merge prints its texts as typed, as it did before there were merges.
timeout 60 "$quillmark" --dump "$design" | sed 's/"${Name} #${#:000}"/"$$5 ${Name} #${#:000}"/' > typed.json
grep -qF '$$5' typed.json || fail "the design's text was not found in its dump"
timeout 60 "$quillmark" --build typed.json -o typed.qlmk < /dev/null || fail "typed.qlmk was not built"
for out in typed.pdf typed.png; do
  expect 0 '' -- --export $out typed.qlmk
  [ ! -s err ] || fail "an unmerged design warned: $(cat err)"
done
ls typed-*.png >/dev/null 2>&1 && fail "an unmerged design was exported as sheets: $(ls typed-*)"
pdftotext typed.pdf page.txt
grep -qF '$$5 ${Name} #${#:000}' page.txt || fail "the unmerged text did not print as typed: $(head -3 page.txt)"
echo ok
