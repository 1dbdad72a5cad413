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

# A picture per sheet.
expect 0 '' -- --export sheet.png "$design" --merge names.csv --dpi-sheet 50
[ "$(ls sheet-*.png | tr '\n' ' ')" = "sheet-001.png sheet-002.png sheet-003.png " ] || fail "not a PNG per sheet: $(ls)"
[ ! -e sheet.png ] || fail "sheet.png was written besides the sheets"

# Refused before anything is written.
{ echo "Nmae"; echo "Ann"; } > wrong.csv
printf 'Name\nZo\xebe\n' > latin1.csv
expect 2 'no field "Name"' -- --export bad.pdf "$design" --merge wrong.csv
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
# 10, names empty.
expect 0 'no data file' -- --export counted.pdf "$design" --merge-options number=1
pdftotext counted.pdf page.txt
grep -qF "#010" page.txt || fail "the counter of label 10 is missing without a data file"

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
