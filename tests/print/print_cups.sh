#!/usr/bin/env bash
# Printing through a real print server: starts a cupsd of its own (its own folders, listening on
# loopback and a socket in a temporary folder), adds a PDF-writing queue, prints a business-card
# design by the queue's name with a print selection and checks the PDF that comes out against
# the exported picture of the design. Exits 77 (skipped) when the server or the queue's driver
# is not installed, or when the server cannot start here.
set -euo pipefail
quillmark=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; [ -f "$work/log/error_log" ] && tail -n 40 "$work/log/error_log" >&2; exit 1; }

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || skip "cupsd is not installed"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed"
ppd=
for candidate in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/cups/model/CUPS-PDF_opt.ppd; do
  [ -f "$candidate" ] && ppd=$candidate && break
done
[ -n "$ppd" ] || skip "the cups-pdf driver description is not installed"
[ "$(id -u)" -eq 0 ] || skip "the cups-pdf backend only runs for a server started as root"
command -v pdftoppm >/dev/null || skip "pdftoppm is not installed"

queue="quillmark-test-$$"
work=$(mktemp -d)
# The backend reads its settings for a queue from the system's folder, by the queue's name.
instance_conf="/etc/cups/cups-pdf-$queue.conf"
cleanup() {
  [ -n "${cupsd_pid:-}" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -f "$instance_conf"
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work"/{conf,spool,spool/tmp,cache,state,log,out,pdfspool}
chmod 1777 "$work/out" "$work/pdfspool"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

. "$here/cups_server.sh"
write_cupsd_conf
cat > "$instance_conf" <<CONF
Out $work/out
Spool $work/pdfspool
Log $work/log
AnonDirName $work/out
UserUMask 0000
AnonUMask 0000
CONF

start_cupsd
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" -o PageSize=Letter \
  || fail "cannot add the queue"
lpstat -p "$queue" >/dev/null || fail "the queue is not there"

cd "$work"
export QUILLMARK_DPI=96
# The program's settings live here, not in the user's folder: a calibration is set further on.
export XDG_CONFIG_HOME="$work/config"
"$quillmark" --new -o new.qlmk
"$quillmark" --dump new.qlmk > new.json
python3 "$here/make_design.py" new.json > cards.json
"$quillmark" --build cards.json -o cards.qlmk

# The queue is asked for by name, at 150 dpi to keep the comparison quick.
"$quillmark" --print cards.qlmk --printer "$queue" --cards "x  x" --dpi-sheet 150 || fail "printing failed"
for _ in $(seq 150); do
  printed=$(find "$work/out" -name '*.pdf' | head -n 1)
  [ -n "$printed" ] && ! lpstat -o "$queue" 2>/dev/null | grep -q . && break
  sleep 0.2
done
[ -n "${printed:-}" ] || fail "no PDF came out of the queue"
pdfinfo "$printed" | grep -q 'Page size: *612 x 792 pts' || fail "the page is not Letter: $(pdfinfo "$printed" | grep 'Page size')"
pdftoppm -r 150 -f 1 -l 1 "$printed" page
"$quillmark" --export sheet.bmp cards.qlmk --dpi-sheet 150
python3 "$here/compare.py" page-1.ppm sheet.bmp 112,75,525,300 637,375,525,300 || fail "the printed cards are not where they belong"

# The queue's calibration moves its prints, as the window's printing does: 5.08 mm right and
# 2.54 mm down are 30 and 15 pixels at 150 dpi. A PDF file is no printer and is not moved.
"$quillmark" --print cards.qlmk --printer plain.pdf --cards "x  x" --dpi-sheet 150 || fail "printing to a file failed"
pdftoppm -r 150 -f 1 -l 1 plain.pdf plain
mkdir -p "$work/config/Quillmark Toolbox"
printf '[General]\nprncal1=5.08 2.54 %s\nprncal2=5.08 2.54 Print to File (PDF)\n' "$queue" \
  > "$work/config/Quillmark Toolbox/CustomSettings.conf"
rm -f "$work"/out/*.pdf
"$quillmark" --print cards.qlmk --printer "$queue" --cards "x  x" --dpi-sheet 150 || fail "printing with a calibration failed"
for _ in $(seq 150); do
  moved=$(find "$work/out" -name '*.pdf' | head -n 1)
  [ -n "$moved" ] && ! lpstat -o "$queue" 2>/dev/null | grep -q . && break
  sleep 0.2
done
[ -n "${moved:-}" ] || fail "no PDF came out of the queue with a calibration"
pdftoppm -r 150 -f 1 -l 1 "$moved" moved
"$quillmark" --print cards.qlmk --printer file.pdf --cards "x  x" --dpi-sheet 150 || fail "printing to a file failed"
pdftoppm -r 150 -f 1 -l 1 file.pdf file
python3 - page-1.ppm moved-1.ppm plain-1.ppm file-1.ppm <<'PY' || fail "the calibration did not move the print as it should"
import sys
def corner(path):
    data = open(path, 'rb').read()
    header = data.split(maxsplit=4)
    w, h = int(header[1]), int(header[2])
    pixels = header[4]
    ys = [y for y in range(h) if any(v < 128 for v in pixels[3 * w * y:3 * w * (y + 1)])]
    xs = [x for x in range(w) if any(min(pixels[3 * (w * y + x):3 * (w * y + x) + 3]) < 128 for y in ys[:1] + ys[len(ys) // 2:len(ys) // 2 + 1])]
    return min(xs), ys[0]
plain, moved = corner(sys.argv[1]), corner(sys.argv[2])
print('first ink at', plain, 'calibrated', moved, '; in a file', corner(sys.argv[3]), 'calibrated', corner(sys.argv[4]))
assert (moved[0] - plain[0], moved[1] - plain[1]) == (30, 15), 'the calibrated print is not 30, 15 pixels on'
assert corner(sys.argv[3]) == corner(sys.argv[4]), 'a PDF file was moved'
PY

# A printer that does not exist is an error with the names of those that do.
if "$quillmark" --print cards.qlmk --printer no-such-queue 2> err.txt; then fail "an unknown printer was accepted"; fi
grep -q "$queue" err.txt || fail "the message does not name the printers: $(cat err.txt)"
echo "print_cups: all checks passed"
