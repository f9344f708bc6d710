#!/usr/bin/env python3
"""Checks that our dump of a certificate or list and certtool's `-i` (or
`--crl-info`) dump of the same file agree on every field value: serials,
names, dates, key and signature bytes and the extension contents. Run at
test-making time; both dumps are kept beside it.

usage: agree.py OURS.txt CERTTOOL.txt"""
import re
import sys
from datetime import datetime


def hexbytes(lines):
    return "".join(re.sub(r"[^0-9a-f]", "", l.lower()) for l in lines)


def block_after(lines, head, stop):
    """The lines after the one matching head up to the first matching stop."""
    out, on = [], False
    for l in lines:
        if on:
            if re.search(stop, l):
                break
            out.append(l)
        elif re.search(head, l):
            on = True
    return out


def names(text):
    return sorted(p.strip() for p in re.split(r",(?=\s*[A-Z]+=)", text))


def ours(path):
    t = open(path).read().splitlines()
    f = {}
    for l in t:
        s = l.strip()
        if m := re.match(r"Serial Number: (\d+) \(0x([0-9a-f]+)\)", s):
            f.setdefault("serials", []).append(m.group(2).lstrip("0"))
        elif m := re.match(r"Serial Number: ([0-9A-F]+)$", s):
            f.setdefault("serials", []).append(m.group(1).lower().lstrip("0"))
        elif m := re.match(r"(Issuer|Subject): (.*)", s):
            f[m.group(1).lower()] = names(m.group(2))
        elif m := re.match(r"(Not Before|Not After|Last Update|Next Update|Revocation Date) ?: (.*) GMT", s):
            f.setdefault("dates", []).append(datetime.strptime(" ".join(m.group(2).split()), "%b %d %H:%M:%S %Y"))
        elif s.startswith("DNS:"):
            f["dns"] = [d.strip()[4:] for d in s.split(",")]
    f["signature"] = hexbytes(block_after(t, r"Signature Value:", r"^\S"))
    f["modulus"] = hexbytes(block_after(t, r"Modulus:", r"Exponent"))
    ski = block_after(t, r"Subject Key Identifier", r"X509v3|^\s{4}\S")
    aki = block_after(t, r"Authority Key Identifier", r"X509v3|^\S")
    f["ski"] = hexbytes(ski)
    f["aki"] = hexbytes(aki)
    return f


def theirs(path):
    t = open(path).read().split("-----BEGIN")[0].splitlines()
    f = {}
    for l in t:
        s = l.strip()
        if m := re.match(r"Serial Number \(hex\): ([0-9a-f]+)", s):
            f.setdefault("serials", []).append(m.group(1).lstrip("0"))
        elif m := re.match(r"(Issuer|Subject): (.*)", s):
            f[m.group(1).lower()] = names(m.group(2))
        elif m := re.match(r"(Not Before|Not After|Issued|Next at|Revoked at): \w+ (.*) UTC (\d+)", s):
            f.setdefault("dates", []).append(datetime.strptime(m.group(2) + " " + m.group(3), "%b %d %H:%M:%S %Y"))
        elif m := re.match(r"DNSname: (.*)", s):
            f.setdefault("dns", []).append(m.group(1))
    f["signature"] = hexbytes(block_after(t, r"^\tSignature:", r"^\S"))
    f["modulus"] = hexbytes(block_after(t, r"Modulus \(bits", r"Exponent"))
    f["ski"] = hexbytes(block_after(t, r"Subject Key Identifier", r"\(|^\t\S"))
    f["aki"] = hexbytes(block_after(t, r"Authority Key Identifier", r"\(|^\t\S"))
    return f


def main():
    a, b = ours(sys.argv[1]), theirs(sys.argv[2])
    bad = [k for k in sorted(set(a) | set(b)) if a.get(k) != b.get(k)]
    for k in bad:
        print(f"{k}: ours {a.get(k)!r}, certtool {b.get(k)!r}")
    print(f"{len(set(a) | set(b)) - len(bad)} fields agree" if not bad else "disagree")
    return 1 if bad else 0


sys.exit(main())
