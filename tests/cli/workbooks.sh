#!/usr/bin/env bash
# Labels merged from a workbook's sheet (.xlsx and .ods, written by make_workbooks.py from
# people.csv) and from an address book (cards.vcf) show, page for page, the text the same
# records give from their CSV files; a sheet that is not there and a hostile file are refused
# before anything is written.
set -uo pipefail
quillmark=$1
data=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
expect_timeout=60
design=$data/badges.qlmk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 "$(dirname "${BASH_SOURCE[0]}")/make_workbooks.py" "$data/people.csv" people.xlsx people.ods \
  || fail "the workbooks were not written"
cp "$data/people.csv" "$data/cards.vcf" "$data/cards.csv" .

# The design's text names the fields whose numbers a workbook formats.
with_text() {
  timeout 60 "$quillmark" --dump "$design" | sed "s/\"\${Name} #\${#:000}\"/\"$1\"/" > "$2.json"
  grep -qF "$1" "$2.json" || fail "the design's text was not found in its dump"
  timeout 60 "$quillmark" --build "$2.json" -o "$2.qlmk" < /dev/null || fail "$2.qlmk was not built"
}
with_text '${Name} ${Postcode} ${Joined} ${Balance} ${Note}' people
with_text '${Name} ${Organisation} ${Postcode} ${City} ${Phone}' cards

same_text() {   # same_text FROM.pdf CSV.pdf
  pdftotext "$1" "$1.txt" && pdftotext "$2" "$2.txt" || fail "pdftotext failed"
  diff "$2.txt" "$1.txt" > /dev/null || fail "$1 does not show what $2 shows: $(diff "$2.txt" "$1.txt" | head -5)"
}

expect 0 '' -- --export csv.pdf people.qlmk --merge people.csv
for book in people.xlsx people.ods; do
  expect 0 '' -- --export "$book.pdf" people.qlmk --merge "$book:Addresses"
  same_text "$book.pdf" csv.pdf
done
grep -qF 'Zoë Ångström 01234 29.02.2024 1234.50' csv.pdf.txt && grep -qF '山田 太郎 00001' csv.pdf.txt \
  || fail "the labels do not show the records: $(head -3 csv.pdf.txt)"

expect 0 '' -- --export cards-csv.pdf cards.qlmk --merge cards.csv
expect 0 '' -- --export cards-vcf.pdf cards.qlmk --merge cards.vcf
same_text cards-vcf.pdf cards-csv.pdf

# A file named with a colon is that file, not a sheet of another.
cp people.xlsx 'odd:name.xlsx'
expect 2 'odd:name.xlsx has no fields' -- --export bad.pdf people.qlmk --merge 'odd:name.xlsx'   # its first sheet is Cover
expect 0 '' -- --export colon.pdf people.qlmk --merge 'odd:name.xlsx:Addresses'
same_text colon.pdf csv.pdf

expect 2 'people.ods: The spreadsheet has no sheet "Adresses"; its sheets are: Cover, Addresses.' -- \
  --export bad.pdf people.qlmk --merge people.ods:Adresses
expect 2 'people.csv: It is a text file, which has no sheet "Addresses".' -- \
  --export bad.pdf people.qlmk --merge people.csv:Addresses
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", "spreadsheetml")
    z.writestr("xl/workbook.xml", "<workbook><sheets><sheet name='S' r:id='r1' xmlns:r='x'/></sheets></workbook>")
    z.writestr("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id='r1' Target='worksheets/s.xml'/></Relationships>")
    z.writestr("xl/worksheets/s.xml", "<worksheet>" + " " * (200 << 20) + "</worksheet>")
PY
expect 2 'bomb.xlsx: Sheet "S": The entry xl/worksheets/s.xml expands' -- --export bad.pdf people.qlmk --merge bomb.xlsx
[ -z "$(ls bad* 2>/dev/null)" ] || fail "a refused merge wrote $(ls bad*)"
echo ok
