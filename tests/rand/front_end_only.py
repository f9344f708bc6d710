#!/usr/bin/env python3
"""Checks that the random front end's object is the only member of the
library archive that defines the byte calls, so no other definition (weak
or strong) can take the draws away from the generator chain."""
import subprocess
import sys

SYMBOLS = ("RAND_bytes_ex", "RAND_priv_bytes_ex")
OWNER = "rand_lib.cc.o"


def main():
    nm, archive = sys.argv[1], sys.argv[2]
    out = subprocess.run([nm, "-A", "--defined-only", archive], check=True, capture_output=True,
                         text=True).stdout
    definers = {s: [] for s in SYMBOLS}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 3 or fields[-1] not in definers:
            continue
        # "archive:member:address type name"
        member = fields[0].split(":")[-2]
        definers[fields[-1]].append(f"{member} ({fields[-2]})")
    bad = False
    for sym, where in definers.items():
        if where != [f"{OWNER} (T)"]:
            print(f"{sym} is defined by {where or 'nothing'}, not by {OWNER} alone")
            bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
