#!/usr/bin/env python3
"""Writes the headers a program uses to call interface "main" by the
toolkit's own names, from the slot manifest and the public declarations:

  include/interfaces/quorix.h  struct QuorixIFace, one member per slot
  include/inline4/quorix.h     a macro per function: NAME(...) calls IQuorix->NAME
  include/proto/quorix.h       the interface pointer and the includes
  include/korvane/stack_forward.h  the forwarders the typed stacks call
  include/korvane/lhash_forward.h  the forwarders the typed hash tables call

A public header's own inline functions (the typed stacks of korvane/stack.h
and the typed hash tables of korvane/lhash.h)
are read before the interface record is complete, so they cannot call
through it by the call macros: when a program calls through the interface
(QUORIX_INTERFACE_CALLS, which proto/quorix.h and inline4/quorix.h set
before anything else) such a header calls forwarders instead, declared by
its own generated header and defined in inline4/quorix.h after the record.

The declarations are read as the C compiler sees them (its -aux-info list of
every prototype in include/korvane/), so a type spelled through a macro
comes out as the program would see it. With --check nothing is written and
the exit status says whether the headers in the tree are current.

usage: gen_interface_headers.py [--check] [--cc COMPILER] [--out FOLDER]
(--out: where the three headers are, include/ by default)"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
INCLUDE = ROOT / "include"
MANIFEST = ROOT / "frame" / "slot_manifest.inc"
PUBLIC_DIRS = ("korvane", "quorix")
SELF = "struct QuorixIFace *Self"
# Public headers whose inline functions call the toolkit: header -> the
# generated header that declares a forwarder for each function it declares.
FORWARDED = {"korvane/stack.h": "korvane/stack_forward.h", "korvane/lhash.h": "korvane/lhash_forward.h"}
ROUTE_FLAG = "QUORIX_INTERFACE_CALLS"

# The frame's own slots: they are no toolkit function, so no public header
# declares them; their forms are fixed with the frame's slot numbers.
FRAME_SLOTS = {
    "Obtain": ("ULONG ", "(void)", ""),
    "Release": ("ULONG ", "(void)", ""),
    "frame_task_init": ("int ", "(const struct TagItem *tags)", ""),
    "frame_task_init_tags": ("int ", "(...)", ""),
    "frame_task_cleanup": ("int ", "(void)", ""),
    "frame_task_cleanup_tags": ("int ", "(...)", ""),
}
# Macro forms of functions no public header declares: the slot is the only
# form the call has.
UNDECLARED_FORMS = {
    "LIB_OBSOLETE_ERR_put_error": ("void ", "(int lib, int func, int reason, const char *file, int line)", ""),
    "EVP_CIPHER_CTX_flags": ("unsigned long ", "(const EVP_CIPHER_CTX *ctx)", ""),
}
# Macro forms whose call is no rule's (arguments reordered, two calls in
# one): the member each is, named for what it fixes, after the label's
# text past "macro form: ".
WHOLE_FORMS = {
    "KRVN_HTTP_parse_url [user, numeric port, query, fragment outputs null]": (
        "int ", "KRVN_HTTP_parse_url_host_port_path",
        "(const char *url, char **phost, char **pport, char **ppath, int *pssl)"),
    "KRVN_HTTP_REQ_CTX_set_expected + KRVN_HTTP_REQ_CTX_set_request_line [OCSP request line, POST or GET]": (
        "int ", "KRVN_HTTP_REQ_CTX_ocsp_request_line", "(KRVN_HTTP_REQ_CTX *rctx, const char *method, const char *path)"),
    "KRVN_HTTP_REQ_CTX_set1_req ['application/ocsp-request', caller's item]": (
        "int ", "KRVN_HTTP_REQ_CTX_set1_req_ocsp",
        "(KRVN_HTTP_REQ_CTX *rctx, const ASN1_ITEM *it, const ASN1_VALUE *req)"),
    "KRVN_HTTP_REQ_CTX_set1_req ['application/ocsp-request', OCSP request item]": (
        "int ", "KRVN_HTTP_REQ_CTX_set1_req_OCSP_REQUEST", "(KRVN_HTTP_REQ_CTX *rctx, const OCSP_REQUEST *req)"),
    "KRVN_HTTP_REQ_CTX_nbio_d2i [OCSP response item]": (
        "int ", "KRVN_HTTP_REQ_CTX_nbio_d2i_OCSP_RESPONSE", "(KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval)"),
    "KRVN_HTTP_REQ_CTX_nbio_d2i [certificate item]": (
        "int ", "KRVN_HTTP_REQ_CTX_nbio_d2i_X509", "(KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval)"),
    "KRVN_HTTP_REQ_CTX_nbio_d2i [CRL item]": (
        "int ", "KRVN_HTTP_REQ_CTX_nbio_d2i_X509_CRL", "(KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval)"),
}
# Argument-block pairs: the positions of the declared arguments that the
# caller slot takes (in slot order) and those the builder packs.
ARG_BLOCKS = {
    "RSA_X931_derive_ex": (list(range(6)), list(range(6, 13))),
    "EVP_PBE_scrypt_ex": ([0, 1, 2, 4, 5, 6, 7], [3, 8, 9, 10, 11]),
    "KRVN_HTTP_get": (list(range(6)), list(range(6, 13))),
    "KRVN_HTTP_transfer": (list(range(10)), list(range(10, 20))),
    "PKCS12_create_ex2": (list(range(7)), list(range(7, 14))),
}
# Functions whose slot takes some arguments as narrower words: the
# arguments it narrows, and the wider form a call that does not fit goes
# to instead (that function, and what it takes beyond these arguments).
NARROWED_FORMS = {"EVP_PBE_scrypt": ((4, 5, 6), "EVP_PBE_scrypt_ex", "NULL, NULL")}
# Slots 2 and 3 are the standard Expunge and Clone, which "main" leaves empty.
STANDARD_EMPTY = {2: ("void ", "Expunge", "(void)", ""), 3: ("struct Interface *", "Clone", "(void)", "")}

LINE = re.compile(r"^(QX_[A-Z]+)\((.*)\)\s*$")
AUX = re.compile(r"^/\* (\S+):(\d+):\w+ \*/ extern (.*);$")
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)", re.M)


class Fail(Exception):
    pass


def split_top(text):
    """Splits at commas outside parentheses and brackets."""
    parts, depth, quoted, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif quoted:
            pass
        elif ch in "([":
            depth += 1
        elif ch in ")]":
            depth -= 1
        if ch == "," and depth == 0 and not quoted:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


class Decl:
    """A prototype as `head NAME (params) tail`: head is the return type (with
    an opening `(*` for a function returning a function pointer), tail what
    closes it."""

    def __init__(self, head, params, tail):
        self.head, self.tail = head, tail
        self.header = None  # the public header that declares it, when read from one
        inner = params[1:-1].strip()
        self.params = [] if inner in ("", "void") else split_top(inner)

    @property
    def variadic(self):
        return bool(self.params) and self.params[-1] == "..."

    def member(self, name, params=None):
        params = self.params if params is None else params
        args = ", ".join([SELF] + params)
        return f"{self.head}(*{name})({args}){self.tail};"

    def returns_void(self):
        return self.head.strip() == "void" and not self.tail


def parse_decl(text, name):
    m = re.search(r"\b%s\s*\(" % re.escape(name), text)
    if m is None:
        raise Fail(f"cannot read the prototype of {name}: {text}")
    head = text[: m.start()]
    start = m.end() - 1
    end = balanced(text, start)
    tail = text[end:]
    if "(*" in head:
        # a function returning a function pointer: `)(its parameters)` closes it
        close = tail.index("(")
        tail = tail[:close] + tail[close : balanced(tail, close)]
    else:
        tail = ""  # attributes, if any, are the function's, not the member's
    head = head if head.endswith(("*", "(")) else head.rstrip() + " "
    return Decl(head, text[start:end], tail)


def balanced(text, start):
    """The index after the parenthesis that closes the one at `start`."""
    depth = 0
    for i in range(start, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return i + 1
    raise Fail(f"unbalanced parentheses: {text}")


def public_headers(include=INCLUDE):
    return sorted(p.relative_to(include).as_posix() for d in PUBLIC_DIRS for p in (include / d).glob("*.h"))


COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def source_decl(path, line, name):
    """The prototype as the header spells it, from the line the compiler
    names; None when the declaration comes out of a macro."""
    lines = path.read_text().splitlines()[line - 1 :]
    text = ""
    for src in lines:
        text += " " + src
        body = COMMENT.sub(" ", text)
        if ";" in body and body.count("(") == body.count(")"):
            break
    text = " ".join(COMMENT.sub(" ", text).split(";")[0].split())
    text = re.sub(r"^extern\s+", "", text)
    m = re.search(r"\b%s\s*\(" % re.escape(name), text)
    head = text[: m.start()] if m else ""
    if not head.strip() or not re.fullmatch(r"[\w\s*()]*", head):
        return None  # the return type is spelled elsewhere: the compiler's reading holds
    return parse_decl(text, name)


def declarations(cc, include=INCLUDE):
    """name -> Decl for every function the public headers under `include`
    declare."""
    include = Path(include).resolve()
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp) / "all.c"
        aux = Path(tmp) / "aux.txt"
        src.write_text("".join(f'#include "{h}"\n' for h in public_headers(include)))
        subprocess.run([cc, "-std=c99", "-fsyntax-only", "-I", str(include), "-aux-info", str(aux), str(src)],
                       check=True, cwd=ROOT)
        found = {}
        for line in aux.read_text().splitlines():
            m = AUX.match(line)
            if m is None:
                continue
            path = ROOT / m.group(1)
            try:
                rel = path.resolve().relative_to(include)
            except ValueError:
                continue
            if rel.parts[0] not in PUBLIC_DIRS:
                continue
            text = m.group(3)
            # the name is the first word whose parenthesis opens parameters,
            # not a declarator: `long int (*NAME (params)) (more)`
            name = re.match(r"[\w\s*]*?(?:\(\*)?(\w+) \((?!\*)", text).group(1)
            decl = source_decl(path, int(m.group(2)), name)
            if decl is None:
                if "__" in text:
                    raise Fail(f"{rel}:{m.group(2)}: {name} comes out of a macro with a compiler-internal type")
                decl = parse_decl(text, name)
            decl.header = rel.as_posix()
            found[name] = decl
        return found


def public_macros():
    names = set()
    for h in public_headers():
        names.update(DEFINE.findall((INCLUDE / h).read_text()))
    return names


def manifest():
    """(slot, kind, arguments) for every line, in order."""
    rows = []
    for text in MANIFEST.read_text().splitlines():
        m = LINE.match(text)
        if m is None:
            continue
        args = split_top(m.group(2))
        slot = int(args[0])
        if slot != len(rows):
            raise Fail(f"manifest line for slot {slot} out of order")
        rows.append((slot, m.group(1), args[1:]))
    return rows


# Functions with more arguments than an interface call carries: how many
# lead before the block.

MACRO_FORM = re.compile(r"^macro form: (\w+) \[(.*)\]$")


class Member:
    """One slot of the record: its declaration, and how a program calls it."""

    def __init__(self, slot, decl_text, name=None, decl=None, call=None):
        self.slot, self.decl_text, self.name, self.decl, self.call = slot, decl_text, name, decl, call


def reserved(slot):
    return Member(slot, f"APTR Reserved{slot};")


def adapter_member(slot, label, decls):
    label = label.strip('"')
    if label in FRAME_SLOTS:
        d = Decl(*FRAME_SLOTS[label])
        # The interface's own counting has no call form of its own.
        call = None if label in ("Obtain", "Release") else "plain"
        return Member(slot, d.member(label), label, d, call)
    if label in decls:
        # A function's further fixed slot: the same call under a member
        # named for the slot; its macro stays with the direct slot.
        d = decls[label]
        name = f"{label}_slot{slot}"
        return Member(slot, d.member(name), name)
    kind, _, fn = label.partition(": ")
    if kind == "variable arguments":
        d = decls[fn]
        if not d.variadic:
            raise Fail(f"slot {slot}: {fn} takes no variable arguments")
        return Member(slot, d.member(fn), fn, d, "plain")
    if kind == "by-value record":
        d = decls[fn]
        record = d.head.strip()
        if d.tail or record.endswith("*"):
            raise Fail(f"slot {slot}: {fn} returns no record by value")
        out = Decl(f"{record} *", "()", "")
        return Member(slot, out.member(fn, [f"{record} *"] + d.params), fn, d, "by-value")
    if kind == "by-value suite":
        # The suite goes by its address; the call form takes it by value.
        d = decls[fn]
        at = [i for i, q in enumerate(d.params) if re.match(r"\s*KRVN_HPKE_SUITE\s+\w+$", q)]
        if len(at) != 1:
            raise Fail(f"slot {slot}: {fn} takes no suite by value")
        params = [("const " + q.replace("KRVN_HPKE_SUITE", "KRVN_HPKE_SUITE *", 1)) if i == at[0] else q
                  for i, q in enumerate(d.params)]
        return Member(slot, d.member(fn, params), fn, d, "by-value suite")
    if kind in ("argument-block caller", "argument-block builder"):
        # The builder packs the block's arguments; the caller takes the
        # others and the block.
        d = decls[fn]
        lead, block = ARG_BLOCKS[fn]
        if kind == "argument-block caller":
            name = f"{fn}_caller"
            return Member(slot, d.member(name, [d.params[i] for i in lead] + ["QX_WORD *block"]), name)
        name, out = f"{fn}_builder", Decl("QX_WORD *", "()", "")
        return Member(slot, out.member(name, [d.params[i] for i in block]), name)
    if kind == "macro form" and fn in WHOLE_FORMS:
        head, name, params = WHOLE_FORMS[fn]
        return Member(slot, Decl(head, params, "").member(name), name)
    if kind == "macro form" and fn in UNDECLARED_FORMS:
        d = Decl(*UNDECLARED_FORMS[fn])
        return Member(slot, d.member(fn), fn, d, "plain")
    m = MACRO_FORM.match(label)
    if m:
        fn, fixed = m.group(1), m.group(2)
        d = decls[fn]
        if fixed.startswith("class "):
            name, params = f"{fn}_class{fixed.split()[1]}", d.params[1:]
        elif fixed.startswith("options "):
            name, params = f"{fn}_opts{fixed.split()[1].rstrip(',')}", []
        elif fixed.startswith("file "):
            name, params = f"{fn}_line{fixed.rsplit(' ', 1)[1]}", d.params[:-2]
        elif all(f.strip() == "null" for f in fixed.split(",")):
            # The trailing arguments all NULL: the slot takes the others.
            name, params = f"{fn}_nulls", d.params[:-len(fixed.split(","))]
        elif fixed.startswith("32-bit N, r, p widened"):
            # scrypt's costs as 32-bit words; the memory limit stays 64-bit.
            name = f"{fn}_words"
            narrow = NARROWED_FORMS[fn][0]
            params = [p.replace("uint64_t", "uint32_t") if i in narrow else p for i, p in enumerate(d.params)]
        else:
            raise Fail(f"slot {slot}: no form known for the fixed arguments [{fixed}]")
        return Member(slot, d.member(name, params), name)
    raise Fail(f"slot {slot}: no interface form known for the adapter \"{label}\"")


def members(rows, decls):
    out = []
    for slot, kind, args in rows:
        if slot in STANDARD_EMPTY:
            if kind != "QX_EMPTY":
                raise Fail(f"slot {slot} is a standard vector and must stay empty")
            head, name, params, tail = STANDARD_EMPTY[slot]
            out.append(Member(slot, Decl(head, params, tail).member(name), name))
        elif kind == "QX_FRAME" and args[1].strip('"') in FRAME_SLOTS:
            out.append(adapter_member(slot, args[1], decls))
        elif kind == "QX_DIRECT":
            fn = args[0]
            if fn not in decls:
                raise Fail(f"slot {slot}: {fn} is declared in no public header")
            d = decls[fn]
            out.append(Member(slot, d.member(fn), fn, d, "plain"))
        elif kind == "QX_ADAPTER":
            out.append(adapter_member(slot, args[1], decls))
        else:  # the reserved frame slot, placeholders, pending and free slots
            out.append(reserved(slot))
    return out


TYPE_WORDS = {"const", "volatile", "struct", "union", "enum", "unsigned", "signed", "char", "short", "int",
              "long", "float", "double", "void", "_Bool"}


def param_name(param):
    """The name a prototype gives a parameter, or None."""
    m = re.search(r"\(\s*\*+\s*(\w+)\s*\)", param)
    if m:
        return m.group(1)
    words = re.findall(r"\w+", re.sub(r"\[.*\]", "", param))
    if len(words) < 2 or words[-1] in TYPE_WORDS or param.rstrip().endswith("*"):
        return None
    if all(w in ("const", "volatile", "struct", "union", "enum") for w in words[:-1]):
        return None
    return words[-1]


def with_name(ctype, name):
    """`ctype` as a declaration of `name`."""
    if "(*)" in ctype:
        return ctype.replace("(*)", f"(*{name})", 1)
    if ctype.endswith("]"):
        i = ctype.index("[")
        return f"{ctype[:i].rstrip()} {name}{ctype[i:]}"
    return f"{ctype}{name}" if ctype.endswith("*") else f"{ctype} {name}"


def named(params):
    """(declaration, name) for each fixed parameter, naming the unnamed."""
    fixed = [x for x in params if x != "..."]
    taken = {param_name(p) for p in fixed}
    out = []
    for i, p in enumerate(fixed):
        n = param_name(p)
        if n is None:
            n = f"arg{i + 1}"
            while n in taken:
                n += "_"
            taken.add(n)
            p = with_name(p, n)
        out.append((p, n))
    if len({n for _, n in out}) != len(out):
        raise Fail(f"two parameters of one name: {params}")
    return out


GUARD_TEXT = "/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and\n * the public headers; do not edit. */\n"


def interfaces_header(mems):
    lines = [
        "/* The interface \"main\" of quorix_v341.library as a record: the interface",
        " * data, then one member per slot in slot order; slots that lead to no",
        " * function yet are reserved. */",
        GUARD_TEXT.rstrip("\n"),
        "#ifndef INTERFACES_QUORIX_H",
        "#define INTERFACES_QUORIX_H",
        "",
        '#include "exec/types.h"',
        "",
    ]
    lines += [f'#include "{h}"' for h in public_headers()]
    lines += ["", "#ifdef __cplusplus", 'extern "C" {', "#endif", "", "struct QuorixIFace {",
              "  struct InterfaceData Data;", ""]
    lines += [f"  {m.decl_text} /* {m.slot} */" for m in mems]
    lines += ["};", "", "#ifdef __cplusplus", "}", "#endif", "", "#endif", ""]
    return "\n".join(lines)


def helper(d, name, fixed, body):
    """A static function under the program's name for a call made of more
    than one slot, each argument evaluated once."""
    params = ", ".join(t for t, _ in fixed) or "void"
    names = [n for _, n in fixed]
    helper_name = f"quorix_{name}_"
    return [f"static inline {d.head}{helper_name}({params}) {{"] + [f"  {b}" for b in body] + [
        "}", f"#define {name}({', '.join(names)}) {helper_name}({', '.join(f'({n})' for n in names)})"]


def composed_forms(mems, decls, macros):
    """Forms for the functions no slot calls as they are declared: an
    argument-block pair (the builder packs the trailing arguments, the
    caller takes the rest and the block, frees it, and fails on a null
    one), and a slot of narrower words, used when the values fit and the
    wider form otherwise."""
    by_name = {m.name: m for m in mems}
    lines = []
    for fn, d in sorted(decls.items()):
        if fn in macros or (fn in by_name and by_name[fn].call is not None):
            continue
        fixed = named(d.params)
        names = [n for _, n in fixed]
        ret = "" if d.returns_void() else "return "
        if f"{fn}_caller" in by_name and f"{fn}_builder" in by_name:
            lead, block = ARG_BLOCKS[fn]
            built = f"IQuorix->{fn}_builder(IQuorix{''.join(f', {names[i]}' for i in block)})"
            call = f"IQuorix->{fn}_caller(IQuorix{''.join(f', {names[i]}' for i in lead)}, {built});"
            lines += helper(d, fn, fixed, [ret + call])
    # The narrowed forms fall back on the block forms above.
    for fn, (narrow, wide, extra) in sorted(NARROWED_FORMS.items()):
        if f"{fn}_words" not in by_name or fn not in decls:
            continue
        d = decls[fn]
        fixed = named(d.params)
        names = [n for _, n in fixed]
        fits = " && ".join(f"{names[i]} <= 0xFFFFFFFFu" for i in narrow)
        words = ", ".join(f"(uint32_t){n}" if i in narrow else n for i, n in enumerate(names))
        lines += helper(d, fn, fixed, [
            f"if ({fits})",
            f"  return IQuorix->{fn}_words(IQuorix, {words});",
            f"return {wide}({', '.join(names)}, {extra});"])
    return lines


def inline_header(mems, macros, decls):
    lines = [
        "/* Each function of interface \"main\" under its own name: NAME(args) calls",
        " * IQuorix->NAME(IQuorix, args). Functions that a public header also",
        " * defines as a macro keep the header's macro. */",
        GUARD_TEXT.rstrip("\n"),
        "#ifndef INLINE4_QUORIX_H",
        "#define INLINE4_QUORIX_H",
        "",
    ] + route_lines() + [
        '#include "interfaces/quorix.h"',
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
        "extern struct QuorixIFace *IQuorix;",
        "#ifdef __cplusplus",
        "}",
        "#endif",
        "",
    ] + forwarder_definitions(mems)
    kept = []
    for m in mems:
        if m.call is None:
            continue
        if m.name in macros:
            kept.append(m.name)
            continue
        d = m.decl
        fixed = named(d.params)
        names = [n for _, n in fixed]
        if m.call == "by-value":
            record = d.head.strip()
            helper = f"quorix_{m.name}_"
            params = ", ".join(t for t, _ in fixed) or "void"
            args = "".join(f", {n}" for n in names)
            lines.append(f"static inline {record} {helper}({params}) {{")
            lines.append(f"  {record} r;")
            lines.append(f"  IQuorix->{m.name}(IQuorix, &r{args});")
            lines.append("  return r;")
            lines.append("}")
            lines.append(f"#define {m.name}({', '.join(names)}) {helper}({', '.join(f'({n})' for n in names)})")
        elif m.call == "by-value suite":
            helper = f"quorix_{m.name}_"
            params = ", ".join(t for t, _ in fixed)
            args = "".join(f", &{n}" if t.split()[0] == "KRVN_HPKE_SUITE" else f", {n}" for t, n in fixed)
            ret = "" if d.returns_void() else "return "
            lines.append(f"static inline {d.head}{helper}({params}) {{")
            lines.append(f"  {ret}IQuorix->{m.name}(IQuorix{args});")
            lines.append("}")
            lines.append(f"#define {m.name}({', '.join(names)}) {helper}({', '.join(f'({n})' for n in names)})")
        elif d.variadic:
            lines.append(f"#define {m.name}(...) IQuorix->{m.name}(IQuorix, __VA_ARGS__)")
        else:
            args = "".join(f", ({n})" for n in names)
            lines.append(f"#define {m.name}({', '.join(names)}) IQuorix->{m.name}(IQuorix{args})")
    composed = composed_forms(mems, decls, macros)
    if composed:
        lines += ["", "/* Calls made of more than one slot. */"] + composed
    if kept:
        lines += ["", "/* Also macros of the public headers, which keep their meaning: " + ", ".join(kept) + " */"]
    lines += ["", "#endif", ""]
    return "\n".join(lines)


def route_lines():
    """Sets the flag that routes the public headers' inline functions,
    refusing a program whose toolkit headers came first: their inline
    functions were read calling the toolkit directly."""
    lines = []
    for h in FORWARDED:
        guard = h.upper().replace("/", "_").replace(".", "_")
        lines += [f"#if defined({guard}) && !defined({ROUTE_FLAG})",
                  f'#error "include proto/quorix.h before {h} and the headers that include it"',
                  "#endif"]
    return lines + [f"#ifndef {ROUTE_FLAG}", f"#define {ROUTE_FLAG} 1", "#endif", ""]


def forwarded(mems):
    """(header, member) for each function a forwarded header declares."""
    out = []
    for m in mems:
        if m.call == "plain" and m.decl is not None and m.decl.header in FORWARDED and not m.decl.variadic:
            out.append((m.decl.header, m))
    return out


def forwarder_head(m):
    fixed = named(m.decl.params)
    params = ", ".join(t for t, _ in fixed) or "void"
    return f"static inline {m.decl.head}quorix_{m.name}_({params}){m.decl.tail}", [n for _, n in fixed]


def forwarder_definitions(mems):
    rows = forwarded(mems)
    if not rows:
        return []
    lines = ["/* The forwarders of the public headers' inline functions. */"]
    for _, m in rows:
        head, names = forwarder_head(m)
        ret = "" if m.decl.returns_void() else "return "
        lines.append(f"{head} {{ {ret}(IQuorix->{m.name})(IQuorix{''.join(f', {n}' for n in names)}); }}")
    return lines + [""]


def forward_header(mems, header, path):
    guard = path.upper().replace("/", "_").replace(".", "_")
    lines = [
        f"/* The forwarders {header} calls when a program calls the toolkit",
        " * through interface \"main\"; inline4/quorix.h defines them. */",
        GUARD_TEXT.rstrip("\n"),
        f"#ifndef {guard}",
        f"#define {guard}",
        "",
        f'#include "{header}"',
        "",
        f"#ifdef {ROUTE_FLAG}",
    ]
    lines += [forwarder_head(m)[0] + ";" for h, m in forwarded(mems) if h == header]
    lines += ["#endif", "", "#endif", ""]
    return "\n".join(lines)


def proto_header():
    return "\n".join([
        "/* What a program includes to call quorix_v341.library by the toolkit's own",
        " * names: the interface record, the program's interface pointer (set from",
        " * GetInterface(base, \"main\", 1, NULL)) and the call macros. */",
        GUARD_TEXT.rstrip("\n"),
        "#ifndef PROTO_QUORIX_H",
        "#define PROTO_QUORIX_H",
        "",
    ] + route_lines() + [
        '#include "interfaces/quorix.h"',
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
        "",
        "extern struct QuorixIFace *IQuorix;",
        "",
        "#ifdef __cplusplus",
        "}",
        "#endif",
        "",
        '#include "inline4/quorix.h"',
        "",
        "#endif",
        "",
    ])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--cc", default=os.environ.get("CC", "gcc"))
    ap.add_argument("--out", type=Path, default=INCLUDE)
    opts = ap.parse_args()
    out = opts.out.resolve()
    try:
        decls = declarations(opts.cc)
        mems = members(manifest(), decls)
    except (Fail, KeyError) as e:
        print(f"gen_interface_headers: {e}", file=sys.stderr)
        return 1
    outputs = {
        out / "interfaces" / "quorix.h": interfaces_header(mems),
        out / "inline4" / "quorix.h": inline_header(mems, public_macros(), decls),
        out / "proto" / "quorix.h": proto_header(),
    }
    for header, path in FORWARDED.items():
        outputs[out / path] = forward_header(mems, header, path)
    stale = []
    for path, text in outputs.items():
        current = path.read_text() if path.exists() else None
        if current == text:
            continue
        stale.append(path.relative_to(out))
        if not opts.check:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    if opts.check and stale:
        for p in stale:
            print(f"{p} is not current: run scripts/gen/gen_interface_headers.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
