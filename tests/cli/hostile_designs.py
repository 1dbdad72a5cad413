"""Hostile designs on the command line, under a memory limit: each file that claims much more than
a card needs (tests/data/make_hostile_designs.py) must be dumped and exported within memory
bounded by the file and the output, not by what it claims.

  --dump:   peak at most 3 x the file + 64 MiB + the JSON it prints
  --export: peak at most 3 x the file + the picture's own pixels + 256 MiB

The peak is the child's own (wait4). The address-space limit set on it with setrlimit is the
bound with room for what a process reserves without using (thread stacks, libraries), and for the
JSON or picture not yet known, so that a file that runs away fails here instead of taking the
machine.

Usage: hostile_designs.py QUILLMARK MAKE_HOSTILE_DESIGNS_PY"""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import threading

MIB = 1 << 20
RESERVED = 512 * MIB    # address space a process holds without touching it
HANG = 300              # seconds: a guard against hangs, not a measure of speed


def peak_of(command, limit, stdout, work):
    """Exit status, standard error and peak resident bytes of one run under the limit."""
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    with open(os.path.join(work, 'stderr'), 'w+b') as err:
        child = subprocess.Popen(command, stdout=stdout, stderr=err, preexec_fn=limited)
        guard = threading.Timer(HANG, child.kill)
        guard.start()
        _, status, usage = os.wait4(child.pid, 0)   # this child's own peak, not the largest so far
        guard.cancel()
        err.seek(0)
        return os.waitstatus_to_exitcode(status), err.read(), usage.ru_maxrss * 1024


def picture_bytes(png):
    with open(png, 'rb') as f:
        header = f.read(24)
    width, height = struct.unpack('>II', header[16:24])
    return width * height * 4


def main():
    quillmark, maker = sys.argv[1], sys.argv[2]
    os.environ.update(QUILLMARK_DPI='96', QT_QPA_PLATFORM='offscreen')
    failures = []
    with tempfile.TemporaryDirectory() as work:
        files = subprocess.run([sys.executable, maker, work], check=True, capture_output=True,
                               text=True).stdout.split()
        for path in files:
            name = os.path.basename(path)
            size = os.path.getsize(path)

            json_path = os.path.join(work, 'dump.json')
            allowed = 3 * size + 64 * MIB
            with open(json_path, 'wb') as out:
                status, err, peak = peak_of([quillmark, '--dump', path], allowed + RESERVED + 1024 * MIB, out, work)
            allowed += os.path.getsize(json_path)
            report = f'{name} ({size / MIB:.1f} MiB) --dump: peak {peak / MIB:.1f} MiB of {allowed / MIB:.1f}'
            print(report)
            if status != 0 or peak > allowed:
                failures.append(f'{report}, exit {status}: {err.decode(errors="replace")[-300:]}')

            png = os.path.join(work, 'sheet.png')
            # The picture's pixels are known only afterwards: the limit leaves room for a sheet of
            # up to 64 million pixels, the check takes the real ones. Pictures that are refused
            # are left out, so that the rest of the design is drawn and measured.
            status, err, peak = peak_of([quillmark, '--export', png, path, '--skip-bad-pictures'],
                                        3 * size + 256 * MIB + 256 * MIB + RESERVED, subprocess.DEVNULL, work)
            allowed = 3 * size + 256 * MIB + (picture_bytes(png) if status == 0 else 0)
            report = f'{name} ({size / MIB:.1f} MiB) --export: peak {peak / MIB:.1f} MiB of {allowed / MIB:.1f}'
            print(report)
            if status != 0 or peak > allowed:
                failures.append(f'{report}, exit {status}: {err.decode(errors="replace")[-300:]}')
    for failure in failures:
        print('FAIL:', failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
