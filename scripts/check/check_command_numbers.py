#!/usr/bin/env python3
"""Every numbered command a program passes has a name in the public headers.

scripts/check/command_numbers.txt lists the command families: the headers
under include/ that name them, the pattern the names follow and the
numbers. A number is named when one of those headers defines a macro whose
name matches the pattern and whose value is that number: a constant
expression of integer literals and other macros of the same headers.
Prints every number without a name, by family.

usage: check_command_numbers.py [--root DIR] [--list FILE]
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)\s+(.+?)\s*(?:/\*.*)?$")


def numbers(spec):
    out = []
    for part in spec.split():
        low, _, high = part.partition("-")
        out.extend(range(int(low), int(high or low) + 1))
    return out


def defines(root, headers):
    """Name -> value text of the object-like macros of the headers."""
    found = {}
    for h in headers:
        with open(os.path.join(root, "include", h), encoding="utf-8") as f:
            for line in f:
                m = DEFINE.match(line)
                if m and "(" not in m.group(1):
                    found[m.group(1)] = m.group(2)
    return found


def value(name, macros, seen=()):
    """The macro's value when its text is a constant expression of integer
    literals and other macros of the headers (`(ENGINE_CMD_BASE + 1)`),
    else None."""
    text = macros.get(name)
    if text is None or name in seen:
        return None
    expr = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]+\b", r"\1", text)
    expr = re.sub(r"\((?:unsigned |signed )?(?:int|long|uint64_t|uint32_t|int64_t)\)", "", expr)
    for ref in set(re.findall(r"\b[A-Za-z_][A-Za-z0-9_]*\b", expr)):
        v = value(ref, macros, seen + (name,))
        if v is None:
            return None
        expr = re.sub(r"\b%s\b" % ref, str(v), expr)
    if not re.fullmatch(r"[0-9a-fA-FxX+\-|<>() ]+", expr):
        return None
    try:
        return int(eval(expr, {"__builtins__": {}}))
    except (SyntaxError, TypeError, ValueError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=ROOT)
    ap.add_argument("--list", default=os.path.join(ROOT, "scripts", "check", "command_numbers.txt"))
    opts = ap.parse_args()
    missing = checked = 0
    with open(opts.list, encoding="utf-8") as f:
        rows = [line.split(";") for line in f if line.strip() and not line.startswith("#")]
    for headers, pattern, spec, family in rows:
        macros = defines(opts.root, headers.split())
        names = re.compile(pattern.strip())
        named = {value(n, macros) for n in macros if names.search(n)}
        for n in numbers(spec):
            checked += 1
            if n not in named:
                missing += 1
                print(f"{headers.split()[0]}: {family.strip()}: command {n} has no name ({pattern.strip()})")
    print(f"{checked} command numbers checked, {missing} without a name")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
