#!/usr/bin/env python3
"""Writes names.txt: the subject names of the certtool-made certificates
beside it, each with its DER and its canonical encoding, worked out here
from the DER alone (no toolkit code): every RDN's SET re-encoded with text
values as UTF8String, trimmed, inner white space runs made one space and
ASCII letters lowered, the SET members in DER order.
usage: make_names.py > names.txt"""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
TEXT_TYPES = {12: "utf-8", 30: "utf-16-be", 28: "utf-32-be", 19: "latin-1", 20: "latin-1",
              22: "latin-1", 26: "latin-1"}


def tlv(b, i):
    tag = b[i]
    n = b[i + 1]
    j = i + 2
    if n & 0x80:
        k = n & 0x7F
        n = int.from_bytes(b[j:j + k], "big")
        j += k
    return tag, j, j + n


def children(b, start, end):
    out = []
    i = start
    while i < end:
        tag, s, e = tlv(b, i)
        out.append((tag, i, s, e))
        i = e
    return out


def header(tag, n):
    if n < 0x80:
        return bytes([tag, n])
    ln = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(ln)]) + ln


def subject(cert):
    _, s, e = tlv(cert, 0)
    _, ts, te = tlv(cert, s)
    fields = children(cert, ts, te)
    if fields[0][0] == 0xA0:
        fields = fields[1:]
    _, i, _, e = fields[4]
    return cert[i:e]


def canon_value(tag, v):
    if tag not in TEXT_TYPES:
        return header(tag, len(v)) + v
    t = v.decode(TEXT_TYPES[tag]).encode("utf-8")
    ws = b"\t\n\x0b\x0c\r "
    t = t.strip(ws)
    out = bytearray()
    i = 0
    while i < len(t):
        c = t[i]
        if c in ws:
            out.append(0x20)
            while i < len(t) and t[i] in ws:
                i += 1
            continue
        out.append(c + 32 if 0x41 <= c <= 0x5A else c)
        i += 1
    return header(12, len(out)) + bytes(out)


def canon(name):
    _, s, e = tlv(name, 0)
    out = b""
    for _, _, rs, re_ in children(name, s, e):
        members = []
        for _, _, es, ee in children(name, rs, re_):
            (otag, oi, _, oe), (vtag, _, vs, ve) = children(name, es, ee)
            body = name[oi:oe] + canon_value(vtag, name[vs:ve])
            members.append(header(0x30, len(body)) + body)
        body = b"".join(sorted(members))
        out += header(0x31, len(body)) + body
    return out


# The texts are written by hand from the certificates' templates (certtool
# puts the last RDN of its "dn" first).
TEXTS = {
    "ed25519.der": (r"/1.2.3.4.5=xyzzy/DC=org/DC=example/UID=y/CN=a\/b",
                    r"1.2.3.4.5=xyzzy, DC=org, DC=example/UID=y, CN=a\/b",
                    "1.2.3.4.5 = xyzzy, DC = org, DC = example, UID = y, CN = a/b"),
    "p256_ca.der": (r"/C=DE/L=M\xC3\xBCnchen/O=\xC3\x9Cn\xC3\xAFc\xC3\xB8d\xC3\xA9 GmbH/CN=Foo   Bar",
                    r"C=DE, L=M\xC3\xBCnchen, O=\xC3\x9Cn\xC3\xAFc\xC3\xB8d\xC3\xA9 GmbH, CN=Foo   Bar",
                    r"C = DE, L = M\C3\BCnchen, O = \C3\9Cn\C3\AFc\C3\B8d\C3\A9 GmbH, CN = Foo   Bar"),
    "rsa.der": ("/emailAddress=alice@example.org/CN=Alice Example/OU=Research/O=Acme Corporation/C=DE",
                "emailAddress=alice@example.org, CN=Alice Example, OU=Research, O=Acme Corporation, C=DE",
                "emailAddress = alice@example.org, CN = Alice Example, OU = Research, "
                "O = Acme Corporation, C = DE"),
}


def main():
    print("# Made by make_names.py from the certificates beside it.")
    for f in sorted(HERE.glob("*.der")):
        name = subject(f.read_bytes())
        print()
        print("Certificate = " + f.name)
        print("Der = " + name.hex())
        print("Canonical = " + canon(name).hex())
        oneline, printed, flagged = TEXTS[f.name]
        print("Oneline = " + oneline)
        print("Print = " + printed)
        print("PrintOneline = " + flagged)


if __name__ == "__main__":
    sys.exit(main())
