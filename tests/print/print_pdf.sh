#!/usr/bin/env bash
# Printing and export from the command line, as a script would use them: a business-card design
# printed to a PDF file with a print selection, rasterised and compared with the exported
# picture; copies, resolutions, and the errors.
set -euo pipefail
quillmark=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUILLMARK_DPI=96

"$quillmark" --new -o new.qlmk
"$quillmark" --dump new.qlmk > new.json
python3 "$here/make_design.py" new.json > cards.json
"$quillmark" --build cards.json -o cards.qlmk

# Cards 1 and 4 (row 1 column 1, row 2 column 2) left out.
"$quillmark" --print cards.qlmk --printer cards.pdf --cards "x  x" --dpi-sheet 150
"$quillmark" --export sheet.bmp cards.qlmk --dpi-sheet 150
pdfinfo cards.pdf | grep -q 'Page size: *612 x 792 pts' || fail "the page is not Letter: $(pdfinfo cards.pdf | grep 'Page size')"
pdftoppm -r 150 -f 1 -l 1 cards.pdf page
# At 150 dpi a card is 525 x 300 pixels from (112, 75).
python3 "$here/compare.py" page-1.ppm sheet.bmp 112,75,525,300 637,375,525,300

# A vector PDF holds the boxes as paths: no picture at all. The picture PDF, for printers that
# need one, is drawn at 300 dpi unless told otherwise; copies are pages.
[ "$(pdfimages -list cards.pdf | awk 'NR > 2' | wc -l)" = 0 ] || fail "the vector PDF holds pictures"
"$quillmark" --print cards.qlmk --printer copies.PDF --copies 2 --pdf picture
[ "$(pdfinfo copies.PDF | sed -n 's/^Pages: *//p')" = 2 ] || fail "two copies did not give two pages"
[ "$(pdfimages -list copies.PDF | awk 'NR > 2' | wc -l)" -gt 0 ] || fail "the picture PDF holds no picture"
pdfimages -list copies.PDF | awk 'NR > 2 && ($13 != 300 || $14 != 300) { bad = 1 } END { exit bad }' \
  || fail "the tiles are not at 300 dpi"
"$quillmark" --export picture.pdf cards.qlmk --pdf picture --dpi-sheet 150
pdftoppm -r 150 -f 1 -l 1 picture.pdf picture
python3 "$here/compare.py" picture-1.ppm sheet.bmp

# Every format by its extension.
for name in sheet.jpg sheet.png sheet.ico sheet.pdf noextension; do
  "$quillmark" --export "$name" cards.qlmk
  [ -s "$name" ] || fail "--export $name wrote nothing"
done
file sheet.jpg noextension | grep -c 'JPEG image data, JFIF' | grep -q 2 || fail "not JPEG: $(file sheet.jpg noextension)"
file sheet.png | grep -q 'PNG image data, 816 x 1056' || fail "$(file sheet.png)"

# Errors: a message, a non-zero exit, and an existing output left as it was.
echo "old picture" > keep.jpg
expect_error() {
  local what=$1; shift
  if "$quillmark" "$@" 2> err.txt; then fail "$what: succeeded"; fi
  grep -q '^quillmark: ' err.txt || fail "$what: no message ($(cat err.txt))"
}
expect_error "unreadable design" --export keep.jpg missing.qlmk
printf 'not a design at all, just some bytes' > junk.qlmk
expect_error "not a design" --export keep.jpg junk.qlmk
expect_error "unwritable output" --export no/such/folder/out.jpg cards.qlmk
expect_error "resolution out of range" --export keep.jpg cards.qlmk --dpi-sheet 0
expect_error "copies out of range" --print cards.qlmk --printer out.pdf --copies 0
expect_error "unknown kind of PDF" --export keep.jpg cards.qlmk --pdf pixels
expect_error "picture limit out of range" --print cards.qlmk --printer out.pdf --pdf-picture-limit 65
expect_error "unknown printer" --print cards.qlmk --printer no-such-printer-here
[ "$(cat keep.jpg)" = "old picture" ] || fail "a failed export changed the existing file"
echo "print_pdf: all checks passed"
