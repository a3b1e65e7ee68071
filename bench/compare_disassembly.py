#!/usr/bin/env python3
"""Runs `zarvo -d` of two ZARVO binaries on the same inputs and reports every
run whose observable result differs: the exit code, standard output,
standard error and the source written with -o.

    python3 bench/compare_disassembly.py OLD NEW
    python3 bench/compare_disassembly.py OLD NEW --jobs 8 --show 5

The inputs: the inline files of the golden cases and of the examples, the
example programs, the way back's fuzz corpus and regressions (as host texts
and as raw bytes), the statement of about 1 MB that bench/run.py times (made
with OLD from the mixed workload), random byte strings read with --binary
(with and without --origin), and generated host texts in both languages
(every kind of element, comments beside elements and on their own lines,
origin marks) with mutations of them that the reader must refuse alike.
Every text runs in the default mode and with --exact. Both binaries run in
the same scratch directory, so that the names they print agree.

The exit code is 1 when a run differs, 0 otherwise.
"""

import argparse
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import generate  # noqa: E402

TEXT_MODES = [[], ["--exact"]]
BINARY_MODES = [["--binary"], ["--binary", "--exact"], ["--binary", "--origin", "100H"],
                ["--binary", "--exact", "--origin", "0FFF0H"]]
HOST_NAMES = ["Count", "dest", "VALUE", "Flag", "L1", "lbl", "Row", "x_y", "Buf2", "LOOPX"]
TIMEOUT = 120


def element(rng, pascal):
    """One element of a host statement, of any kind the reader knows."""
    r = rng.random()
    byte = rng.randrange(256)
    plain = ("$%02X" % byte) if pascal else ("%03XH" % byte)
    if r < 0.45:
        return plain
    if r < 0.55:
        return str(byte)
    if r < 0.6:
        return ("$%04x" % rng.randrange(65536)) if pascal else ("%05XH" % rng.randrange(65536))
    if r < 0.7:
        return rng.choice(["<", ">", ""]) + rng.choice(HOST_NAMES)
    if r < 0.75:
        return "*" + rng.choice(["+", "-"]) + str(rng.randrange(300))
    if r < 0.76:
        return rng.choice(HOST_NAMES) + "-*-2" if rng.random() < 0.15 else plain
    if r < 0.83:
        return "'%s'" % rng.choice("abcXYZ09 ")
    if r < 0.86:
        return "(%d+%s)" % (rng.randrange(50), rng.choice(HOST_NAMES))
    if r < 0.9:
        return "<%d" % rng.randrange(300)
    if r < 0.93:
        return ("#$%02X" % byte) if pascal else ("%oB" % byte)
    return plain


def host_text(rng, pascal, count):
    separator = "/" if pascal else ","
    parts = []
    for k in range(count):
        e = element(rng, pascal)
        r = rng.random()
        if r < 0.05:
            e += (" {note %d}" % k) if pascal else (" (* note %d *)" % k)
        elif r < 0.08:
            e += "\n  (* own line %d *)\n" % k
        elif r < 0.2:
            e += "\n"
        elif r < 0.25:
            e += "  "
        parts.append(e)
    if pascal:
        keyword = rng.choice(["INLINE(", "Inline (", "inline\n("])
        before = "program p; { INLINE( not here } 'Inline(' \n begin\n  "
        if rng.random() < 0.1:
            before += "{*=256}"
    else:
        keyword = rng.choice(["CODE (", "code(", "Code\t("])
        before = 'MODULE m; (* CODE ( no (* nested *) *) "CODE (" BEGIN\n  '
    return (before + keyword + separator.join(parts) + ");  {trailing}\nend.\n").encode("latin-1")


def mutated(rng, text):
    b = bytearray(text)
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(len(b)) if b else 0
        kind = rng.randrange(3)
        if kind == 0 and b:
            del b[at]
        elif kind == 1:
            b.insert(at, rng.choice(b"/(),<>*+-$#'{}\";\n\x01\xe9azAZ09"))
        elif b:
            b[at] = rng.randrange(256)
    return bytes(b)


def inputs(old, work, seed):
    """(path, list of option lists) of every input."""
    rng = random.Random(seed)
    found = []

    def write(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    texts = sorted(glob.glob(os.path.join(ROOT, "tests/runs/golden/cases/*/expected.inl")))
    texts += sorted(glob.glob(os.path.join(ROOT, "tests/runs/examples/expected/*.inl")))
    texts += sorted(glob.glob(os.path.join(ROOT, "examples/*.pas")) + glob.glob(os.path.join(ROOT, "examples/*.mod")))
    found += [(path, TEXT_MODES) for path in texts]
    fuzz = sorted(glob.glob(os.path.join(ROOT, "fuzz/disassemble_corpus/*")) +
                  glob.glob(os.path.join(ROOT, "fuzz/disassemble_regressions/*")))
    found += [(path, TEXT_MODES + [["--binary"]]) for path in fuzz]
    # The statement that bench/run.py times.
    source = generate.write_workload("mixed", 90000, work, 1, "statement")[0]
    statement = os.path.join(work, "statement.pas")
    made = subprocess.run([old, "-q", "-p", "--strict", "--no-listing", "-o", statement, source], cwd=work,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    if made.returncode == 0:
        found.append((statement, TEXT_MODES))
    else:
        print("the bench statement could not be made: exit code %d" % made.returncode)
    for i in range(40):
        n = rng.choice([1, 2, 3, 5, 8, 16, 100, 1000, 5000, 20000, 60000])
        found.append((write("random%d.bin" % i, bytes(rng.randrange(256) for _ in range(n))), BINARY_MODES))
    found.append((write("random-1m.bin", bytes(rng.randrange(256) for _ in range(1 << 20))), [["--binary"]]))
    for i in range(60):
        pascal = i % 3 != 2
        text = host_text(rng, pascal, rng.choice([1, 3, 10, 50, 300, 2000]))
        suffix = "pas" if pascal else "mod"
        found.append((write("host%d.%s" % (i, suffix), text), TEXT_MODES))
        for j in range(6):
            found.append((write("mutated%d_%d.%s" % (i, j, suffix), mutated(rng, text)), [[]]))
    return found


def run(binary, work, path, mode, out):
    """What a user sees of one run: with -o, and to standard output."""
    if os.path.exists(out):
        os.remove(out)
    written = subprocess.run([binary, "-d"] + mode + ["-o", out, path], cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=TIMEOUT)
    data = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            data = f.read()
    shown = subprocess.run([binary, "-d"] + mode + [path], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=TIMEOUT)
    return (written.returncode, written.stdout, written.stderr, data, shown.returncode, shown.stdout, shown.stderr)


def main(argv):
    ap = argparse.ArgumentParser(description="Compare zarvo -d of two ZARVO binaries.")
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--seed", type=int, default=22, help="of the random and generated inputs")
    ap.add_argument("--show", type=int, default=20, help="how many differing runs to name")
    args = ap.parse_args(argv)
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    work = tempfile.mkdtemp(prefix="zarvo-compare-d-")
    try:
        runs = [(path, mode) for path, modes in inputs(old, work, args.seed) for mode in modes]

        def one(k):
            path, mode = runs[k]
            return run(old, work, path, mode, os.path.join(work, "out%d-old.src" % k)) != run(
                new, work, path, mode, os.path.join(work, "out%d-new.src" % k))

        with ThreadPoolExecutor(args.jobs) as pool:
            differing = [runs[k] for k, differs in enumerate(pool.map(one, range(len(runs)))) if differs]
        for path, mode in differing[:args.show]:
            print("differs: zarvo -d %s %s" % (" ".join(mode), os.path.basename(path)))
        print("%d runs, %d differences" % (len(runs), len(differing)))
        return 1 if differing else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
