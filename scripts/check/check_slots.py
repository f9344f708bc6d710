#!/usr/bin/env python3
"""Fails when a public function the archive defines has no slot of interface "main".

Programs reach the library file only through its slots, so a built function
without one is out of their reach. Variadic functions are exempt: programs
call them through their macro forms and the slots' fixed-argument adapters.
It also fails when a placeholder stands for a form (an argument-block pair,
a macro form, a fixed-argument adapter) whose functions, and the items its
note fixes, are all built: the slot would answer 0 for a call that works.

usage: check_slots.py STATIC_ARCHIVE [--nm NM] [--headers DIR --root DIR --manifest FILE]
(--headers, --root and --manifest default to the tree's own; the fixtures
name theirs.)
"""
import argparse
import sys
from pathlib import Path

# The public functions are read as the slot assignment reads them.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "gen"))
from public_api import (HEADERS, MANIFEST, ROOT, defined_functions, pending_forms, public_declarations,  # noqa: E402
                        slotted_functions)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("archive")
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--headers", default=HEADERS)
    ap.add_argument("--root", default=ROOT)
    ap.add_argument("--manifest", default=MANIFEST)
    a = ap.parse_args()
    decls = public_declarations(a.headers, a.root)
    built = defined_functions(a.archive, a.nm)
    lines = Path(a.manifest).read_text().splitlines()
    slotted = slotted_functions(lines)
    missing = sorted(n for n, d in decls.items() if n in built and not d.variadic and n not in slotted)
    for n in missing:
        print(f"{n} ({decls[n].header}) is built but has no slot; run scripts/gen/assign_slots.py")
    stranded = [(slot, label, names) for slot, label, names in pending_forms(lines) if all(n in built for n in names)]
    for slot, label, names in stranded:
        verb = "is" if len(names) == 1 else "are"
        print(f"slot {slot} ({label}) is a placeholder, but {' and '.join(names)} {verb} built")
    if missing:
        print(f"{len(missing)} built public functions have no slot")
    if stranded:
        print(f"{len(stranded)} placeholders stand for built functions")
    if missing or stranded:
        return 1
    print(f"each of the {sum(n in built and not decls[n].variadic for n in decls)} built public functions has its slot, "
          "and no placeholder stands for a built form")
    return 0


if __name__ == "__main__":
    sys.exit(main())
