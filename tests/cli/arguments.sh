#!/usr/bin/env bash
# What the command line refuses, and that a refusal writes nothing: unknown options (also in front
# of the window), a design given where export writes its picture, a folder given as a design,
# words left over, and a resolution the sheet cannot be drawn at. And --dump - reading standard
# input, and --identify of SVG pictures. Refusals of the command as typed exit 2, as command-line programs do.
set -uo pipefail
quillmark=$1
sources=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$quillmark" --new -o card.qlmk || fail "--new"
cp card.qlmk other.qlmk
cp card.qlmk labels        # a design under a name that is not a design's

# Unknown options name themselves and do nothing else: no window (the platform is offscreen, so a
# window would wait for ever and meet the timeout), no file.
expect 2 'unknown option "--no-such-option"' -- --no-such-option
expect 2 'unknown option "--no-such-option"' -- card.qlmk --no-such-option
expect 2 'unknown option "--stocks"' -- --new --stocks X -o f.qlmk
# Also where no window could open at all.
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; expect 2 'unknown option "--no-such-option"' -- --no-such-option) || exit 1
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; expect 2 'no display is available' -- card.qlmk) || exit 1
[ ! -e f.qlmk ] && [ ! -e X ] || fail "--new with an unknown option wrote a file"
expect 2 'unknown option "-x"' -- --dump card.qlmk -x
expect 2 '--copies does not go with --dump' -- --dump card.qlmk --copies 2
expect 2 '--dump and --build are two modes' -- --dump card.qlmk --build new.json
expect 2 '--dpi-sheet is given twice' -- --export x.png card.qlmk --dpi-sheet 30 --dpi-sheet 40
[ ! -e x.png ] || fail "a refused export wrote its picture"

# Export never writes a picture over a design: a design's name, or a file that holds one.
for out in other.qlmk OTHER.QLMK labels; do
  [ "$out" = OTHER.QLMK ] && cp card.qlmk OTHER.QLMK
  before=$(sha256sum < "$out")
  expect 2 "$out" -- --export "$out" card.qlmk
  [ "$(sha256sum < "$out")" = "$before" ] || fail "--export changed the design $out"
done
expect 2 'is a name for a design' -- --export new.qlmk card.qlmk
[ ! -e new.qlmk ] || fail "--export wrote new.qlmk"
cp card.qlmk design.pdf
expect 2 'design.pdf holds a design' -- --print card.qlmk --printer design.pdf --dpi-sheet 30
cmp design.pdf card.qlmk || fail "--print changed the design design.pdf"
# Any other name still writes a JPEG.
"$quillmark" --export picture card.qlmk || fail "--export to a name without an extension"
[ "$(head -c 3 picture | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "a name without an extension is not a JPEG"

# A folder is a folder, whatever mode is given it.
mkdir folder
expect 1 'folder: This is a folder' -- --dump folder
expect 1 'folder: This is a folder' -- --export x.png folder
expect 1 'folder: This is a folder' -- --build folder -o y.qlmk
[ ! -e x.png ] && [ ! -e y.qlmk ] || fail "a folder given as input wrote a file"

# Words left over are refused, not ignored.
expect 2 'unexpected "other.qlmk"' -- --dump card.qlmk other.qlmk
expect 2 'unexpected "z.qlmk"' -- --new -o n.qlmk z.qlmk
expect 2 'unexpected "b.qlmk"' -- --export x.png card.qlmk b.qlmk
[ ! -e n.qlmk ] && [ ! -e x.png ] || fail "a refused command wrote a file"

# --dump - reads the design from standard input, as --build - does.
stdin=card.qlmk expect 0 '' -- --dump -
"$quillmark" --dump card.qlmk > from-file.json
cmp out from-file.json || fail "--dump - printed another design than --dump FILE"
"$quillmark" --dump - < card.qlmk | "$quillmark" --build - -o piped.qlmk || fail "--dump - | --build -"
cmp piped.qlmk card.qlmk || fail "a design piped through --dump - and --build - changed"
stdin=/dev/null expect 1 'standard input' -- --dump -

# The resolution is refused before anything is drawn when the sheet cannot be drawn at it, with
# the highest that can: the new design is a Letter sheet, 8.5 x 11 inches.
expect 2 'at most 1198 dots per inch for a picture' -- --export big.jpg card.qlmk --dpi-sheet 2000
expect 2 'at most 2978 dots per inch for a printed or PDF page' -- --export big.pdf card.qlmk --dpi-sheet 4800
expect 2 'from 1 to 4800' -- --export big.jpg card.qlmk --dpi-sheet 5000
[ ! -e big.jpg ] && [ ! -e big.pdf ] || fail "a refused resolution wrote a file"
# Read whole: grep -q stopping early would end the program's writing with SIGPIPE.
"$quillmark" --help > help.txt
grep -q 'what the sheet' help.txt || fail "the help does not say what limits --dpi-sheet"

# --identify gives an SVG's natural size at 96 dpi, packed or not, and says why one is refused.
printf '<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="10mm"/>' > logo.svg
gzip -c logo.svg > logo.svgz
for picture in logo.svg logo.svgz; do
  [ "$("$quillmark" --identify "$picture")" = "SVG 192x38" ] || fail "--identify $picture: $("$quillmark" --identify "$picture" 2>&1)"
done
printf '<svg xmlns="http://www.w3.org/2000/svg"><g id="a"><use href="#a"/></g></svg>' > loop.svg
expect 1 'loop.svg: the picture refers to itself' -- --identify loop.svg

# --side names a face; a design without a back has none to give.
expect 2 '--side takes front, back or both, not "sideways"' -- --export side.png card.qlmk --side sideways
expect 2 'card.qlmk: the design has no back' -- --export side.png card.qlmk --side both
expect 2 'card.qlmk: the design has no back' -- --print card.qlmk --printer side.pdf --side back
[ ! -e side.png ] && [ ! -e side.pdf ] || fail "a refused --side wrote a file"
expect 0 '' -- --export side.png card.qlmk --side front

# 42 bytes on which the SVG library aborts the process that draws it: a message and a status, no
# signal, from --identify and from export and print of a design that holds it. Those write nothing
# unless told to leave the picture out.
printf '<svg><text font-size="2e6">A</text></svg>' > font.svg
expect 1 'font.svg: the picture sets text 2e+06 pixels high' -- --identify font.svg
"$quillmark" --dump "$sources/fuzz/corpus/design/svg-laughs.qlmk" | python3 -c '
import base64, json, sys
design = json.load(sys.stdin)
for record in design["records"]:
    if "pictureBase64" in record:
        record["pictureBase64"] = base64.b64encode(open("font.svg", "rb").read()).decode()
        record.pop("picture", None)
json.dump(design, sys.stdout)' > font.json
"$quillmark" --build font.json -o font.qlmk || fail "--build of a design holding font.svg"
expect 1 'font.qlmk: A picture clip cannot be drawn: the picture sets text' -- --export font.png font.qlmk
expect 1 'nothing was written (--skip-bad-pictures' -- --print font.qlmk --printer font.pdf
[ ! -e font.png ] && [ ! -e font.pdf ] || fail "a design with a picture that cannot be drawn was written"
expect 0 'warning: font.qlmk: A picture clip cannot be drawn' -- --export font.png font.qlmk --skip-bad-pictures
[ -s font.png ] || fail "--skip-bad-pictures wrote no picture"

# Nothing a run reads, nothing of another type and no existing design is written over by
# mistake: arguments in the wrong order, or a name that is taken.
printf 'Name\nAnn\n' > names.csv
before=$(sha256sum < names.csv)
expect 2 'names.csv is an input of this run' -- --export names.csv card.qlmk --merge names.csv
expect 2 'names.csv exists and is not a JPEG picture' -- --export names.csv card.qlmk
[ "$(sha256sum < names.csv)" = "$before" ] || fail "an export wrote over its data file"
expect 2 'names.csv exists and is not a design' -- --new --stock "Avery 5371" -o names.csv
expect 2 'names.csv exists and is not a design' -- --new -o names.csv --force
[ "$(sha256sum < names.csv)" = "$before" ] || fail "--new wrote a design over a data file"
before=$(sha256sum < other.qlmk)
expect 2 'other.qlmk exists; give --force' -- --new -o other.qlmk
expect 2 'other.qlmk exists; give --force' -- --build new.json -o other.qlmk
[ "$(sha256sum < other.qlmk)" = "$before" ] || fail "--new wrote over a design without --force"
expect 0 '' -- --new -o other.qlmk --force
printf 'not a pdf' > notes.pdf
expect 2 'notes.pdf exists and is not a PDF' -- --print card.qlmk --printer notes.pdf
: > empty.png
expect 0 '' -- --export empty.png card.qlmk --dpi-sheet 20
[ -s empty.png ] || fail "an empty file was not written over"

echo "command-line arguments: ok"
