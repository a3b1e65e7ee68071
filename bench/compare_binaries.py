#!/usr/bin/env python3
"""Runs two ZARVO binaries on the same inputs and reports every run whose
observable result differs: the exit code, standard output, standard error,
the .INL and .PRN files and the names of the files left in the directory.

    python3 bench/compare_binaries.py OLD NEW
    python3 bench/compare_binaries.py OLD NEW --only golden,examples --jobs 8

The inputs: the golden cases (tests/runs/golden/cases, each folder copied
whole so that included files are there), the examples, the fuzz corpus and
the fuzz regressions (each file taken as a source as it is), and programs of
bench/generate.py (every workload, a few lengths and seeds). Every input is
run with COMMENTS Y and N, LANGUAGE P and M, and each of: no option, -w,
--diagnostics, -w --diagnostics. Both binaries run in the same directory one
after the other (so that the paths they print are the same), without
standard input, with the source named as SOURCE in the directory.

The exit code is 1 when a run differs, 0 otherwise; --show N prints the
first N differences with the first lines that differ.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import generate  # noqa: E402

OPTION_SETS = [[], ["-w"], ["--diagnostics"], ["-w", "--diagnostics"]]
PARAMETERS = [["Y", "P"], ["Y", "M"], ["N", "P"], ["N", "M"]]
GENERATED = [(workload, lines, seed) for workload in generate.WORKLOADS for lines in (300, 3000) for seed in (1, 2)]
TIMEOUT = 120


def inputs(only):
    """(category, name, files): files maps a name in the run directory to its bytes;
    the source is the file named SOURCE."""
    found = []
    if "golden" in only:
        cases = os.path.join(ROOT, "tests", "runs", "golden", "cases")
        for case in sorted(os.listdir(cases)):
            folder = os.path.join(cases, case)
            files = {}
            for base, _, names in os.walk(folder):
                for name in names:
                    if name.startswith("expected.") or name == "options":
                        continue
                    path = os.path.join(base, name)
                    with open(path, "rb") as f:
                        files[os.path.relpath(path, folder)] = f.read()
            files["SOURCE.SRC"] = files.pop("source.src")
            found.append(("golden", case, files))
    if "examples" in only:
        folder = os.path.join(ROOT, "examples")
        for name in sorted(os.listdir(folder)):
            if name.endswith(".src"):
                with open(os.path.join(folder, name), "rb") as f:
                    found.append(("examples", name, {"SOURCE.SRC": f.read()}))
    for category, folder in (("fuzz-corpus", "corpus"), ("fuzz-regressions", "regressions")):
        if category not in only:
            continue
        path = os.path.join(ROOT, "fuzz", folder)
        for name in sorted(os.listdir(path)):
            full = os.path.join(path, name)
            if os.path.isfile(full) and not name.startswith("."):
                with open(full, "rb") as f:
                    found.append((category, name, {"SOURCE.SRC": f.read()}))
    if "generated" in only:
        for workload, lines, seed in GENERATED:
            text = generate.generate(workload, lines, seed)[0]
            found.append(("generated", "%s-%d-seed%d" % (workload, lines, seed), {"SOURCE.SRC": text.encode("latin-1")}))
    return found


def snapshot(directory, before):
    """What a run left: the files it made or changed, with their bytes."""
    left = {}
    for base, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, directory)
            with open(path, "rb") as f:
                data = f.read()
            if before.get(rel) != data:
                left[rel] = data
    return left


def run(binary, directory, argv, files):
    for name, data in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    try:
        proc = subprocess.run([binary] + argv, cwd=directory, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        code, out, err = proc.returncode, proc.stdout, proc.stderr
    except subprocess.TimeoutExpired:
        code, out, err = "timeout", b"", b""
    result = {"exit": code, "stdout": out, "stderr": err, "files": snapshot(directory, files)}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    return result


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d: %r / %r" % (i + 1, x[:120], y[:120])
    return "line %d: one text ends (%d / %d lines)" % (min(len(la), len(lb)) + 1, len(la), len(lb))


def compare(old, new, job):
    category, name, files, argv = job
    with tempfile.TemporaryDirectory(prefix="zarvo-compare-") as directory:
        a = run(old, directory, argv, files)
        b = run(new, directory, argv, files)
    differences = []
    for part in ("exit", "stdout", "stderr"):
        if a[part] != b[part]:
            detail = "%s / %s" % (a[part], b[part]) if part == "exit" else first_difference(a[part], b[part])
            differences.append("%s differs: %s" % (part, detail))
    if sorted(a["files"]) != sorted(b["files"]):
        differences.append("files left differ: %s / %s" % (sorted(a["files"]), sorted(b["files"])))
    for file_name in sorted(set(a["files"]) & set(b["files"])):
        if a["files"][file_name] != b["files"][file_name]:
            differences.append("%s differs: %s" % (file_name, first_difference(a["files"][file_name], b["files"][file_name])))
    return category, name, argv, differences


def main(argv):
    ap = argparse.ArgumentParser(description="Compare the observable results of two ZARVO binaries.")
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--only", default="golden,examples,fuzz-corpus,fuzz-regressions,generated",
                    help="comma-separated input categories")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--show", type=int, default=20, help="how many differences to print in full")
    args = ap.parse_args(argv)
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    jobs = []
    for category, name, files in inputs(args.only.split(",")):
        for options in OPTION_SETS:
            for parameters in PARAMETERS:
                jobs.append((category, name, files, options + ["SOURCE"] + parameters))
    counts = {}
    differing = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for category, name, run_argv, differences in pool.map(lambda j: compare(old, new, j), jobs):
            key = (category, " ".join(o for o in run_argv if o.startswith("-")) or "(no option)")
            total, bad = counts.get(key, (0, 0))
            counts[key] = (total + 1, bad + (1 if differences else 0))
            if differences:
                differing.append((category, name, run_argv, differences))
    # The runs without an option first: those must never differ.
    differing.sort(key=lambda d: (sum(1 for o in d[2] if o.startswith("-")), d[0], d[1]))
    print("old %s (sha256 %s)" % (old, sha_of(old)))
    print("new %s (sha256 %s)" % (new, sha_of(new)))
    print()
    print("%-18s %-18s %6s %8s" % ("inputs", "options", "runs", "differ"))
    for (category, options), (total, bad) in sorted(counts.items()):
        print("%-18s %-18s %6d %8d" % (category, options, total, bad))
    print("%-18s %-18s %6d %8d" % ("all", "", sum(t for t, _ in counts.values()), len(differing)))
    for category, name, run_argv, differences in differing[:args.show]:
        print()
        print("%s %s: zarvo %s" % (category, name, " ".join(run_argv)))
        for d in differences:
            print("  " + d)
    if len(differing) > args.show:
        print()
        print("(%d more differing runs)" % (len(differing) - args.show))
    return 1 if differing else 0


def sha_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
