#!/usr/bin/env python3
"""Clang's syntax pass over every source of a build folder, each alone.

Usage: syntax_pass.py <build folder> [jobs (default: CMAKE_BUILD_PARALLEL_LEVEL, else every core)]

Reads the folder's compile_commands.json (the test build's) and checks each
source of the engine, its tools and the fuzz targets (not the tests, which
would double the pass's cost) with clang++ -fsyntax-only -Werror and the
source's own flags and generated files. A
batch of the unity build is taken apart: each source it includes is checked
alone, from its include root, as -DQV_UNITY=OFF compiles it. So a source
that compiles only after its batch-mates, or a warning clang gives where GCC
gives none (the fuzz build is made with clang), fails here without either
build being made. Warnings that come only out of the optimiser (GCC's
-Warray-bounds at -O3) need the optimised build itself and are not seen.
Exits 1, naming each refused source with clang's report, when any is.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# Options of the GCC command lines clang does not take, or that only steer
# code generation (a syntax pass makes none).
DROPPED = {"-c", "-MD"}
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT"}
INCLUDE_LINE = re.compile(r'^#include "([^"]+)"$')
TEST_UNIT_LINE = re.compile(r"^#define QV_TEST_UNIT (\S+)$")


def compiler_index(args):
    for i, a in enumerate(args):
        base = os.path.basename(a)
        if base in ("c++", "g++", "gcc", "cc", "clang++", "clang") or re.match(r"^(g\+\+|gcc|clang\+\+|clang)-\d+$", base):
            return i
    raise ValueError("no compiler in: " + " ".join(args[:8]))


def flags_of(entry):
    args = shlex.split(entry["command"])
    i = compiler_index(args)
    is_c = os.path.basename(args[i]) in ("gcc", "cc", "clang") or entry["file"].endswith(".c")
    out = []
    skip = False
    for a in args[i + 1:]:
        if skip:
            skip = False
            continue
        if a in DROPPED_WITH_VALUE:
            skip = True
            continue
        if a in DROPPED or a == entry["file"]:
            continue
        out.append(a)
    return is_c, out


def units_of(entry):
    """(name, source text or None for the file itself) of each unit to check."""
    path = entry["file"]
    if "/unity/" not in path:
        return [(os.path.relpath(path, entry["directory"]), None)]
    units = []
    test_unit = None
    if not os.path.exists(path):
        raise SystemExit("%s is written by the build: build the folder first" % path)
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            m = TEST_UNIT_LINE.match(line)
            if m:
                test_unit = m.group(1)
                continue
            m = INCLUDE_LINE.match(line)
            if m:
                text = ""
                if test_unit:
                    text = "#define QV_TEST_UNIT %s\n" % test_unit
                text += '#include "%s"\n' % m.group(1)
                units.append((m.group(1), text))
                test_unit = None
    return units


def is_test(entry):
    path = entry["file"]
    return re.search(r"/unity/[^/]+_tests/", path) is not None or "/tests/" in path


def check(job):
    entry, name, text = job
    is_c, flags = flags_of(entry)
    cmd = ["clang" if is_c else "clang++"] + flags + ["-fsyntax-only", "-Werror", "-Wno-unknown-warning-option"]
    if text is None:
        cmd.append(entry["file"])
        r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    else:
        cmd += ["-x", "c" if is_c else "c++", "-"]
        r = subprocess.run(cmd, cwd=entry["directory"], input=text, capture_output=True, text=True)
    return name, r.returncode, r.stderr


def main():
    build = sys.argv[1]
    # As many at once as the build itself runs (scripts/common.sh's qv_jobs).
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count())
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    work = []
    seen = set()
    for e in entries:
        if is_test(e):
            continue
        for name, text in units_of(e):
            # A source some targets share (the test support) is checked once.
            key = (name, text)
            if key not in seen:
                seen.add(key)
                work.append((e, name, text))
    refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, code, err in pool.map(check, work):
            if code != 0:
                refused += 1
                print("refused: %s\n%s" % (name, err))
    print("clang syntax pass: %d sources, %d refused" % (len(work), refused))
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
