#!/usr/bin/env python3
"""Fails when a public function the archive defines has no slot of interface "main".

Programs reach the library file only through its slots, so a built function
without one is out of their reach. Variadic functions are exempt: programs
call them through their macro forms and the slots' fixed-argument adapters.
A slot goes only to a public function: the check fails when a direct slot
names a function that no public header declares or that the not-offered
list (frame/not_offered.txt) names, when a listed function is declared in a
public header again, and when a function an argument-block pair serves
also holds a direct slot (the pair is its entry) that the fixed slot
numbers (tests/vectors/frame/fixed_slots.txt) do not give it.
It also fails when a placeholder stands for a form (an argument-block pair,
a macro form, a fixed-argument adapter) whose functions, and the items its
note fixes, are all built: the slot would answer 0 for a call that works.

usage: check_slots.py STATIC_ARCHIVE [--nm NM] [--headers DIR --root DIR --manifest FILE --not-offered FILE
                      --fixed FILE]
(--headers, --root, --manifest, --not-offered and --fixed default to the tree's own;
the fixtures name theirs.)
"""
import argparse
import re
import sys
from pathlib import Path

# The public functions are read as the slot assignment reads them.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "gen"))
from public_api import (HEADERS, MANIFEST, NOT_OFFERED, ROOT, block_served, defined_functions,  # noqa: E402
                        not_offered, pending_forms, public_declarations, slotted_functions)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("archive")
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--headers", default=HEADERS)
    ap.add_argument("--root", default=ROOT)
    ap.add_argument("--manifest", default=MANIFEST)
    ap.add_argument("--not-offered", default=NOT_OFFERED)
    ap.add_argument("--fixed", default=ROOT / "tests" / "vectors" / "frame" / "fixed_slots.txt")
    a = ap.parse_args()
    decls = public_declarations(a.headers, a.root)
    built = defined_functions(a.archive, a.nm)
    lines = Path(a.manifest).read_text().splitlines()
    slotted = slotted_functions(lines)
    unoffered = not_offered(a.not_offered)
    fixed = {tuple(l.split("\t", 1)) for l in Path(a.fixed).read_text().splitlines() if not l.startswith("#")}
    direct_at = [(m.group(1), m.group(2)) for l in lines if (m := re.match(r"QX_DIRECT\((\d+), (\w+)\)", l))]
    direct = [n for _, n in direct_at]
    pair_served = block_served(lines)
    wrong = [(n, "is on the not-offered list") for n in direct if n in unoffered]
    wrong += [(n, "is declared by no public header") for n in direct if n not in decls and n not in unoffered]
    wrong += [(n, "is served by its argument-block pair") for s, n in direct_at if n in pair_served and (s, n) not in fixed]
    for n, why in wrong:
        print(f"{n} holds a direct slot but {why}")
    back = sorted(n for n in decls if n in unoffered)
    for n in back:
        print(f"{n} ({decls[n].header}) is on the not-offered list but a public header declares it")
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
    if wrong or back:
        print(f"{len(wrong) + len(back)} functions break the rule of which functions hold a slot")
    if missing or stranded or wrong or back:
        return 1
    print(f"each of the {sum(n in built and not decls[n].variadic for n in decls)} built public functions has its slot, "
          "and no placeholder stands for a built form")
    return 0


if __name__ == "__main__":
    sys.exit(main())
