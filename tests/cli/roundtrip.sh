#!/usr/bin/env bash
# The design command line as a script would use it: --new, --dump and --build, their round trip
# byte for byte, and their errors.
set -euo pipefail
quillmark=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$quillmark" --new -o new.qlmk
"$quillmark" --dump new.qlmk > new.json
"$quillmark" --build new.json -o new2.qlmk
cmp new.qlmk new2.qlmk || fail "a new design does not survive --dump and --build"

# Add records of the kinds with payloads: text, a triangle with points, a picture clip and its
# picture data, written with a bad signature in the last block for the invalid-file checks below.
python3 - new.json > more.json <<'PY'
import base64, json, struct, sys
design = json.load(open(sys.argv[1]))
def block(kind, record_class=0, fields=()):
    b = bytearray(448)
    struct.pack_into('<iii i', b, 0, record_class, kind, 0, -1)
    struct.pack_into('<I', b, 60, 147483647)
    for offset, fmt, value in fields:
        struct.pack_into('<' + fmt, b, offset, value)
    return b.hex()
mm = 96 / 25.4
records = design['records']
records.append({'recordClass': 0, 'kind': 1000100, 'text': 'Dear Ann\u07ecSee you',
                'block': block(1000100, fields=[(72, 'd', 10 * mm), (88, 'd', 200 * mm), (237, 'i', 5)])})
records.append({'recordClass': 0, 'kind': 1000300, 'text': None,
                'points': [[0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0], [50, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0],
                           [25, 40, 25, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2]],
                'block': block(1000300)})
records.append({'recordClass': 6, 'kind': 5000000, 'text': 'cat.jpg',
                'pictureBase64': base64.b64encode(b'\xff\xd8 picture bytes').decode(),
                'block': block(5000000, 6, [(289, 'i', 4711)])})
records.append({'recordClass': 0, 'kind': 1004000, 'text': None,
                'block': block(1004000, fields=[(289, 'i', 4711), (88, 'd', 300 * mm)])})
# Picture data without its bytes, and a clip that keeps it in the file.
records.append({'recordClass': 6, 'kind': 5000000, 'text': 'gone.jpg', 'block': block(5000000, 6, [(289, 'i', 4712)])})
records.append({'recordClass': 0, 'kind': 1004000, 'text': None, 'block': block(1004000, fields=[(289, 'i', 4712)])})
json.dump(design, sys.stdout)
PY
"$quillmark" --build more.json -o more.qlmk
"$quillmark" --dump more.qlmk > more2.json
"$quillmark" --build more2.json -o more2.qlmk
"$quillmark" --dump more2.qlmk > more3.json
"$quillmark" --build more3.json -o more3.qlmk
cmp more2.json more3.json || fail "--dump is not stable over --build"
cmp more2.qlmk more3.qlmk || fail "--build of a dump does not give the same file"
python3 - more2.json <<'PY' || fail "the dump lost something"
import json, sys, hashlib
records = json.load(open(sys.argv[1]))['records']
kinds = [r['kind'] for r in records]
assert kinds == [2000000, 4000000, 1000100, 1000300, 5000000, 1004000, 5000000, 1004000], kinds
assert records[2]['text'] == 'Dear Ann\u07ecSee you'
assert records[3]['points'][2] == [25, 40, 25, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2]
pic = b"\xff\xd8 picture bytes"
assert records[4]["picture"] == {"size": len(pic), "sha256": hashlib.sha256(pic).hexdigest()}, records[4]["picture"]
assert records[4]['text'] == 'cat.jpg'
assert 'picture' not in records[6] and 'pictureBase64' not in records[6], records[6]
assert records[6]['text'] == 'gone.jpg'
assert len(records[1]['gridlines']['vertical']) > 1
PY

# A file with a wrong signature is declined unless --accept-invalid answers Yes.
python3 -c "
import sys; b = bytearray(open('more2.qlmk','rb').read()); b[60] ^= 0xFF; open('bad.qlmk','wb').write(b)"
if "$quillmark" --dump bad.qlmk > /dev/null 2> bad.err; then fail "a file with a wrong signature was accepted"; fi
grep -q "Not a valid Quillmark file" bad.err || fail "no invalid-file message"
"$quillmark" --dump bad.qlmk --accept-invalid > bad.json
grep -q '"kind":1000300' bad.json || fail "accepted invalid file lost records"

# A newer file opens with a warning.
python3 -c "
import struct; b = bytearray(open('more2.qlmk','rb').read()); struct.pack_into('<i', b, 323, 165); open('newer.qlmk','wb').write(b)"
"$quillmark" --dump newer.qlmk > /dev/null 2> newer.err
grep -q "newer version" newer.err || fail "no newer-version warning"

# Errors: a missing file, bad JSON, an unwritable output.
if "$quillmark" --dump missing.qlmk 2> missing.err; then fail "a missing file gave success"; fi
grep -q "missing.qlmk" missing.err || fail "the missing-file message does not name the file"
echo '{"records":[{"block":"00"}]}' > broken.json
if "$quillmark" --build broken.json -o broken.qlmk 2> /dev/null; then fail "bad JSON gave success"; fi
[ ! -e broken.qlmk ] || fail "bad JSON left a file"
if "$quillmark" --build more2.json -o no/such/folder/x.qlmk 2> /dev/null; then fail "an unwritable output gave success"; fi
echo "command line round trip: ok"
