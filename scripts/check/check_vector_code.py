#!/usr/bin/env python3
"""Fails when a PowerPC library file holds a vector-unit instruction outside
the functions of its vector files.

The library runs on processors without the AltiVec unit, where any vector
instruction traps; only the routines that the capability word's vector bit
chooses may use the unit. Their functions are known from the object files of
the vector sources: the local functions listed under those files in the
library's symbol table and the strong global functions the objects define.
Weak (inline) functions of a vector object are not counted as its own: the
linker may keep that copy for every caller.

usage: check_vector_code.py [--count] LIBRARY VECTOR_OBJECT...
  --count  also print how many functions hold vector instructions
"""
import os
import re
import subprocess
import sys

OBJDUMP = os.environ.get("QUORIX_PPC_OBJDUMP", "powerpc-linux-gnu-objdump")

# Primary opcode 4 holds every AltiVec arithmetic, permute and compare form
# (and nothing a G3 or a 604 executes).
VECTOR_PRIMARY = 4
# Primary opcode 31 forms of the vector unit: loads, stores, shift-vector
# set-ups and the data-stream touches.
VECTOR_X31 = {
    6: "lvsl", 38: "lvsr", 7: "lvebx", 39: "lvehx", 71: "lvewx", 103: "lvx", 359: "lvxl",
    135: "stvebx", 167: "stvehx", 199: "stvewx", 231: "stvx", 487: "stvxl",
    342: "dst", 374: "dstst", 822: "dss",
}
MFSPR, MTSPR, VRSAVE = 339, 467, 256

INSN = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} ){4})")


def vector_form(word):
    """The name of the vector-unit form of one instruction word, or None."""
    primary = word >> 26
    if primary == VECTOR_PRIMARY:
        return "vector op"
    if primary == 31:
        xo = (word >> 1) & 0x3FF
        if xo in VECTOR_X31:
            return VECTOR_X31[xo]
        if xo in (MFSPR, MTSPR):
            spr = ((word >> 16) & 0x1F) | (((word >> 11) & 0x1F) << 5)
            if spr == VRSAVE:
                return "mfvrsave" if xo == MFSPR else "mtvrsave"
    return None


def symbols(path):
    """(index order) list of (type, bind, ndx, value, size, name) of a file's .symtab."""
    out = subprocess.run(["readelf", "-sW", path], check=True, capture_output=True, text=True).stdout
    table = []
    in_symtab = False
    for line in out.splitlines():
        if line.startswith("Symbol table"):
            in_symtab = "'.symtab'" in line
            continue
        f = line.split()
        if not in_symtab or len(f) < 7 or not f[0].endswith(":") or f[0] == "Num:":
            continue
        name = f[7] if len(f) > 7 else ""
        table.append((f[3], f[4], f[6], int(f[1], 16), int(f[2], 0), name))
    return table


def vector_functions(lib_syms, objects):
    """Address ranges of the library's functions that come from the vector files."""
    files = set()
    globals_ = set()
    for obj in objects:
        files.add(re.sub(r"\.(o|obj)$", "", os.path.basename(obj)))
        for typ, bind, ndx, _, _, name in symbols(obj):
            if typ == "FUNC" and bind == "GLOBAL" and ndx != "UND":
                globals_.add(name)
    ranges = []
    group = None
    for typ, bind, ndx, value, size, name in lib_syms:
        if typ == "FILE":
            group = name
            continue
        if typ != "FUNC" or ndx in ("UND", "ABS"):
            continue
        # Hidden globals become locals after the file groups, under a nameless file.
        own = group in files if bind == "LOCAL" and group else name in globals_
        if own:
            ranges.append((value, value + size))
    return ranges


def main():
    args = sys.argv[1:]
    count = "--count" in args
    args = [a for a in args if a != "--count"]
    if not args:
        print(__doc__)
        return 2
    lib, objects = args[0], args[1:]
    lib_syms = symbols(lib)
    if not lib_syms:
        print(f"{lib}: no symbol table, so the vector files' functions cannot be told apart")
        return 1
    exempt = vector_functions(lib_syms, objects)
    funcs = sorted((v, v + s, n) for t, _, ndx, v, s, n in lib_syms if t == "FUNC" and s > 0 and ndx != "UND")

    def owners(addr):
        return [n for lo, hi, n in funcs if lo <= addr < hi] or ["(outside any function)"]

    dump = subprocess.run([OBJDUMP, "-d", lib], check=True, capture_output=True, text=True).stdout
    stray = {}
    allowed = set()
    for line in dump.splitlines():
        m = INSN.match(line)
        if not m:
            continue
        form = vector_form(int(m.group(2).replace(" ", ""), 16))
        if form is None:
            continue
        addr = int(m.group(1), 16)
        names = owners(addr)
        if any(lo <= addr < hi for lo, hi in exempt):
            allowed.update(names)
            continue
        for n in names:
            stray.setdefault(n, (addr, form, line.split("\t")[-1].strip()))
    if count:
        print(f"functions with vector instructions: {len(allowed) + len(stray)} "
              f"({len(allowed)} in the vector files, {len(stray)} elsewhere)")
    if stray:
        print("vector instructions outside the vector files' functions:")
        for n in sorted(stray):
            addr, form, text = stray[n]
            print(f"  {n}: {form} at {addr:#x} ({text})")
        return 1
    print(f"{lib}: vector instructions only in the vector files' functions ({len(allowed)} functions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
