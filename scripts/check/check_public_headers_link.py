#!/usr/bin/env python3
"""Every function the public headers declare is one a program can call.

A program reaches the library only through interface "main": proto/quorix.h
turns each call into a call through the interface's slots, and the program
links nothing of the toolkit. So a declaration that no slot serves compiles
in a program and then fails to link, and a slot that serves no declaration
has no call form at all. The headers' own inline functions (the typed
stacks and hash tables) call the toolkit too, so they must reach it through
the interface as well: the program takes the address of each, which makes
the compiler keep it and the link see what it calls. This writes one C
program that calls every declared function by name through proto/quorix.h, builds it as a program is built
(C99, include/ and the system's SDK on the include path, the system's
libraries at link time), and names each function that does not link.

usage: check_public_headers_link.py --platform LIB [--cc CC] [--cxx CXX]
           [--include DIR] [--sdk DIR] [--keep FILE]
(--include and --sdk default to the tree's own; the fixture names a copy of
the headers with one declaration more. --keep writes the program there.)"""
import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "gen"))
import gen_interface_headers as iface  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent.parent
FLAGS = ["-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror"]
UNDEFINED = re.compile(r"undefined reference to [`'](\w+)'")


STATIC = re.compile(r"^/\* (\S+):\d+:\w+ \*/ static [\w\s*]*?(\w+) \(")


def inline_functions(cc, include):
    """The names of the static functions the public headers define."""
    with tempfile.TemporaryDirectory() as tmp:
        src, aux = Path(tmp) / "all.c", Path(tmp) / "aux.txt"
        src.write_text("".join(f'#include "{h}"\n' for h in iface.public_headers(include)))
        subprocess.run([cc, "-std=c99", "-fsyntax-only", "-I", str(include), "-aux-info", str(aux), str(src)],
                       check=True, cwd=ROOT)
        names = set()
        for line in aux.read_text().splitlines():
            m = STATIC.match(line)
            if m is None:
                continue
            try:
                rel = (ROOT / m.group(1)).resolve().relative_to(include)
            except ValueError:
                continue
            if rel.parts[0] in iface.PUBLIC_DIRS:
                names.add(m.group(2))
        return sorted(names)


def program(decls, include, inline=()):
    """The C source: each function called once from a wrapper taking its
    parameters, the wrappers and the headers' inline functions kept alive by
    a table the program returns from."""
    out = ["/* Made by scripts/check/check_public_headers_link.py: a call of every",
           " * function the public headers declare, through proto/quorix.h. */",
           '#include "proto/quorix.h"']
    out += [f'#include "{h}"' for h in iface.public_headers(include)]
    out += ["", "struct QuorixIFace *IQuorix;", "", "typedef void (*quorix_any_call)(void);", ""]
    for name, d in sorted(decls.items()):
        fixed = iface.named(d.params)
        params = ", ".join(t for t, _ in fixed) or "void"
        call = f"{name}({', '.join(n for _, n in fixed)})"
        body = f"{call};" if d.returns_void() else f"(void)({call});"
        out.append(f"static void quorix_call_{name}({params}) {{ {body} }}")
    out += ["", "const quorix_any_call quorix_every_public_call[] = {"]
    out += [f"    (quorix_any_call)quorix_call_{name}," for name in sorted(decls)]
    out += [f"    (quorix_any_call){name}," for name in inline]
    out += ["};", "", "int main(void) { return quorix_every_public_call[0] == 0; }", ""]
    return "\n".join(out)



def declared_in(include, names):
    """name -> the public header that declares it, by the header's text."""
    found = {}
    for h in iface.public_headers(include):
        text = (include / h).read_text()
        for n in names:
            if n not in found and re.search(r"\b%s\s*\(" % re.escape(n), text):
                found[n] = h
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--platform", required=True, help="the system stand-ins' archive a program links")
    ap.add_argument("--cc", default="gcc")
    ap.add_argument("--cxx", default="g++")
    ap.add_argument("--include", type=Path, default=ROOT / "include")
    ap.add_argument("--sdk", type=Path, default=ROOT / "platform" / "sdk")
    ap.add_argument("--keep", type=Path)
    a = ap.parse_args()
    include = a.include.resolve()
    try:
        decls = iface.declarations(a.cc, include)
        # A slot whose function no header declares has no call form.
        iface.members(iface.manifest(), decls)
    except (iface.Fail, KeyError) as e:
        print(f"the interface has a slot without a declaration: {e}")
        return 1
    inline = inline_functions(a.cc, include)
    source = program(decls, include, inline)
    if a.keep:
        a.keep.write_text(source)
    with tempfile.TemporaryDirectory() as tmp:
        src, obj, exe = Path(tmp) / "every_call.c", Path(tmp) / "every_call.o", Path(tmp) / "every_call"
        src.write_text(source)
        incs = ["-I", str(include), "-I", str(a.sdk.resolve())]
        built = subprocess.run([a.cc] + FLAGS + incs + ["-c", str(src), "-o", str(obj)], capture_output=True,
                               text=True)
        if built.returncode != 0:
            print(f"the program calling every public function does not compile:\n{built.stderr.strip()}")
            return 1
        linked = subprocess.run([a.cxx, str(obj), str(a.platform), "-ldl", "-pthread", "-o", str(exe)],
                                capture_output=True, text=True)
    if linked.returncode == 0:
        print(f"each of the {len(decls)} functions the public headers declare, and the {len(inline)} inline "
              "functions they define, reach the toolkit through a slot")
        return 0
    missing = sorted(set(UNDEFINED.findall(linked.stderr)))
    if not missing:
        print(f"the program calling every public function does not link:\n{linked.stderr.strip()}")
        return 1
    where = declared_in(include, missing)
    for n in missing:
        print(f"{n} ({where.get(n, 'no public header')}) is declared, but no slot serves it: a program cannot call it")
    print(f"{len(missing)} of the {len(decls)} declared functions cannot be called")
    return 1


if __name__ == "__main__":
    sys.exit(main())
