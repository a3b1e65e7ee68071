#!/usr/bin/env python3
"""The ZARVO benchmark: one command, every workload, the peers beside it.

    python3 bench/run.py              # builds build-bench (Release), runs all
    python3 bench/run.py --quick      # a tenth of the sizes, 3 runs
    python3 bench/run.py --zarvo build/zarvo --only mixed-200k
    python3 bench/run.py --profile-guided   # a profile-guided build, opt-in

For every workload the generator writes the ZARVO source and the equivalent
sources for GNU as and nasm. Each assembler then runs on its source, pinned
to one core, once to warm the caches and check that it assembles without
errors, then RUNS times interleaved (ZARVO, as, nasm, ZARVO, as, ...). The
table shows the median wall time, lines per second, the peak resident memory
and the ratio to GNU as. ZARVO runs in parameter mode with both output files
and the symbol listing ("SOURCE Y P" by default: comments on, Pascal).

--smoke only checks that small workloads assemble with 0 errors (no timing);
the test suite runs it.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import generate  # noqa: E402

# name, generator workload, lines of the ZARVO source
WORKLOADS = [
    ("mixed-50k", "mixed", 50000),
    ("mixed-200k", "mixed", 200000),
    ("mixed-800k", "mixed", 800000),
    ("labels-asc-100k", "labels-asc", 100002),
    ("labels-rand-100k", "labels-rand", 100002),
    ("labels-none-100k", "labels-none", 100002),
    ("nosym-100k", "nosym", 100000),
    ("nosym-1m", "nosym", 1000000),
]

# (what, numerator, denominator, how, limit)
TARGETS = [
    ("ZARVO / GNU as, mixed-200k", ("mixed-200k", "zarvo", "time"), ("mixed-200k", "as", "time"), "<=", 0.25),
    ("ZARVO / nasm, mixed-200k", ("mixed-200k", "zarvo", "time"), ("mixed-200k", "nasm", "time"), "<=", 0.07),
    ("ZARVO mixed-200k / mixed-50k", ("mixed-200k", "zarvo", "time"), ("mixed-50k", "zarvo", "time"), "<=", 4.2),
    ("ZARVO mixed-800k / mixed-200k", ("mixed-800k", "zarvo", "time"), ("mixed-200k", "zarvo", "time"), "<=", 4.2),
    ("labels ascending / random", ("labels-asc-100k", "zarvo", "time"), ("labels-rand-100k", "zarvo", "time"), "<=", 1.5),
    ("peak nosym-1m / nosym-100k", ("nosym-1m", "zarvo", "rss"), ("nosym-100k", "zarvo", "rss"), "<=", 1.7),
]

ERRORS_LINE = re.compile(r"^(-?\d+) Errors\.\s*$", re.M)


def find_tool(name):
    return shutil.which(name)


class Tool:
    def __init__(self, name, argv_for):
        self.name = name
        self.argv_for = argv_for  # paths of (SRC, asm, s) -> argv


def make_tools(zarvo, options, peers):
    tools = [Tool("zarvo", lambda p: [zarvo, p[0]] + options)]
    if peers:
        gas = find_tool("as")
        if gas:
            tools.append(Tool("as", lambda p: [gas, "--32", "-o", p[2][:-2] + ".o", p[2]]))
        nasm = find_tool("nasm")
        if nasm:
            tools.append(Tool("nasm", lambda p: [nasm, "-f", "bin", "-o", p[1][:-4] + ".bin", p[1]]))
    return tools


def run_once(argv, cwd, log, cpu):
    """Runs argv; returns (wall seconds, cpu seconds, peak RSS KiB, exit code).

    The peak comes from /usr/bin/time: a process forked from this Python
    would inherit the interpreter's resident set as its high-water mark,
    while one forked from time starts small."""
    def pin():
        if cpu is not None and hasattr(os, "sched_setaffinity"):
            os.sched_setaffinity(0, {cpu})
    rss_file = log + ".rss"
    if TIME:
        argv = [TIME, "-f", "%M", "-o", rss_file] + argv
    with open(log, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, preexec_fn=pin)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    rss = usage.ru_maxrss
    if TIME:
        with open(rss_file) as f:
            rss = int(f.read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, rss, code


TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def check_output(tool, code, log_text):
    """None when the run is a clean assembly, else the reason."""
    if tool == "zarvo":
        if code != 0:
            return "exit code %d" % code
        m = ERRORS_LINE.findall(log_text)
        if not m:
            return "no error total on the console"
        if m[-1] != "0":
            first = [ln for ln in log_text.splitlines() if ":" in ln and not ln.startswith(("Source", "Inline", "Listing", "Sourcecode"))]
            return "%s errors (first: %s)" % (m[-1], "; ".join(first[:3]))
        return None
    if code != 0:
        return "exit code %d: %s" % (code, log_text.strip().splitlines()[:2])
    if "error" in log_text.lower():
        return log_text.strip().splitlines()[0]
    return None


def stamp_of(workload, lines, seed):
    with open(os.path.join(HERE, "generate.py"), "rb") as f:
        body = f.read()
    import hashlib
    return "%s %d %d %s" % (workload, lines, seed, hashlib.sha256(body).hexdigest()[:16])


def prepare(name, workload, lines, work, seed):
    """Writes the three sources unless an identical set is already there."""
    stamp_path = os.path.join(work, name + ".stamp")
    want = stamp_of(workload, lines, seed)
    paths = [os.path.join(work, name + ext) for ext in (".SRC", ".asm", ".s")]
    if os.path.exists(stamp_path) and all(os.path.exists(p) for p in paths):
        with open(stamp_path) as f:
            if f.read() == want:
                return paths
    paths = generate.write_workload(workload, lines, work, seed, name)
    with open(stamp_path, "w") as f:
        f.write(want)
    return paths


def build_zarvo():
    build = os.path.join(ROOT, "build-bench")
    print("building ZARVO (Release) in %s" % build, flush=True)
    subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                           "-DZARVO_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", build, "--target", "zarvo", "-j", str(os.cpu_count() or 2)],
                          stdout=subprocess.DEVNULL)
    return os.path.join(build, "zarvo")


def build_profile_guided(work, seed):
    """A profile-guided build in build-bench-pgo: built to write its profile,
    run on a mixed workload in both languages, built again with the profile.
    Both builds are made in the same tree, so that the profile's files match
    its objects."""
    build = os.path.join(ROOT, "build-bench-pgo")
    print("building ZARVO (Release, profile-guided) in %s" % build, flush=True)
    configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DZARVO_BUILD_TESTS=OFF",
                 "-DZARVO_WEB=OFF"]
    make = ["cmake", "--build", build, "--target", "zarvo", "-j", str(os.cpu_count() or 2)]
    profile = os.path.join(build, "profile")
    shutil.rmtree(profile, ignore_errors=True)
    subprocess.check_call(configure + ["-DZARVO_PROFILE=generate"], stdout=subprocess.DEVNULL)
    subprocess.check_call(make, stdout=subprocess.DEVNULL)
    os.makedirs(work, exist_ok=True)
    paths = prepare("training-mixed-50k", "mixed", 50000, work, seed)
    for options in (["Y", "P"], ["N", "M"]):
        subprocess.check_call([os.path.join(build, "zarvo"), paths[0]] + options, cwd=work, stdout=subprocess.DEVNULL)
    subprocess.check_call(configure + ["-DZARVO_PROFILE=use"], stdout=subprocess.DEVNULL)
    subprocess.check_call(make, stdout=subprocess.DEVNULL)
    return os.path.join(build, "zarvo")


def git_commit():
    try:
        out = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no", "src"],
                               capture_output=True, text=True).stdout.strip()
        return out.stdout.strip() + (" (src modified)" if dirty else "")
    except OSError:
        return "unknown"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def fmt_rate(lines, seconds):
    return "{:,.0f}".format(lines / seconds) if seconds > 0 else "-"


def bench(args):
    work = os.path.abspath(args.work)
    if args.zarvo:
        zarvo = os.path.abspath(args.zarvo)
    elif args.profile_guided:
        zarvo = build_profile_guided(work, args.seed)
    else:
        zarvo = build_zarvo()
    os.makedirs(work, exist_ok=True)
    options = args.options.split()
    tools = make_tools(zarvo, options, not args.no_peers)
    cpu = None if args.no_pin else args.cpu
    scale = 10 if args.quick else 1
    runs = args.runs or (3 if args.quick else 5)
    selected = [w for w in WORKLOADS if not args.only or w[0] in args.only.split(",")]
    results = {}
    invalid = []
    print("commit %s; %s" % (git_commit(), cpu_model()))
    print("ZARVO %s %s; peers: %s; %d runs, median; %s" % (
        zarvo, " ".join(options), ", ".join(t.name for t in tools[1:]) or "none", runs,
        "pinned to CPU %d" % cpu if cpu is not None else "not pinned"))
    header = "%-18s %9s  %-6s %9s %9s %12s %9s %7s" % (
        "workload", "lines", "tool", "wall s", "cpu s", "lines/s", "peak MB", "vs as")
    print()
    print(header)
    print("-" * len(header))
    for name, workload, lines in selected:
        lines = max(lines // scale, 200)
        paths = prepare(name, workload, lines, work, args.seed)
        samples = {t.name: [] for t in tools}
        for t in tools:  # warm-up, and the check that the source assembles
            log = os.path.join(work, "%s.%s.log" % (name, t.name))
            _, _, _, code = run_once(t.argv_for(paths), work, log, cpu)
            with open(log, encoding="latin-1") as f:
                problem = check_output(t.name, code, f.read())
            if problem:
                invalid.append((name, t.name, problem))
                print("%-18s %9d  %-6s does not assemble cleanly: %s" % (name, lines, t.name, problem))
        for _ in range(runs):
            for t in tools:
                log = os.path.join(work, "%s.%s.log" % (name, t.name))
                samples[t.name].append(run_once(t.argv_for(paths), work, log, cpu))
        base = None
        for t in tools:
            s = samples[t.name]
            wall = statistics.median(x[0] for x in s)
            cpus = statistics.median(x[1] for x in s)
            rss = max(x[2] for x in s)
            results[(name, t.name)] = {"time": wall, "cpu": cpus, "rss": rss, "lines": lines}
            if t.name == "as":
                base = wall
        for i, t in enumerate(tools):
            r = results[(name, t.name)]
            ratio = "%7.2f" % (r["time"] / base) if base else "%7s" % "-"
            print("%-18s %9s  %-6s %9.3f %9.3f %12s %9.1f %s" % (
                name if i == 0 else "", lines if i == 0 else "", t.name, r["time"], r["cpu"],
                fmt_rate(lines, r["time"]), r["rss"] / 1024.0, ratio), flush=True)
    print()
    failed = report_targets(results, args.quick)
    if not args.only or "disassemble" in args.only.split(","):
        print()
        failed += bench_disassembly(zarvo, work, cpu, runs, scale, args.seed, options)
    if invalid:
        print()
        print("Sources that did not assemble cleanly (their times are not comparable):")
        for name, tool, problem in invalid:
            print("  %s, %s: %s" % (name, tool, problem))
    if args.check and (failed or invalid):
        return 1
    return 0


def report_targets(results, quick):
    print("Targets%s" % (" (quick sizes: indicative only)" if quick else ""))
    failed = 0
    for what, (wn, tn, fn), (wd, td, fd), how, limit in TARGETS:
        a, b = results.get((wn, tn)), results.get((wd, td))
        if not a or not b or b[fd] == 0:
            print("  %-32s   not measured" % what)
            continue
        ratio = a[fn] / b[fd]
        ok = ratio <= limit if how == "<=" else ratio < limit
        failed += not ok
        print("  %-32s %6.2f  (%s %.2f)  %s" % (what, ratio, how, limit, "met" if ok else "MISSED"))
    a, b = results.get(("labels-asc-100k", "zarvo")), results.get(("labels-none-100k", "zarvo"))
    if a and b:
        symbols = a["lines"] - 2
        per = (a["rss"] - b["rss"]) * 1024.0 / symbols
        print("  %-32s %6.0f bytes (peak labels-asc - labels-none, %d symbols)" % ("memory per symbol", per, symbols))
    return failed


# ---------------------------------------------------------------------------
# Smoke run: small sources, both languages, no timing.

SMOKE = [("mixed", 4000), ("labels-asc", 300), ("labels-rand", 300), ("labels-none", 300), ("nosym", 600)]


def smoke(args):
    if not args.zarvo:
        print("--smoke needs --zarvo")
        return 2
    zarvo = os.path.abspath(args.zarvo)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    problems = []
    for workload, lines in SMOKE:
        texts = generate.generate(workload, lines, args.seed)
        if texts != generate.generate(workload, lines, args.seed):
            problems.append("%s: two generations differ" % workload)
        zlines = texts[0].split("\r\n")[:-1]
        if len(zlines) != lines:
            problems.append("%s: %d lines instead of %d" % (workload, len(zlines), lines))
        if any(len(line) > 255 for line in zlines):
            problems.append("%s: a line is longer than 255 characters" % workload)
        paths = generate.write_workload(workload, lines, work, args.seed, "smoke-" + workload)
        for options in (["Y", "P"], ["N", "M"]):
            log = os.path.join(work, "smoke-%s.zarvo.log" % workload)
            _, _, _, code = run_once([zarvo, paths[0]] + options, work, log, None)
            with open(log, encoding="latin-1") as f:
                problem = check_output("zarvo", code, f.read())
            if problem:
                problems.append("%s %s: %s" % (workload, " ".join(options), problem))
                continue
            base = paths[0][:-4]
            with open(base + ".INL", "rb") as f:
                inl = f.read()
            with open(base + ".PRN", "rb") as f:
                prn = f.read()
            if not inl.endswith(b");\r\n"):
                problems.append("%s %s: the inline-code file does not end with );" % (workload, " ".join(options)))
            if b"PASS 2\r\n" not in prn or not prn.endswith(b"\r\n"):
                problems.append("%s %s: the listing is incomplete" % (workload, " ".join(options)))
            # The symbol section must hold exactly what the workload defines.
            if workload in ("labels-asc", "labels-rand"):
                found = len(re.findall(rb"^L\d{7} +\* [0-9A-F]{4}\r$", prn, re.M))
                if found != lines - 2:
                    problems.append("%s: %d labels listed instead of %d" % (workload, found, lines - 2))
            if workload in ("nosym", "labels-none") and not prn.endswith(b" Errors occurred.\r\n\r\n"):
                problems.append("%s: the listing shows symbols" % workload)
        for tool in make_tools(zarvo, [], True)[1:]:
            log = os.path.join(work, "smoke-%s.%s.log" % (workload, tool.name))
            _, _, _, code = run_once(tool.argv_for(paths), work, log, None)
            with open(log, encoding="latin-1") as f:
                problem = check_output(tool.name, code, f.read())
            if problem:
                problems.append("%s, equivalent source for %s: %s" % (workload, tool.name, problem))
    problems += smoke_disassembly(zarvo, work, args.seed)
    for p in problems:
        print("FAIL " + p)
    if not problems:
        print("bench smoke: every workload assembles with 0 errors")
    return 1 if problems else 0


# ---------------------------------------------------------------------------
# The way back: a statement of about 1 MB (the inline code of the mixed
# workload, Pascal) written back as source with --disassemble, against
# assembling the source it came from with the options of the other workloads.

DISASSEMBLE_LINES = 90000  # mixed lines whose Pascal statement is about 1 MB


def prepare_disassembly(zarvo, work, lines, seed):
    """Writes the statement and the source written back; returns their paths
    or the reason they could not be made."""
    paths = generate.write_workload("mixed", lines, work, seed, "disasm-mixed")
    log = os.path.join(work, "disasm-mixed.log")
    statement = os.path.join(work, "disasm-statement.pas")
    back = os.path.join(work, "disasm-back.src")
    for argv in ([zarvo, "-q", "-p", "--strict", "--no-listing", "-o", statement, paths[0]],
                 [zarvo, "-d", "-o", back, statement]):
        _, _, _, code = run_once(argv, work, log, None)
        if code != 0:
            with open(log, encoding="latin-1") as f:
                return None, "%s: exit code %d: %s" % (" ".join(argv[1:3]), code, f.read()[:200])
    return (statement, back, paths[0]), None


def bench_disassembly(zarvo, work, cpu, runs, scale, seed, options):
    lines = max(DISASSEMBLE_LINES // scale, 200)
    made, problem = prepare_disassembly(zarvo, work, lines, seed)
    if problem:
        print("disassembly: %s" % problem)
        return 1
    statement, _, source = made
    tools = [("disassemble", [zarvo, "-d", "-o", os.path.join(work, "disasm-again.src"), statement]),
             ("assemble", [zarvo, source] + options)]
    samples = {name: [] for name, _ in tools}
    for _ in range(runs):
        for name, argv in tools:
            samples[name].append(run_once(argv, work, os.path.join(work, "disasm-%s.log" % name), cpu))
    size = os.path.getsize(statement)
    print("%-18s %9s  %-11s %9s %9s" % ("the way back", "bytes", "run", "wall s", "peak MB"))
    for name, _ in tools:
        s = samples[name]
        print("%-18s %9d  %-11s %9.3f %9.1f" % ("", size, name, statistics.median(x[0] for x in s),
                                               max(x[2] for x in s) / 1024.0))
    ratio = statistics.median(x[0] for x in samples["disassemble"]) / statistics.median(
        x[0] for x in samples["assemble"])
    ok = ratio < 1.0
    print("  %-32s %6.2f  (< 1.00)  %s" % ("disassemble / assemble the source", ratio, "met" if ok else "MISSED"))
    return 0 if ok else 1


def smoke_disassembly(zarvo, work, seed):
    made, problem = prepare_disassembly(zarvo, work, 2000, seed)
    if problem:
        return ["disassembly: " + problem]
    log = os.path.join(work, "disasm-smoke.log")
    _, _, _, code = run_once([zarvo, made[1], "N", "P"], work, log, None)
    with open(log, encoding="latin-1") as f:
        problem = check_output("zarvo", code, f.read())
    return ["disassembly: the source written back: %s" % problem] if problem else []


def main(argv):
    ap = argparse.ArgumentParser(description="Benchmark ZARVO against GNU as and nasm.")
    ap.add_argument("--zarvo", help="the ZARVO binary (default: build a Release tree in build-bench)")
    ap.add_argument("--profile-guided", action="store_true",
                    help="build a profile-guided ZARVO in build-bench-pgo (trained on mixed-50k) and time that")
    ap.add_argument("--runs", type=int, help="timed runs per tool and workload (default 5, quick 3)")
    ap.add_argument("--quick", action="store_true", help="a tenth of every workload")
    ap.add_argument("--only", help="comma-separated workload names")
    ap.add_argument("--no-peers", action="store_true", help="time ZARVO only")
    ap.add_argument("--options", default="Y P", help='ZARVO options after the source (default "Y P")')
    ap.add_argument("--cpu", type=int, default=0, help="the core every run is pinned to (default 0)")
    ap.add_argument("--no-pin", action="store_true", help="do not pin the runs to one core")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--work", default=os.path.join(ROOT, "build-bench", "work"), help="where sources and outputs go")
    ap.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    ap.add_argument("--smoke", action="store_true", help="check that small workloads assemble; no timing")
    args = ap.parse_args(argv)
    return smoke(args) if args.smoke else bench(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
