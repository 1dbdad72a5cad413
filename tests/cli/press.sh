#!/usr/bin/env bash
# A merged design exported for the press with Ghostscript's CMYK profile (--pdfx 4 --profile)
# passes the program's own preflight, the same design exported plainly does not (exit 1, with what
# is wrong), and what --pdfx and --profile refuse before anything is written (exit 2).
set -uo pipefail
quillmark=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
expect_timeout=120
design=$2
cmyk=/usr/share/color/icc/ghostscript/default_cmyk.icc
rgb=/usr/share/color/icc/ghostscript/srgb.icc
[ -f "$cmyk" ] && [ -f "$rgb" ] || { echo "Ghostscript's profiles are not installed (libgs-common)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

{ echo "Name,City"; for i in $(seq 1 12); do echo "Person $i,Town"; done; } > names.csv

expect 0 '' -- --export press.pdf "$design" --merge names.csv --pdfx 4 --profile "$cmyk"
[ "$(pdfinfo press.pdf | awk '/^Pages:/ {print $2}')" = 2 ] || fail "press.pdf is not 2 pages"
expect 0 '' -- --preflight press.pdf
grep -qF "press.pdf: passes" out || fail "the preflight said: $(cat out)"

# One badge a page for a print shop, in the press's CMYK: checked as it is written.
expect 0 '' -- --export shop.pdf "$design" --merge names.csv --for-print-shop --pdfx 4 --profile "$cmyk"
[ "$(pdfinfo shop.pdf | awk '/^Pages:/ {print $2}')" = 12 ] || fail "shop.pdf is not a page a badge"
expect 0 '' -- --preflight shop.pdf
grep -qF "shop.pdf: passes" out || fail "the preflight of the print shop's file said: $(cat out)"

expect 0 '' -- --export plain.pdf "$design" --merge names.csv
expect 1 '' -- --preflight plain.pdf
for finding in "error: no PDF/X version" "error: no PDF/X output intent" "error: page 2: RGB colour" \
               "plain.pdf: does not pass"; do
  grep -qF "$finding" out || fail "the preflight of plain.pdf lacks \"$finding\": $(cat out)"
done
expect 1 '' -- --preflight missing.pdf
grep -qF "not a PDF that can be read" out || fail "the preflight of a missing file said: $(cat out)"

expect 2 '--pdfx takes 4' -- --export bad.pdf "$design" --pdfx 3
expect 2 'not a CMYK profile' -- --export bad.pdf "$design" --pdfx 4 --profile "$rgb"
expect 2 'no such file' -- --export bad.pdf "$design" --pdfx 4 --profile missing.icc
expect 2 '--profile goes with --pdfx 4' -- --export bad.pdf "$design" --profile "$cmyk"
expect 2 'not a .pdf name' -- --export bad.png "$design" --pdfx 4
expect 2 '--pdfx does not go with --print' -- --print "$design" --pdfx 4
[ -z "$(ls bad* 2>/dev/null)" ] || fail "a refused export wrote $(ls bad*)"
exit 0
