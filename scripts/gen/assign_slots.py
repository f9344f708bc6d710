#!/usr/bin/env python3
"""Gives every built public function of the toolkit its slot of interface "main".

A function whose slot is fixed has a QX_PENDING line under its name: that line
becomes QX_DIRECT. A function without a fixed slot takes the lowest free
(QX_UNASSIGNED) slot; once given, a slot stays that function's for good, so
run this only to add functions, in the order they arrive.

usage: assign_slots.py STATIC_ARCHIVE [--dry-run | --check]
--dry-run lists what would change; --check writes nothing and fails when the
manifest, the slot constants or the declarations are not what they would
be, so a built function still waiting for its slot fails it rather than
getting one. The interface headers that follow the manifest are
gen_interface_headers.py's to check; check_generated.py runs both.
Public functions are read as scripts/gen/public_api.py describes; variadic ones
are reached through their macro forms and adapters, never a direct slot.
"""
import re
import subprocess
import sys

from gen_output import Outputs, take_check
from public_api import MANIFEST, ROOT, defined_functions, not_offered, public_declarations, slotted_functions

DECLS = ROOT / "frame" / "manifest_decls.h"


SLOTS_H = ROOT / "include" / "quorix" / "slots.h"


def slot_header(lines):
    """Programs call the toolkit by slot number: one constant per built slot."""
    out = ["/* Slot numbers of interface \"main\" for every function that is built.",
           " * Made by scripts/gen/assign_slots.py from frame/slot_manifest.inc. */",
           "#ifndef QUORIX_SLOTS_H", "#define QUORIX_SLOTS_H", ""]
    seen = set()
    for l in lines:
        m = re.match(r"QX_DIRECT\((\d+), (\w+)\)", l)
        if m and m.group(2) not in seen:
            seen.add(m.group(2))
            out.append(f"#define QUORIX_SLOT_{m.group(2)} {m.group(1)}")
    out += ["", "#endif", ""]
    return "\n".join(out)


def main():
    check = take_check(sys.argv)
    archive = sys.argv[1]
    dry = "--dry-run" in sys.argv
    lines = MANIFEST.read_text().splitlines()
    direct = slotted_functions(lines)
    pending = {}
    free = []
    for i, l in enumerate(lines):
        if m := re.match(r'QX_PENDING\((\d+), "(\w+)", WORDS\)$', l):
            pending.setdefault(m.group(2), []).append(i)
        elif re.match(r"QX_UNASSIGNED\(\d+\)$", l):
            free.append(i)
    # A function on the not-offered list never takes a slot, even declared.
    unoffered = not_offered()
    decls = {n: d for n, d in public_declarations().items() if not d.variadic and n not in unoffered}
    syms = defined_functions(archive)
    headers = set()
    changed = []
    for name in sorted(decls):
        if name not in syms or name in direct:
            continue
        if name in pending:
            # A function fixed at more than one slot is direct at the first;
            # the others call the same entry as adapters named for it.
            for k, i in enumerate(pending[name]):
                n = re.match(r"QX_PENDING\((\d+)", lines[i]).group(1)
                if k == 0:
                    lines[i] = f"QX_DIRECT({n}, {name})"
                else:
                    lines[i] = f'QX_ADAPTER({n}, frame::slot::Direct<&{name}>::entry, "{name}", WORDS)'
                changed.append((int(n), name, "fixed"))
        else:
            if not free:
                sys.exit("no free slot left")
            i = free.pop(0)
            n = re.match(r"QX_UNASSIGNED\((\d+)\)", lines[i]).group(1)
            lines[i] = f"QX_DIRECT({n}, {name})"
            changed.append((int(n), name, "new"))
        headers.add(decls[name].header)
    for n, name, kind in changed:
        print(f"{n}\t{name}\t{kind}", file=sys.stderr if check else sys.stdout)
    if dry:
        return 0
    outputs = Outputs("scripts/gen/assign_slots.py")
    outputs.add(MANIFEST, "\n".join(lines) + "\n")
    outputs.add(SLOTS_H, slot_header(lines))
    decl_text = DECLS.read_text()
    for h in sorted(headers):
        inc = f'#include "include/korvane/{h}"'
        if inc not in decl_text:
            decl_text = decl_text.replace('#include "frame/adapters.h"\n', f'#include "frame/adapters.h"\n{inc}\n', 1)
    outputs.add(DECLS, decl_text)
    if check:
        return outputs.finish(check)
    outputs.finish(check)
    # The interface headers programs include follow the manifest.
    subprocess.run([sys.executable, str(ROOT / "scripts" / "gen" / "gen_interface_headers.py")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
