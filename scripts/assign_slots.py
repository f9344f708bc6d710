#!/usr/bin/env python3
"""Gives every built public function of the toolkit its slot of interface "main".

A function whose slot is fixed has a QX_PENDING line under its name: that line
becomes QX_DIRECT. A function without a fixed slot takes the lowest free
(QX_UNASSIGNED) slot; once given, a slot stays that function's for good, so
run this only to add functions, in the order they arrive.

usage: assign_slots.py STATIC_ARCHIVE [--dry-run]
Public functions are the C-linkage, non-variadic functions that a header in
include/korvane/ declares and the archive defines; names starting with
krvn_ or frame_ are internal.
"""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MANIFEST = ROOT / "frame" / "slot_manifest.inc"
DECLS = ROOT / "frame" / "manifest_decls.h"

DECL = re.compile(r"^[A-Za-z_][\w\s\*]*?\b([A-Za-z_]\w*)\s*\(([^;{]*)\)\s*;", re.M)


def public_declarations():
    found = {}
    for h in sorted((ROOT / "include" / "korvane").glob("*.h")):
        text = re.sub(r"/\*.*?\*/", "", h.read_text(), flags=re.S)
        text = re.sub(r"//[^\n]*", "", text)
        text = text.replace("\\\n", " ")  # macro continuation lines
        text = re.sub(r"^\s*#.*$", "", text, flags=re.M)
        text = re.sub(r"\s+", " ", text)
        text = text.replace('extern "C" {', " ").replace("{", ";").replace("}", ";")
        for stmt in text.split(";"):
            stmt = stmt.strip()
            if not stmt or stmt.startswith(("typedef", "struct", "union", "enum", "static", "return")):
                continue
            m = re.match(r"^([A-Za-z_][\w\s\*]*?)\b([A-Za-z_]\w*)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)$", stmt)
            if not m:
                continue
            name, args = m.group(2), m.group(3)
            if name.startswith(("krvn_", "frame_")) or "..." in args:
                continue
            found.setdefault(name, h.name)
    return found


def defined_symbols(archive):
    out = subprocess.run(["nm", "-g", "--defined-only", archive], capture_output=True, text=True, check=True).stdout
    return {l.split()[-1] for l in out.splitlines() if re.match(r"^[0-9a-fA-F]+ T ", l)}


SLOTS_H = ROOT / "include" / "quorix" / "slots.h"


def write_slot_header(lines):
    """Programs call the toolkit by slot number: one constant per built slot."""
    out = ["/* Slot numbers of interface \"main\" for every function that is built.",
           " * Made by scripts/assign_slots.py from frame/slot_manifest.inc. */",
           "#ifndef QUORIX_SLOTS_H", "#define QUORIX_SLOTS_H", ""]
    seen = set()
    for l in lines:
        m = re.match(r"QX_DIRECT\((\d+), (\w+)\)", l)
        if m and m.group(2) not in seen:
            seen.add(m.group(2))
            out.append(f"#define QUORIX_SLOT_{m.group(2)} {m.group(1)}")
    out += ["", "#endif", ""]
    SLOTS_H.write_text("\n".join(out))


def main():
    archive = sys.argv[1]
    dry = "--dry-run" in sys.argv
    lines = MANIFEST.read_text().splitlines()
    direct = set()
    pending = {}
    free = []
    for i, l in enumerate(lines):
        if m := re.match(r"QX_DIRECT\((\d+), (\w+)\)", l):
            direct.add(m.group(2))
        elif m := re.match(r'QX_PENDING\((\d+), "(\w+)", WORDS\)$', l):
            pending.setdefault(m.group(2), []).append(i)
        elif m := re.match(r"QX_ADAPTER\(\d+, [^,]+, \"[^\"]*?(\w+)\"", l):
            direct.add(m.group(1))
        elif re.match(r"QX_UNASSIGNED\(\d+\)$", l):
            free.append(i)
    decls = public_declarations()
    syms = defined_symbols(archive)
    headers = set()
    changed = []
    for name in sorted(decls):
        if name not in syms or name in direct:
            continue
        if name in pending:
            for i in pending[name]:
                n = re.match(r"QX_PENDING\((\d+)", lines[i]).group(1)
                lines[i] = f"QX_DIRECT({n}, {name})"
                changed.append((int(n), name, "fixed"))
        else:
            if not free:
                sys.exit("no free slot left")
            i = free.pop(0)
            n = re.match(r"QX_UNASSIGNED\((\d+)\)", lines[i]).group(1)
            lines[i] = f"QX_DIRECT({n}, {name})"
            changed.append((int(n), name, "new"))
        headers.add(decls[name])
    for n, name, kind in changed:
        print(f"{n}\t{name}\t{kind}")
    if dry:
        return 0
    MANIFEST.write_text("\n".join(lines) + "\n")
    write_slot_header(lines)
    decl_text = DECLS.read_text()
    for h in sorted(headers):
        inc = f'#include "include/korvane/{h}"'
        if inc not in decl_text:
            decl_text = decl_text.replace("\n#endif", f"\n{inc}\n#endif", 1) if False else decl_text.replace(
                '#include "frame/adapters.h"\n', f'#include "frame/adapters.h"\n{inc}\n', 1)
    DECLS.write_text(decl_text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
