#!/usr/bin/env python3
"""Links the given objects and archives into one shared file with every
symbol required, and fails unless what stays unresolved is exactly the
allowed list: the toolkit, the runtime layer and the platform stand-ins
link without the providers and the shell but for the start-up seam.

usage: check_toolkit_link.py --cxx CXX [--flag F]... --allow SYMBOL... --inputs FILE
(FILE: the objects and archives, one a line)"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

UNDEFINED = re.compile(r"undefined reference to `([^'(]+)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--flag", action="append", default=[])
    parser.add_argument("--allow", action="append", default=[])
    parser.add_argument("--inputs", required=True)
    opts = parser.parse_args()
    with open(opts.inputs) as f:
        inputs = [line.strip() for line in f if line.strip()]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "probe.so")
        cmd = [opts.cxx, *opts.flag, "-shared", "-Wl,-z,defs", "-o", out, *inputs, "-lpthread", "-ldl"]
        run = subprocess.run(cmd, capture_output=True, text=True)
    unresolved = sorted(set(UNDEFINED.findall(run.stderr)))
    if run.returncode != 0 and not unresolved:
        print(run.stderr)
        print("the link failed for another reason")
        return 1
    allowed = sorted(set(opts.allow))
    for name in unresolved:
        if name not in allowed:
            print(f"unresolved without the providers: {name}")
    for name in allowed:
        if name not in unresolved:
            print(f"the seam {name} is resolved or gone")
    print(f"{len(unresolved)} unresolved: {', '.join(unresolved) or 'none'}")
    return 0 if unresolved == allowed else 1


if __name__ == "__main__":
    sys.exit(main())
