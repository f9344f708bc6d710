"""What the toolkit offers programs, for the slot assigner and the slot check.

Public functions are the C-linkage functions that a header in include/korvane/
declares and the static archive defines; names starting with krvn_ or frame_
are internal. The headers are read by the C compiler itself (clang's syntax
tree), so a declaration counts whatever its form: made by a macro, returning a
record pointer, a const-qualified type or a function pointer.
"""
import json
import os
import re
import subprocess
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
HEADERS = ROOT / "include" / "korvane"
MANIFEST = ROOT / "frame" / "slot_manifest.inc"
NOT_OFFERED = ROOT / "frame" / "not_offered.txt"


class Declaration:
    def __init__(self, name, header, variadic):
        self.name = name
        self.header = header
        self.variadic = variadic


def _syntax_tree(headers, include_root):
    """clang's syntax tree of one C translation unit that includes every header;
    public headers include each other relative to include/, as programs do."""
    with tempfile.NamedTemporaryFile("w", suffix=".c", delete=False) as tu:
        for h in headers:
            tu.write(f'#include "{h}"\n')
    try:
        cmd = [os.environ.get("CLANG", "clang"), "-x", "c", "-std=c99", "-fsyntax-only",
               f"-I{include_root}", f"-I{ROOT / 'include'}", "-Xclang", "-ast-dump=json", tu.name]
        out = subprocess.run(cmd, capture_output=True, text=True)
        if out.returncode != 0:
            raise SystemExit(f"the public headers do not compile as C:\n{out.stderr}")
        return json.loads(out.stdout)
    finally:
        os.unlink(tu.name)


def _function_decls(tree):
    """(declaration node, file it is written in) for every top-level function.

    The dump names a location's file only where it differs from the location
    written before it, so the file is followed through every location in order;
    for a declaration a macro makes, the place of the macro's use counts."""
    current = [None]
    found = []

    def walk(node):
        if isinstance(node, list):
            for n in node:
                walk(n)
            return
        if not isinstance(node, dict):
            return
        if "offset" in node and "file" in node:
            current[0] = node["file"]
        for key, value in node.items():
            if key == "includedFrom":
                continue
            walk(value)
            if key == "loc" and node.get("kind") == "FunctionDecl":
                found.append((node, current[0]))

    for top in tree.get("inner", []):
        walk(top)
    return found


def public_declarations(header_dir=HEADERS, include_root=ROOT):
    """name -> Declaration for every function declared in the headers of header_dir."""
    header_dir = Path(header_dir).resolve()
    headers = sorted(header_dir.glob("*.h"))
    found = {}
    for node, file in _function_decls(_syntax_tree(headers, include_root)):
        if node.get("isImplicit") or node.get("storageClass") == "static" or file is None:
            continue
        path = Path(file).resolve()
        if path.parent != header_dir:
            continue
        name = node["name"]
        if name.startswith(("krvn_", "frame_")):
            continue
        found.setdefault(name, Declaration(name, path.name, bool(node.get("variadic"))))
    return found


def not_offered(path=NOT_OFFERED):
    """Names the toolkit builds but interface "main" does not offer: one a
    line, with '#' comments."""
    names = set()
    for line in Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.add(line)
    return names


def block_served(lines):
    """Functions an argument-block pair serves: their entry is the pair."""
    return {m.group(1) for l in lines if (m := re.match(r'QX_ADAPTER\(\d+, .+, "argument-block caller: (\w+)"', l))}


def defined_functions(archive, nm="nm"):
    """Names of the functions the archive defines."""
    out = subprocess.run([nm, "-g", "--defined-only", str(archive)], capture_output=True, text=True,
                         check=True).stdout
    return {l.split()[-1] for l in out.splitlines() if re.match(r"^[0-9a-fA-F]+ T ", l)}


# An adapter serves a function when its name is the function's or ends in
# ": function" ("by-value record: f", "variable arguments: f"); a macro form
# ("macro form: f [options ...]") is an extra entry, not the function's slot.
_ADAPTER = re.compile(r'QX_ADAPTER\(\d+, .+, "(?:[^":]*: )?(\w+)", \w+\)$')
# A macro form that only narrows arguments the registers cannot carry
# (its note says which are widened) is the function's own call: it fixes no
# argument, so it is the function's slot.
_NARROWED = re.compile(r'QX_ADAPTER\(\d+, .+, "macro form: (\w+) \[[^"\]]*widened[^"\]]*\]", \w+\)$')


def slotted_functions(lines):
    """Functions the manifest lines give an entry (direct or adapter)."""
    names = set()
    for l in lines:
        if m := re.match(r"QX_DIRECT\(\d+, (\w+)\)", l):
            names.add(m.group(1))
        elif m := _ADAPTER.match(l) or _NARROWED.match(l):
            names.add(m.group(1))
    return names


# Items a form's note fixes, by the words the note names them with: the
# form calls the item's function too, so it waits for that as well.
_FORM_ITEMS = {"OCSP response item": "OCSP_RESPONSE_it", "OCSP request item": "OCSP_REQUEST_it",
               "CRL item": "X509_CRL_it", "certificate item": "X509_it"}
_PENDING = re.compile(r'QX_PENDING\((\d+), "(.*)", \w+\)$')


def pending_forms(lines):
    """(slot, label, functions its entry calls) for every placeholder of a
    form ("kind: f", "macro form: f + g [note]"); a placeholder that names a
    plain function is that function's slot, not a form of it."""
    forms = []
    for l in lines:
        m = _PENDING.match(l)
        if m is None:
            continue
        _, colon, rest = m.group(2).partition(": ")
        if not colon:
            continue
        calls, _, note = rest.partition(" [")
        names = calls.split(" + ")
        if not all(re.fullmatch(r"\w+", n) for n in names):
            continue  # a form described, not named (a block no caller reads)
        names += [fn for words, fn in _FORM_ITEMS.items() if words in note]
        forms.append((int(m.group(1)), m.group(2), names))
    return forms
