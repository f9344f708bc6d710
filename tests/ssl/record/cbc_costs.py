#!/usr/bin/env python3
"""Fails unless the refused CBC records of the cost program each take the
same number of instructions to read: a wrong MAC byte, a wrong padding
byte and a padding length beyond the record. Each runs in a process of
its own under callgrind, which counts the instructions of the program's
read_counted and what it calls, and nothing else.

usage: cbc_costs.py VALGRIND PROGRAM"""
import os
import re
import subprocess
import sys
import tempfile

CASES = ["wrong MAC byte", "wrong padding byte", "padding length byte beyond the record"]


def cost(valgrind, program, case, folder):
    out = os.path.join(folder, "callgrind.out")
    run = subprocess.run([valgrind, "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=*read_counted*",
                          "--callgrind-out-file=" + out, program, case], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("%s: exit %d\n%s" % (case, run.returncode, run.stderr))
    found = re.search(r"^summary: (\d+)$", open(out).read(), re.M)
    if found is None:
        sys.exit("%s: callgrind wrote no summary" % case)
    return int(found.group(1))


def main():
    valgrind, program = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        costs = {case: cost(valgrind, program, case, folder) for case in CASES}
    for case, n in costs.items():
        print("%-40s %d instructions" % (case, n))
    if len(set(costs.values())) != 1 or 0 in costs.values():
        print("the refusals cost different numbers of instructions")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
