#!/usr/bin/env python3
"""Every header a program gets compiles on its own, as C99 and as C++, with
nothing but what a program has on its include path: include/ for the
toolkit's headers, and the system's SDK (platform/sdk/) besides for the
interface headers, which describe the system's interface record.

usage: check_public_headers.py [--cc CC] [--cxx CXX] [TREE]   (default: this repository)"""
import argparse
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TOOLKIT = ("korvane", "quorix")
INTERFACE = ("interfaces", "inline4", "proto")
FLAGS = ["-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-pedantic"]


def jobs(root):
    inc = root / "include"
    for group, extra in ((TOOLKIT, []), (INTERFACE, ["-I", str(root / "platform" / "sdk")])):
        for folder in group:
            for h in sorted((inc / folder).glob("*.h")):
                yield h.relative_to(inc).as_posix(), ["-I", str(inc)] + extra


def compile_one(tools, header, incs):
    """Compiles a program that includes the header and declares one thing
    (a header of macros alone would leave C an empty unit)."""
    cc, cxx = tools
    source = f'#include "{header}"\ntypedef int quorix_header_alone;\n'
    failures = []
    for lang, cmd in (("C99", [cc, "-x", "c", "-std=c99"]), ("C++", [cxx, "-x", "c++", "-std=c++20"])):
        run = subprocess.run(cmd + FLAGS + incs + ["-"], input=source, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{header}: does not compile alone as {lang}\n{run.stderr.strip()}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cc", default="gcc")
    ap.add_argument("--cxx", default="g++")
    ap.add_argument("tree", nargs="?", default=Path(__file__).resolve().parent.parent.parent, type=Path)
    opts = ap.parse_args()
    todo = list(jobs(opts.tree.resolve()))
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda j: compile_one((opts.cc, opts.cxx), *j), todo)
        bad = [f for r in results for f in r]
    for b in bad:
        print(b)
    print(f"{len(todo)} headers checked, {len(bad)} failures")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
