"""Writes the fuzz seeds too large to keep in the repository, then replays each through its
target: inputs that once crashed or hung a reader, at the size that did it.

usage: make_large_seeds.py OUTDIR svg=SVG_FUZZER picture=PICTURE_FUZZER merge_source=MERGE_FUZZER

Each seed starts with the byte its target reads as its choice (orientation, decoder, options)."""
import os
import struct
import subprocess
import sys
import zlib


def escaped_chain(depth):
    """Patterns each filling a rectangle with the next, the reference written with a CSS escape
    (6,000 deep overflowed the renderer's stack when the scan did not see them)."""
    body = ''.join(f'<pattern id="p{i}" width="1" height="1"><rect width="1" height="1" fill="url(\\23 p{i + 1})"/>'
                   '</pattern>' for i in range(depth))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs>{body}</defs>'
            '<rect width="10" height="10" fill="url(#p0)"/></svg>').encode()


def style_rules(count):
    """Rules that each name a filter of their own (20,000 took 33 s to gather)."""
    rules = ''.join(f'a b{{filter:url(#f{i})}}' for i in range(count))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><style>{rules}</style>'
            '<rect width="10" height="10"/></svg>').encode()


def filter_named_often(primitives, names):
    """One element naming a large filter over and over (its weight overflowed an int)."""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><filter id="f">' + '<feFlood/>' * primitives
            + '</filter><rect width="1" height="1" filter="' + 'url(#f)' * names + '"/></svg>').encode()


def png_failing_on_last_row(side):
    rows = b''.join(b'\0' + b'\x80' * (side * 3) for _ in range(side))
    packed = zlib.compress(rows, 9)[:-12]

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', packed) + chunk(b'IEND', b''))


def icon_of_one_png(entries, side):
    """Every entry of the directory points at one PNG that fails on its last row (65,535
    entries decoded it 65,535 times)."""
    png = png_failing_on_last_row(side)
    directory = struct.pack('<HHH', 0, 1, entries) + struct.pack('<BBBBHHII', 0, 0, 0, 0, 1, 32, len(png),
                                                                 6 + 16 * entries) * entries
    return directory + png


SEEDS = {
    'svg': {
        'escaped-chain-6000.svg': b'\0' + escaped_chain(6000),
        'style-rules-20000.svg': b'\0' + style_rules(20000),
        'filter-named-44000-times.svg': b'\0' + filter_named_often(49000, 44000),
    },
    # 0x03 picks the icon decoder.
    'picture': {'icon-65535-entries-one-png.ico': b'\x03' + icon_of_one_png(65535, 2048)},
    # The text is also merged as tokens: 200,000 left open took 45 s.
    'merge_source': {'tokens-200000-open.csv': b'\0Name\n' + b'${' * 200000 + b'\n'},
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    targets = dict(a.split('=', 1) for a in sys.argv[2:])
    failed = False
    for corpus, seeds in SEEDS.items():
        folder = os.path.join(out, corpus)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
        if corpus in targets:
            run = subprocess.run([targets[corpus], folder], timeout=600)
            print(f'{corpus}: {len(seeds)} large seeds, exit {run.returncode}', flush=True)
            failed = failed or run.returncode != 0
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
