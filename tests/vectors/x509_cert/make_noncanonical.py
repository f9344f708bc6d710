#!/usr/bin/env python3
"""Writes noncanonical.der: rsa_v3.der with its last extension's criticality
FALSE spelled out (01 01 00), which DER leaves out as the default. The body
is otherwise unchanged; the signature no longer matches it."""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "x509_name"))
from make_names import children, header, tlv  # noqa: E402


def wrap(tag, body):
    return header(tag, len(body)) + body


def rebuild(b, node, path, change):
    """node is (tag, start, content start, end); path: the child indexes
    down to the value change() rewrites; every length on the way follows."""
    tag, _, s, e = node
    if not path:
        return change(b, node)
    kids = children(b, s, e)
    at = path[0] if path[0] >= 0 else len(kids) + path[0]
    parts = [b[k[1]:k[3]] for k in kids]
    parts[at] = rebuild(b, kids[at], path[1:], change)
    return wrap(tag, b"".join(parts))


def spell_out_false(b, ext):
    _, _, s, e = ext
    oid, *rest = children(b, s, e)
    return wrap(0x30, b[oid[1]:oid[3]] + b"\x01\x01\x00" + b"".join(b[k[1]:k[3]] for k in rest))


der = (HERE / "rsa_v3.der").read_bytes()
tag, s, e = tlv(der, 0)
tbs_fields = children(der, *tlv(der, s)[1:])
ext_at = [i for i, f in enumerate(tbs_fields) if f[0] == 0xA3][0]
# certificate -> body -> [3] -> SEQUENCE OF -> last extension
out = rebuild(der, (tag, 0, s, e), [0, ext_at, 0, -1], spell_out_false)
(HERE / "noncanonical.der").write_bytes(out)
