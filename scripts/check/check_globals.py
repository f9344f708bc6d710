#!/usr/bin/env python3
"""Fails when a library file has writable global data outside the per-opener
data section and the short list of state that all openers share.

Two views must agree: every writable symbol must be per-opener or on the
list, and every byte of the writable sections outside the per-opener one
must belong to such a symbol (bar alignment padding). The second view
catches what the symbol table does not show: a stripped file, or data the
compiler put there without a name.

usage: check_globals.py LIBRARY [SHARED_LIST]
"""
import re
import subprocess
import sys
from pathlib import Path

PER_OPENER = "krvn_data"
# Written only by the loader (relocation, lazy binding), never by our code.
LOADER = (".data.rel.ro", ".got", ".got.plt", ".got2", ".plt", ".init_array", ".fini_array", ".dynamic",
          ".ctors", ".dtors")
# What the C runtime's start-up objects bring with them; the linker's markers
# take no room, __dso_handle is one pointer even where its size says 0.
RUNTIME = {"completed.0", "__dso_handle", "__TMC_END__", "_GLOBAL_OFFSET_TABLE_", "_DYNAMIC",
           "__bss_start", "_edata", "_end", "__init_array_start", "__init_array_end"}
POINTER_SIZED = {"__dso_handle"}


def readelf(*args):
    return subprocess.run(["readelf", *args], check=True, capture_output=True, text=True).stdout


def sections(lib):
    """Index -> (name, address, size, flags, alignment) of every section."""
    found = {}
    pat = r"^\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+([A-Za-z]*)\s+\d+\s+\d+\s+(\d+)"
    for m in re.finditer(pat, readelf("-SW", lib), re.M):
        found[m.group(1)] = (m.group(2), int(m.group(3), 16), int(m.group(4), 16), m.group(5), int(m.group(6)))
    return found


def tls_start(lib):
    m = re.search(r"^\s*TLS\s+\S+\s+(0x[0-9a-f]+)", readelf("-lW", lib), re.M)
    return int(m.group(1), 16) if m else 0


def checked(sec):
    """Whether a section is writable data that the check must account for."""
    name, _, _, flags, _ = sec
    return "A" in flags and "W" in flags and name != PER_OPENER and not name.startswith(LOADER)


def uncovered(sec, spans, word):
    """Byte ranges of a section that no symbol covers, alignment padding aside."""
    _, addr, size, _, align = sec
    end = addr + size
    holes = []
    pos = addr
    for lo, hi in sorted(spans) + [(end, end)]:
        if lo > pos:
            # Padding only brings the next object up to an alignment the
            # section allows; the linker ends a section on a whole word.
            step = max(align, word) if lo == end else min(align, lo & -lo)
            if (pos + step - 1) // step * step != lo:
                holes.append((pos, lo))
        pos = max(pos, hi)
    return holes


def main():
    lib = sys.argv[1]
    shared_file = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).with_name("shared_globals.txt")
    shared = {l.strip() for l in shared_file.read_text().splitlines() if l.strip() and not l.startswith("#")}
    secs = sections(lib)
    word = 8 if "ELF64" in readelf("-hW", lib) else 4
    tls = tls_start(lib)
    bad = []
    seen = set()
    spans = {ndx: [] for ndx, sec in secs.items() if checked(sec)}
    for line in readelf("-sW", lib).splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].endswith(":") or f[3] not in ("OBJECT", "TLS", "NOTYPE"):
            continue
        ndx, name = f[6], f[7]
        if ndx not in spans:
            continue
        size = int(f[2], 0) or (word if name in POINTER_SIZED else 0)
        start = int(f[1], 16) + (tls if f[3] == "TLS" else 0)
        spans[ndx].append((start, start + size))
        if name in seen:
            continue
        seen.add(name)
        if name in shared or name in RUNTIME or name.startswith(("__start_", "__stop_")):
            continue
        bad.append(f"{name} in {secs[ndx][0]}")
    holes = []
    for ndx, sec in secs.items():
        if ndx in spans:
            holes += [f"{hi - lo} bytes at {lo:#x} in {sec[0]}" for lo, hi in uncovered(sec, spans[ndx], word)]
    if bad:
        print("writable globals outside the per-opener data section:")
        for b in sorted(bad):
            print("  " + b)
    if holes:
        print("writable data that no symbol accounts for (stripped, or unnamed):")
        for h in holes:
            print("  " + h)
    if bad or holes:
        return 1
    print(f"{lib}: no stray writable globals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
