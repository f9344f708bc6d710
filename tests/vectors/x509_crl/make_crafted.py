#!/usr/bin/env python3
"""Writes crafted.txt: small revocation lists whose extensions exercise what
decoding derives (list number, delta base, entry reasons, the flags).

It also writes outer_mismatch.der from crl.der (below).

Each case is its DER in hex with the expected values. The DER is built here
by hand, field by field as RFC 5280 section 5 lays it out; the signature is
64 zero bytes under Ed25519, as only the structure matters to these cases.
"""
import binascii


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    elif n < 0x100:
        head = bytes([0x81, n])
    else:
        head = bytes([0x82, n >> 8, n & 0xFF])
    return bytes([tag]) + head + body


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytes([40 * arcs[0] + arcs[1]])
    for a in arcs[2:]:
        enc = [a & 0x7F]
        a >>= 7
        while a:
            enc.insert(0, 0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(enc)
    return tlv(0x06, out)


def integer(v):
    b = v.to_bytes((v.bit_length() + 8) // 8, "big")
    return tlv(0x02, b)


def enumerated(v):
    return tlv(0x0A, bytes([v]))


def utctime(text):
    return tlv(0x17, text.encode())


def ext(oid_text, value, critical=False):
    parts = [oid(oid_text)]
    if critical:
        parts.append(b"\x01\x01\xff")
    parts.append(tlv(0x04, value))
    return seq(*parts)


CRL_NUMBER = "2.5.29.20"
DELTA = "2.5.29.27"
REASON = "2.5.29.21"
INVALIDITY = "2.5.29.24"
CERT_ISSUER = "2.5.29.29"
IDP = "2.5.29.28"
FRESHEST = "2.5.29.46"
ED25519 = seq(oid("1.3.101.112"))
# O=Quorix Tests, CN=Quorix Test CRL Issuer: the issuer of crl.der.
ISSUER_RDNS = [
    tlv(0x31, seq(oid("2.5.4.10"), tlv(0x13, b"Quorix Tests"))),
    tlv(0x31, seq(oid("2.5.4.3"), tlv(0x13, b"Quorix Test CRL Issuer"))),
]
ISSUER = seq(*ISSUER_RDNS)
# A relative name of two attributes, and the full name it stands for under
# ISSUER: one more RDN holding both.
RELATIVE = seq(oid("2.5.4.3"), tlv(0x0C, b"ab")) + seq(oid("2.5.4.11"), tlv(0x0C, b"ab"))
FULL_NAME = seq(*ISSUER_RDNS, tlv(0x31, RELATIVE))
WHEN = utctime("261201100000Z")
DIRNAME = tlv(0xA4, ISSUER)
# The two certificate issuers of the indirect list.
NAME_A = seq(tlv(0x31, seq(oid("2.5.4.3"), tlv(0x13, b"Issuer A"))))
NAME_B = seq(tlv(0x31, seq(oid("2.5.4.3"), tlv(0x13, b"Issuer B"))))


def entry(serial, *exts):
    parts = [integer(serial), WHEN]
    if exts:
        parts.append(seq(*exts))
    return seq(*parts)


def crl(entries, exts):
    body = [integer(1), ED25519, ISSUER, WHEN, utctime("361201100000Z")]
    if entries:
        body.append(seq(*entries))
    if exts:
        body.append(tlv(0xA0, seq(*exts)))
    return seq(seq(*body), ED25519, tlv(0x03, b"\x00" + bytes(64)))


def reason(code, critical=False):
    return ext(REASON, enumerated(code), critical)


CASES = [
    ("reasons and delta base",
     crl([entry(0x1234), entry(3, reason(1), ext(INVALIDITY, tlv(0x18, b"20261130000000Z"))),
          entry(7, reason(8))],
         [ext(CRL_NUMBER, integer(9)), ext(DELTA, integer(7), True)]),
     {"Flags": "100", "CrlNumber": "9", "BaseCrlNumber": "7", "Reasons": "4660:-1 3:1 7:8"}),
    ("delta indicator without a list number",
     crl([entry(1)], [ext(DELTA, integer(7))]), {"Flags": "180"}),
    ("critical freshest list",
     crl([entry(1)], [ext(CRL_NUMBER, integer(1)), ext(FRESHEST, seq(seq(tlv(0xA0, tlv(0xA0, b"")))), True)]),
     {"Flags": "1300", "CrlNumber": "1"}),
    ("freshest list after an unhandled critical extension is not seen",
     crl([entry(1)], [ext("1.2.3.4", tlv(0x05, b""), True), ext(FRESHEST, seq(seq(tlv(0xA0, tlv(0xA0, b"")))))]),
     {"Flags": "300"}),
    # A critical distribution point is handled; what it restricts shows in
    # the breakdown.
    ("critical distribution point",
     crl([entry(1)], [ext(IDP, seq(tlv(0x81, b"\xff")), True)]), {"Flags": "100", "IdpFlags": "5"}),
    ("only user and only CA certificates",
     crl([entry(1)], [ext(IDP, seq(tlv(0x81, b"\xff"), tlv(0x82, b"\xff")))]), {"Flags": "100", "IdpFlags": "f"}),
    ("some reasons in one byte",
     crl([entry(1)], [ext(IDP, seq(tlv(0x83, b"\x05\x60")))]),
     {"Flags": "100", "IdpFlags": "41", "IdpReasons": "60"}),
    ("some reasons in two bytes",
     crl([entry(1)], [ext(IDP, seq(tlv(0x83, b"\x00\xff\xff")))]),
     {"Flags": "100", "IdpFlags": "41", "IdpReasons": "807f"}),
    ("relative distribution point name",
     crl([entry(1)], [ext(IDP, seq(tlv(0xA0, tlv(0xA1, RELATIVE))), True)]),
     {"Flags": "100", "IdpFlags": "1", "DpName": FULL_NAME.hex()}),
    ("distribution point that does not decode",
     crl([entry(1)], [ext(IDP, seq(tlv(0x81, b"\xff\xff")))]), {"Flags": "180"}),
    # Two certificate issuers revoking the same serial; serial 6 inherits
    # issuer B, serial 7 names the list's own issuer.
    ("indirect list",
     crl([entry(5, ext(CERT_ISSUER, seq(tlv(0xA4, NAME_A)), True), reason(1)),
          entry(5, ext(CERT_ISSUER, seq(tlv(0xA4, NAME_B)), True), reason(3)),
          entry(6, reason(4)),
          entry(7, ext(CERT_ISSUER, seq(tlv(0x86, b"http://crl.example/"), DIRNAME), True), reason(9))],
         [ext(IDP, seq(tlv(0x84, b"\xff")), True)]),
     {"Flags": "100", "IdpFlags": "21", "IssuerA": NAME_A.hex(), "IssuerB": NAME_B.hex(),
      "Lookups": "5@A=1 5@B=3 6@B=4 6@A=0 5@-=0 7@-=9 7@A=0"}),
    ("entry issuer that does not decode",
     crl([entry(1, ext(CERT_ISSUER, seq(b"\x86"), True))], []), {"Flags": "180"}),
    ("critical entry extension",
     crl([entry(1, ext(INVALIDITY, tlv(0x18, b"20261130000000Z"), True)), entry(2, reason(1))], []),
     {"Flags": "300", "Reasons": "1:-1 2:1"}),
    ("list number twice",
     crl([entry(1)], [ext(CRL_NUMBER, integer(1)), ext(CRL_NUMBER, integer(2))]), {"Flags": "180"}),
    ("reason that is not an enumeration",
     crl([entry(1, ext(REASON, integer(1)))], []), {"Flags": "180"}),
]


def main():
    out = ["# Made by make_crafted.py; see README.md.", ""]
    for name, der, fields in CASES:
        out.append(f"Name = {name}")
        out.append(f"Der = {binascii.hexlify(der).decode()}")
        for k, v in fields.items():
            out.append(f"{k} = {v}")
        out.append("")
    with open("crafted.txt", "w") as f:
        f.write("\n".join(out))
    # crl.der with its outer (unsigned) algorithm turned from Ed25519 into
    # Ed448, the signed one left alone.
    der = open("crl.der", "rb").read()
    at = der.rindex(bytes.fromhex("06032b6570"))
    open("outer_mismatch.der", "wb").write(der[:at + 4] + b"\x71" + der[at + 5:])


if __name__ == "__main__":
    main()
