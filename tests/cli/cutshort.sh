#!/usr/bin/env bash
# Files cut short on the command line: --dump, --export and --print use what could be read, say
# on standard error where the file ended, and succeed.
set -euo pipefail
quillmark=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$quillmark" --new -o new.qlmk
# Cut inside a block: a partial block after the whole design. Cut inside a payload: 20 bytes
# into the grid's gridlines, which follow the header, its text and the grid's block.
python3 - <<'PY'
import struct
whole = open('new.qlmk', 'rb').read()
open('in-a-block.qlmk', 'wb').write(whole + whole[:100])
open('in-a-block.at', 'w').write(str(len(whole)))
grid_payload = 448 + struct.unpack_from('<i', whole, 112)[0] + 448
open('in-a-payload.qlmk', 'wb').write(whole[:grid_payload + 20])
open('in-a-payload.at', 'w').write(str(grid_payload))
PY

for name in in-a-block in-a-payload; do
  at=$(cat "$name.at")
  expected="quillmark: warning: The file $name.qlmk ends early (at byte $at): only part of the design could be read, and saving will replace the file with what was read."
  for mode in dump export print; do
    case $mode in
      dump) run=("$quillmark" --dump "$name.qlmk") ;;
      export) run=("$quillmark" --export "$name.png" "$name.qlmk") ;;
      print) run=("$quillmark" --print "$name.qlmk" --printer "$name.pdf" --dpi-sheet 30) ;;
    esac
    "${run[@]}" > out 2> err || fail "--$mode of $name.qlmk exited with $?"
    grep -qxF "$expected" err || fail "--$mode of $name.qlmk said: $(cat err)"
  done
done
# What was read is there: the whole design before the cut block, the grid without its gridlines.
"$quillmark" --dump in-a-block.qlmk 2> /dev/null | python3 -c "
import json, sys; r = json.load(sys.stdin)['records']; assert [x['kind'] for x in r] == [2000000, 4000000], r
assert len(r[1]['gridlines']['vertical']) > 1"
"$quillmark" --dump in-a-payload.qlmk 2> /dev/null | python3 -c "
import json, sys; r = json.load(sys.stdin)['records']; assert [x['kind'] for x in r] == [2000000, 4000000], r
assert r[1]['gridlines'] == {'vertical': [], 'horizontal': []}, r[1]['gridlines']"
# A whole file says nothing.
"$quillmark" --dump new.qlmk > /dev/null 2> err
[ ! -s err ] || fail "a whole file gave: $(cat err)"
echo "files cut short on the command line: ok"
