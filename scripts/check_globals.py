#!/usr/bin/env python3
"""Fails when a library file has writable global data outside the per-opener
data section and the short list of state that all openers share.

usage: check_globals.py LIBRARY [SHARED_LIST]
"""
import re
import subprocess
import sys
from pathlib import Path

PER_OPENER = "krvn_data"
# Written only while the loader relocates, read-only afterwards.
RELRO = (".data.rel.ro", ".got", ".got.plt", ".init_array", ".fini_array", ".dynamic", ".ctors", ".dtors")
# What the C runtime's start-up objects bring with them.
RUNTIME = {"completed.0", "__dso_handle", "__TMC_END__", "_GLOBAL_OFFSET_TABLE_", "_DYNAMIC",
           "__bss_start", "_edata", "_end", "__init_array_start", "__init_array_end"}


def sections(lib):
    out = subprocess.run(["readelf", "-SW", lib], check=True, capture_output=True, text=True).stdout
    found = {}
    for m in re.finditer(r"^\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\S*)", out, re.M):
        found[m.group(1)] = (m.group(2), m.group(3))
    return found


def main():
    lib = sys.argv[1]
    shared_file = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).with_name("shared_globals.txt")
    shared = {l.strip() for l in shared_file.read_text().splitlines() if l.strip() and not l.startswith("#")}
    secs = sections(lib)
    out = subprocess.run(["readelf", "-sW", lib], check=True, capture_output=True, text=True).stdout
    bad = []
    seen = set()
    for line in out.splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].endswith(":") or f[3] not in ("OBJECT", "TLS", "NOTYPE"):
            continue
        ndx, name = f[6], f[7]
        if ndx not in secs or name in seen:
            continue
        seen.add(name)
        sec, flags = secs[ndx]
        if "W" not in flags or sec.startswith(RELRO) or sec == PER_OPENER:
            continue
        if name in shared or name in RUNTIME or name.startswith(("__start_", "__stop_")):
            continue
        bad.append(f"{name} in {sec}")
    if bad:
        print("writable globals outside the per-opener data section:")
        for b in sorted(bad):
            print("  " + b)
        return 1
    print(f"{lib}: no stray writable globals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
