#!/usr/bin/env python3
"""Writes the attribute certificates of this folder with a DER writer of its
own, field by field as RFC 5755 section 4.1 lays them out.

rfc5755.der: a v2Form issuer of one directory name, a holder with a base
certificate id and an entity name, a role attribute (a SEQUENCE value), a
UTF8String attribute and a noRevAvail extension. v1form.der: the same with
the issuer as bare GeneralNames. two_names.der: a v2Form issuer of two
directory names. The signature bytes are a fixed pattern: nothing here
verifies them."""
import pathlib


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + length + body


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytes([arcs[0] * 40 + arcs[1]])
    for a in arcs[2:]:
        chunk = [a & 0x7F]
        a >>= 7
        while a:
            chunk.append(0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(reversed(chunk))
    return tlv(0x06, out)


def integer(v):
    b = v.to_bytes((v.bit_length() + 8) // 8, "big")
    return tlv(0x02, b)


def name(cn):
    rdn = tlv(0x31, seq(oid("2.5.4.3"), tlv(0x0C, cn.encode())))
    org = tlv(0x31, seq(oid("2.5.4.10"), tlv(0x0C, b"Example Org")))
    return seq(org, rdn)


def dirname(cn):
    return tlv(0xA4, name(cn))


sha256_rsa = seq(oid("1.2.840.113549.1.1.11"), tlv(0x05, b""))
holder = seq(
    tlv(0xA0, seq(dirname("Example CA")) + integer(0x1234)),
    tlv(0xA1, tlv(0x81, b"alice@example.org")),
)
validity = seq(tlv(0x18, b"20260101000000Z"), tlv(0x18, b"20270101000000Z"))
role = seq(oid("2.5.4.72"), tlv(0x31, seq(tlv(0xA1, tlv(0x86, b"urn:role:admin")))))
cn_attr = seq(oid("2.5.4.3"), tlv(0x31, tlv(0x0C, b"Alice")))
attributes = seq(role, cn_attr)
extensions = seq(seq(oid("2.5.29.56"), tlv(0x04, tlv(0x05, b""))))
signature = tlv(0x03, b"\x00" + bytes(range(32)))


def acert(issuer):
    info = seq(integer(1), holder, issuer, sha256_rsa, integer(0x0102030405), validity, attributes, extensions)
    return seq(info, sha256_rsa, signature)


here = pathlib.Path(__file__).parent
here.joinpath("rfc5755.der").write_bytes(acert(tlv(0xA0, seq(dirname("Attribute Authority")))))
here.joinpath("v1form.der").write_bytes(acert(seq(dirname("Attribute Authority"))))
here.joinpath("two_names.der").write_bytes(acert(tlv(0xA0, seq(dirname("AA One"), dirname("AA Two")))))
