#!/usr/bin/env bash
# Label printers through a real print server and their own drivers: a cupsd of its own with a
# LabelWriter 450 queue (printer-driver-dymo) and a Brother QL queue (printer-driver-ptouch), each
# on a file: device, its driver's filter fed through a tee that keeps the CUPS raster it is
# given. Die-cut labels print at the label's size with a mark at the label's corner where it
# belongs; a continuous roll at its length; a roll that fits its content at a length per record;
# a merge of 30 records is one job of 30 pages. Exits 77 (skipped) when the server or a driver
# is not installed, or the server cannot start here.
set -euo pipefail
quillmark=$1
badges=$2
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; [ -f "$work/log/error_log" ] && grep -E '^[EW]' "$work/log/error_log" | tail -n 20 >&2; exit 1; }

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || skip "cupsd is not installed"
[ -x /usr/lib/cups/driver/dymo ] && [ -x /usr/lib/cups/filter/raster2dymolw ] || skip "printer-driver-dymo is not installed"
[ -x /usr/lib/cups/driver/ptouch ] && [ -x /usr/lib/cups/filter/rastertoptch ] || skip "printer-driver-ptouch is not installed"
[ "$(id -u)" -eq 0 ] || skip "the server runs the drivers' filters from a folder of its own only when started as root"
command -v pdftotext >/dev/null || skip "pdftotext is not installed"

work=$(mktemp -d)
cleanup() {
  [ -n "${cupsd_pid:-}" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  [ -n "${QUILLMARK_KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work"/{conf,spool,spool/tmp,cache,state,log,bin/filter,raster}
chmod 1777 "$work/raster"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The server's programs are the system's, but for two filters that keep the raster they pass on.
for entry in /usr/lib/cups/*; do
  [ "$(basename "$entry")" = filter ] || ln -s "$entry" "$work/bin/"
done
ln -s /usr/lib/cups/filter/* "$work/bin/filter/"
# The LabelWriter's filter takes a filter's arguments; the QL's only the driver's options, which
# foomatic would give it (here its defaults).
for driver in raster2dymolw rastertoptch; do
  arguments='"$@"'
  [ $driver = rastertoptch ] && arguments='""'
  cat > "$work/bin/filter/tee-$driver" <<TEE
#!/bin/sh
# Keeps the raster of job \$1, then hands it to the driver's own filter.
tee "$work/raster/job-\$1.ras" | /usr/lib/cups/filter/$driver $arguments
TEE
  chmod 755 "$work/bin/filter/tee-$driver"
done

. "$here/cups_server.sh"
write_cupsd_conf "ServerBin $work/bin" "FileDevice Yes"

# The drivers' own descriptions, their last filter replaced by the tee in front of it. The QL's
# runs CUPS's own raster filters instead of foomatic's command line, which makes the same raster.
/usr/lib/cups/driver/dymo cat dymo:0/cups/model/lw450.ppd \
  | sed 's|^\*cupsFilter:.*raster2dymolw"|*cupsFilter: "application/vnd.cups-raster 0 tee-raster2dymolw"|' > "$work/lw450.ppd"
ql=$(/usr/lib/cups/driver/ptouch list | grep -o 'ptouch:[^"]*Brother-QL-\(700\|800\)-ptouch-ql.ppd' | head -n 1)
[ -n "$ql" ] || skip "printer-driver-ptouch has no QL-700 or QL-800 description"
/usr/lib/cups/driver/ptouch cat "$ql" | grep -v '^\*cupsFilter' \
  | sed 's|^\*PCFileName:.*|&\n*cupsFilter: "application/vnd.cups-raster 0 tee-rastertoptch"|' > "$work/ql.ppd"
grep -q 'tee-raster2dymolw' "$work/lw450.ppd" && grep -q 'tee-rastertoptch' "$work/ql.ppd" || fail "the drivers' descriptions were not as expected"

start_cupsd
lpadmin -p lw450 -E -v file:///dev/null -P "$work/lw450.ppd" || fail "cannot add the LabelWriter queue"
lpadmin -p ql -E -v file:///dev/null -P "$work/ql.ppd" || fail "cannot add the QL queue"

cd "$work"
export QUILLMARK_DPI=96 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# Prints and waits for the job to pass the driver; the raster it was given is job-ID.ras.
print_and_wait() {
  local queue=$1 design=$2; shift 2
  local before; before=$(ls raster | wc -l)
  "$quillmark" --print "$design" --printer "$queue" "$@" || fail "printing $design to $queue failed"
  for _ in $(seq 300); do
    [ "$(ls raster | wc -l)" -gt "$before" ] && ! lpstat -o "$queue" 2>/dev/null | grep -q . && break
    sleep 0.2
  done
  lpstat -o "$queue" 2>/dev/null | grep -q . && fail "the job on $queue did not finish"
  raster=raster/$(ls -t raster | head -n 1)
  [ -s "$raster" ] || fail "no raster reached the driver of $queue"
  grep -q "Job .* completed\|\[Job [0-9]*\] Job completed" log/error_log 2>/dev/null || true
}

# 1. Die-cut: the LabelWriter's 99012, 36 x 89 mm, with a filled square of 15 mm at the label's
# corner. The driver's raster is the area its printer can print, which starts 1.5 mm in and
# 6 mm down: the square must begin where that area does and end 15 mm from the label's corner,
# not from the area's.
"$quillmark" --list-stock 99012 | grep -q "^Dymo"$'\t'"99012" || skip "the label-template database is not installed"
"$quillmark" --new --stock "Dymo 99012" -o address.qlmk
"$quillmark" --dump address.qlmk > address.json
python3 "$here/label_design.py" address.json square 0 0 57 > address-square.json
"$quillmark" --build address-square.json -o address-square.qlmk
print_and_wait lw450 address-square.qlmk
python3 "$here/cups_raster.py" "$raster" > pages.txt
# The job asks for the driver's own name of the label, whose page the driver makes a little
# smaller than the label (101.28 x 251.04 points for 36 x 89 mm).
media=$(tail -n 1 log/page_log | awk '{print $(NF-1)}')
dimension=$(grep "^\*PaperDimension $media/" lw450.ppd | sed 's/.*: *"\(.*\)"/\1/')
echo "99012 on the LabelWriter as $media ($dimension pt): $(cat pages.txt)"
python3 - pages.txt "$media" $dimension <<'PY' || fail "the 99012 label is not printed at its size and place"
import sys
pages = [line.split() for line in open(sys.argv[1])]
assert len(pages) == 1, f'{len(pages)} pages'
assert sys.argv[2].startswith('w102h252'), f'the job asked for {sys.argv[2]}, not the driver\'s 99012'
named = [float(v) / 72 * 25.4 for v in sys.argv[3:5]]
assert abs(named[0] - 36) <= 0.5 and abs(named[1] - 89) <= 0.5, f'the named size is {named} mm'
w, h, left, top, right, bottom, corner_x, corner_y = map(float, pages[0][:8])
square = 57 / 96 * 25.4
assert abs(w - named[0]) <= 0.2 and abs(h - named[1]) <= 0.2, f'page {w} x {h} mm, not the named {named}'
assert abs(left - corner_x) <= 0.2 and abs(top - corner_y) <= 0.2, \
    f'the square starts at {left}, {top} mm, not where the printable area does ({corner_x}, {corner_y})'
assert abs(right - square) <= 0.2 and abs(bottom - square) <= 0.2, f'the square ends at {right}, {bottom} mm, not {square:.2f}'
PY

# 2. The 62 mm continuous roll on the QL, at the length it starts with and at a typed length.
"$quillmark" --list-stock continuous 62 > rolls.txt
grep -q $'^Quillmark\tRoll-62\t.*continuous' rolls.txt || fail "--list-stock continuous 62 does not list the roll: $(cat rolls.txt)"
for length in "" 80; do
  rm -f roll.qlmk roll-square.qlmk
  "$quillmark" --new --stock "Quillmark Roll-62" ${length:+--length $length} -o roll.qlmk
  "$quillmark" --dump roll.qlmk > roll.json
  python3 "$here/label_design.py" roll.json square 0 0 57 > roll-square.json
  "$quillmark" --build roll-square.json -o roll-square.qlmk
  print_and_wait ql roll-square.qlmk
  python3 "$here/cups_raster.py" "$raster" > pages.txt
  echo "62 mm roll${length:+ of $length mm} on the QL: $(cat pages.txt)"
  media=$(tail -n 1 log/page_log | awk '{print $(NF-1)}')
  echo "  asked for as $media"
  python3 - pages.txt "${length:-100}" "$media" <<'PY' || fail "the 62 mm roll is not printed at its size and place"
import re, sys
pages = [line.split() for line in open(sys.argv[1])]
length = float(sys.argv[2])
assert len(pages) == 1, f'{len(pages)} pages'
w, h, left, top, right, bottom, corner_x, corner_y = map(float, pages[0][:8])
square = 57 / 96 * 25.4
# A size of the driver's own comes through as it is; a size of the job's own is asked for in
# whole points, which the raster filter turns into device pixels and back into whole points
# again, cutting off up to a point (0.35 mm).
custom = re.fullmatch(r'Custom\.(\d+)x(\d+)', sys.argv[3])
if custom:
    asked = [int(v) / 72 * 25.4 for v in custom.groups()]
    assert abs(asked[0] - 62) <= 0.2 and abs(asked[1] - length) <= 0.2, f'the job asked for {asked} mm'
    slack = 0.2 + 25.4 / 72
else:
    slack = 0.2
assert abs(w - 62) <= slack and abs(h - length) <= slack, f'page {w} x {h} mm, not 62 x {length}'
assert abs(left - corner_x) <= 0.2 and abs(top - corner_y) <= 0.2, \
    f'the square starts at {left}, {top} mm, not where the printable area does ({corner_x}, {corner_y})'
assert abs(right - square) <= 0.2 and abs(bottom - square) <= 0.2, f'the square ends at {right}, {bottom} mm, not {square:.2f}'
PY
done

# 3. A 62 mm roll whose labels fit their content: a 3-line and a 6-line text whose first lines
# start at the same height give labels whose lengths differ by what the three lines add.
ink_rows() {   # the first and last dark rows of a design's PDF at 254 dpi (10 a millimetre)
  rm -f probe.pdf probe-1.ppm
  "$quillmark" --print "$1" --printer probe.pdf >/dev/null || fail "printing $1 to a PDF failed"
  pdftoppm -r 254 -f 1 -l 1 probe.pdf probe
  python3 - probe-1.ppm <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
_, w, h, _, pixels = data.split(maxsplit=4)
w, h = int(w), int(h)
rows = [y for y in range(h) if min(pixels[3 * w * y:3 * w * (y + 1)]) < 128]
print(rows[0], rows[-1])
PY
}
"$quillmark" --new --stock "Quillmark Roll-62" --length fit:20-200 -o fit.qlmk
"$quillmark" --dump fit.qlmk > fit.json
"$quillmark" --dump "$badges" > badges.json
# A text grows up from its last line's baseline: the 6-line text's goes three lines lower.
python3 "$here/label_design.py" fit.json text badges.json 19 150 'one|two|three' > three.json
python3 "$here/label_design.py" fit.json text badges.json 19 150 'one|two|three|four|five|six' > six-probe.json
"$quillmark" --build three.json -o three.qlmk
"$quillmark" --build six-probe.json -o six-probe.qlmk
read -r top3 bottom3 < <(ink_rows three.qlmk)
read -r top6 _ < <(ink_rows six-probe.qlmk)
shift_px=$(python3 -c "print(round(($top3 - $top6) / 254 * 96))")
python3 "$here/label_design.py" fit.json text badges.json 19 $((150 + shift_px)) 'one|two|three|four|five|six' > six.json
"$quillmark" --build six.json -o six.qlmk
read -r top6 bottom6 < <(ink_rows six.qlmk)
for n in three six; do
  print_and_wait ql $n.qlmk
  python3 "$here/cups_raster.py" "$raster" > $n.txt
done
echo "fitted labels on the QL: $(cat three.txt) / $(cat six.txt); the texts' rows at 254 dpi: $top3-$bottom3, $top6-$bottom6"
python3 - three.txt six.txt "$top3" "$bottom3" "$top6" "$bottom6" <<'PY' || fail "the fitted labels are not as long as their texts"
import sys
three, six = ([float(v) for v in open(f).read().split()[:2]] for f in sys.argv[1:3])
top3, bottom3, top6, bottom6 = (int(v) / 10 for v in sys.argv[3:7])
assert abs(top3 - top6) <= 0.3, f'the texts do not start at the same height: {top3}, {top6} mm'
# Sizes of the job's own, cut to whole points by the raster filter (see above).
assert abs(three[0] - 62) <= 0.55 and abs(six[0] - 62) <= 0.55, f'widths {three[0]}, {six[0]} mm'
grown = (bottom6 - top6) - (bottom3 - top3)
assert abs((six[1] - three[1]) - grown) <= 1, f'the labels are {three[1]} and {six[1]} mm long; the text grew by {grown} mm'
assert abs(three[1] - (bottom3 + top3)) <= 1, f'the 3-line label is {three[1]} mm, not its text and the space above it'
PY

# A merge prints each record at its own length: a name, and a record whose name is empty and
# leaves the label blank, which takes the least length (20 mm).
python3 "$here/label_design.py" fit.json text badges.json 19 150 '${Name}' > fit-named.json
"$quillmark" --build fit-named.json -o fit-named.qlmk
printf 'Name\nAnn\n""\n' > two.csv
"$quillmark" --print fit-named.qlmk --printer fitted.pdf --merge two.csv || fail "printing the fitted merge to a PDF failed"
pdfinfo -f 1 -l 2 fitted.pdf > fitted.txt
python3 - fitted.txt <<'PY' || fail "the merge's records are not each at their own length: $(grep 'size' fitted.txt)"
import re, sys
sizes = [tuple(float(v) / 72 * 25.4 for v in m) for m in re.findall(r'Page +\d+ size: +([\d.]+) x ([\d.]+) pts', open(sys.argv[1]).read())]
assert len(sizes) == 2, sizes
(w1, l1), (w2, l2) = sizes
# pdfinfo shows whole points.
assert abs(w1 - 62) <= 0.4 and abs(w2 - 62) <= 0.4, sizes
assert 65 <= l1 <= 90, f'the named label is {l1} mm long, not its text and the space above it (about 77 mm)'
assert abs(l2 - 20) <= 0.4, f'the blank label is {l2} mm long, not the least length'
PY

# 4. A merge of 30 records to the LabelWriter: one job of 30 pages, each label with its record
# (read back from a PDF printed the same way).
python3 "$here/label_design.py" address.json text badges.json 8 60 '${Name}' > named.json
"$quillmark" --build named.json -o named.qlmk
{ echo "Name"; for i in $(seq 1 30); do echo "Person $i"; done; } > names.csv
jobs_before=$(wc -l < log/page_log 2>/dev/null || echo 0)
print_and_wait lw450 named.qlmk --merge names.csv
python3 "$here/cups_raster.py" "$raster" > merged.txt
[ "$(wc -l < merged.txt)" -eq 30 ] || fail "the merge reached the driver as $(wc -l < merged.txt) pages, not 30"
python3 - merged.txt $dimension <<'PY' || fail "the merged labels are not the driver's 99012 page with ink"
import sys
named = [float(v) / 72 * 25.4 for v in sys.argv[2:4]]
for n, line in enumerate(open(sys.argv[1]), 1):
    w, h, left = line.split()[:3]
    assert abs(float(w) - named[0]) <= 0.2 and abs(float(h) - named[1]) <= 0.2, f'label {n} is {w} x {h} mm'
    assert left != '-', f'label {n} is blank'
PY
jobs=$(awk '{print $3}' log/page_log | tail -n +"$((jobs_before + 1))" | sort -u | wc -l)
[ "$jobs" -eq 1 ] || fail "the merge was $jobs jobs, not one"
"$quillmark" --print named.qlmk --printer named.pdf --merge names.csv || fail "printing the merge to a PDF failed"
[ "$(pdfinfo named.pdf | awk '/^Pages:/ {print $2}')" = 30 ] || fail "the merge's PDF is not 30 pages"
for n in 1 17 30; do
  pdftotext -f $n -l $n named.pdf - | grep -qx "Person $n" || fail "page $n of the merge is not Person $n"
done

echo "label_printers: all checks passed"
