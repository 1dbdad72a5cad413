#!/usr/bin/env bash
# The stock modes: --list-stock with and without words, --new --stock by brand and part (and by a
# part sold as the same sheet), refusals with exit status 2 that write nothing. The sheets come
# from the user's own template folder in a private data folder, so the test does not depend on
# what the system has installed; when the label-template database is installed, a sheet of it is
# set up as well.
set -uo pipefail
quillmark=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
expect_timeout=30
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

system_data=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
export XDG_DATA_HOME="$work/data"
export XDG_DATA_DIRS="$work/nothing"
templates="$XDG_DATA_HOME/Quillmark Toolbox/Quillmark/templates"
mkdir -p "$templates"
cat > "$templates/shop.xml" <<'XML'
<?xml version="1.0"?>
<Templates>
  <Template brand="Papier Co" part="BC-10" size="A4" _description="Business cards">
    <Meta category="card"/>
    <Meta category="business-card"/>
    <Label-rectangle id="0" width="85mm" height="54mm" round="3mm">
      <Layout nx="2" ny="5" x0="15mm" y0="13.5mm" dx="95mm" dy="54mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Papier Co" part="BC-10W" equiv="BC-10" _description="Business cards, white"/>
  <Template brand="Papier Co" part="RD-40" size="A4" _description="Round labels">
    <Meta category="label"/>
    <Label-round id="0" radius="20mm"><Layout nx="4" ny="6" x0="10mm" y0="13.5mm" dx="50mm" dy="45mm"/></Label-round>
  </Template>
</Templates>
XML

tab=$'\t'
expect 0 '' -- --list-stock
[ "$(grep -vc "^Quillmark${tab}Roll-" out)" -eq 3 ] || fail "--list-stock listed $(wc -l < out) sheets, not 3 and the rolls: $(cat out)"
grep -qxF "Papier Co${tab}BC-10${tab}Business cards${tab}85 × 54 mm${tab}10${tab}A4" out \
  || fail "--list-stock: the business cards are not listed as brand, part, description, size, count, paper: $(cat out)"
grep -qxF "Papier Co${tab}RD-40${tab}Round labels${tab}⌀ 40 mm${tab}24${tab}A4" out \
  || fail "--list-stock: the round labels are not listed so: $(cat out)"

expect 0 '' -- --list-stock round 40
[ "$(cut -f2 out)" = RD-40 ] || fail "--list-stock round 40 listed: $(cat out)"
expect 0 '' -- --list-stock bc-10
[ "$(cut -f2 out | tr '\n' ' ')" = "BC-10 BC-10W " ] || fail "--list-stock bc-10 listed: $(cat out)"
expect 1 'no sheet matches "zebra"' -- --list-stock zebra
[ ! -s out ] || fail "--list-stock zebra printed: $(cat out)"

# A new design on a sheet: the business cards' page, remembered in the stock record.
expect 0 '' -- --new --stock "Papier Co BC-10W" -o cards.qlmk
"$quillmark" --dump cards.qlmk > cards.json || fail "--dump of the new design"
python3 - cards.json <<'PY' || fail "the new design is not set up for the sheet"
import json, struct, sys
records = json.load(open(sys.argv[1]))['records']
header = next(r for r in records if r['kind'] == 2000000)
block = bytes.fromhex(header['block'])
design_type, = struct.unpack_from('<i', block, 203)
values = struct.unpack_from('<12d', block, 215)
rows, columns = struct.unpack_from('<ii', block, 311)
assert design_type == 4, f'design type {design_type}'
assert (values[2], values[3]) == (85, 54), f'card {values[2]} x {values[3]}'
assert (values[4], values[5]) == (15, 13.5), f'margins {values[4]}, {values[5]}'
assert (rows, columns) == (5, 2), f'{rows} x {columns}'
assert abs(values[9] - 10) < 1e-9, f'column gap {values[9]}'
stock = [r for r in records if r['kind'] == 6000000]
assert len(stock) == 1, 'no stock record'
part = bytes.fromhex(stock[0]['block'])[253:]
assert part[1:1 + part[0]] == b'BC-10W', part[:8]
PY

# The program's own continuous rolls: a design at the roll's length, at a typed one, or fitting
# its content between two lengths (a record of its own); lengths the roll cannot take refused.
expect 0 '' -- --list-stock continuous 62
[ "$(head -n 1 out)" = "Quillmark${tab}Roll-62${tab}Continuous roll, 62 mm wide${tab}62 mm continuous${tab}1${tab}62 mm roll" ] \
  || fail "--list-stock continuous 62 listed: $(cat out)"
for length in "" 80 fit:20-300; do
  expect 0 '' -- --new --stock "Quillmark Roll-62" ${length:+--length $length} -o roll.qlmk --force
  "$quillmark" --dump roll.qlmk > roll.json || fail "--dump of the roll design"
  python3 - roll.json "$length" <<'PY' || fail "the roll design${length:+ with --length $length} is not set up as asked"
import json, struct, sys
records = json.load(open(sys.argv[1]))['records']
length = sys.argv[2]
header = next(r for r in records if r['kind'] == 2000000)
values = struct.unpack_from('<12d', bytes.fromhex(header['block']), 215)
expected = {'': 100, '80': 80, 'fit:20-300': 300}[length]
assert (values[0], values[1], values[2], values[3]) == (62, expected, 62, expected), values[:4]
roll = [bytes.fromhex(r['block']) for r in records if r['kind'] == 6200000]
assert len(roll) == 1, 'no roll record'
fit, least, most = struct.unpack_from('<Bii', roll[0], 120)
assert (fit, least, most) == ((1, 20000, 300000) if length.startswith('fit') else (0, 12700, 1000000)), (fit, least, most)
PY
done
"$quillmark" --dump cards.qlmk | grep -q '"kind":6200000' && fail "a sheet's design has a roll record"
expect 2 'is not a length of 12.7 to 1000 mm' -- --new --stock "Quillmark Roll-62" --length 5 -o none.qlmk
expect 2 'fit:MIN-MAX' -- --new --stock "Quillmark Roll-62" --length fit20 -o none.qlmk
expect 2 'least length above its most' -- --new --stock "Quillmark Roll-62" --length fit:300-20 -o none.qlmk
expect 2 'is not one' -- --new --stock "Papier Co BC-10" --length 80 -o none.qlmk
expect 2 '--length goes with --stock' -- --new --length 80 -o none.qlmk
[ ! -e none.qlmk ] || fail "a refused length wrote a design"

# Unknown stock: a clear message, status 2, nothing written.
expect 2 'unknown stock "Papier Co BC-99"' -- --new --stock "Papier Co BC-99" -o none.qlmk
expect 2 'unknown stock "BC-10": give the brand and the part as --list-stock lists them ("Papier Co BC-10", "Papier Co BC-10W")' -- --new --stock BC-10 -o none.qlmk
[ ! -e none.qlmk ] || fail "an unknown stock wrote a design"
expect 2 '--stock does not go with --list-stock' -- --list-stock --stock x
expect 2 '--stock needs a value' -- --new -o none.qlmk --stock
[ ! -e none.qlmk ] || fail "a refused command wrote a design"

# No sheets anywhere: said so, with where the program looked.
rm -r "$templates"
expect 0 'no label or card sheets were found' -- --list-stock
[ "$(cut -f2 out | tr '\n' ' ')" = "Roll-12 Roll-29 Roll-38 Roll-50 Roll-54 Roll-62 " ] || fail "the own rolls are not listed: $(cat out)"
expect 2 'unknown stock' -- --new --stock "Papier Co BC-10" -o none.qlmk

# The installed database, as the README's first command installs it.
export XDG_DATA_DIRS=$system_data
if [ -f /usr/share/libglabels-3.0/templates/avery-us-templates.xml ]; then
  expect 0 '' -- --list-stock 5371
  grep -q "^Avery${tab}5371${tab}" out || fail "--list-stock 5371 does not list Avery 5371: $(head -3 out)"
  expect 0 '' -- --new --stock "Avery 5371" -o avery.qlmk
  "$quillmark" --dump avery.qlmk | grep -q '"kind":6000000' || fail "Avery 5371: no stock record"
else
  echo "the label-template database is not installed: its part of the test is skipped"
fi
echo "stock modes: ok"
