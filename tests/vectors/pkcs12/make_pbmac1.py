#!/usr/bin/env python3
"""Writes pbmac1.txt: PFX files whose integrity is a PBMAC1 MAC (PBKDF2
keying an HMAC, RFC 9579), built here from the interpreter's built-in digests
(tests/support/builtin_hash.py) and a minimal DER writer, so the MAC values
do not come from the code under test. Run: python3 make_pbmac1.py > pbmac1.txt"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + head + body


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def integer(v):
    return tlv(0x02, v.to_bytes((v.bit_length() + 8) // 8, "big"))


def octets(b):
    return tlv(0x04, b)


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytes([40 * arcs[0] + arcs[1]])
    for a in arcs[2:]:
        enc = [a & 0x7F]
        a >>= 7
        while a:
            enc.append(0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(reversed(enc))
    return tlv(0x06, out)


NULL = b"\x05\x00"
DATA = "1.2.840.113549.1.7.1"
PBMAC1 = "1.2.840.113549.1.5.14"
PBKDF2 = "1.2.840.113549.1.5.12"
HMAC = {"sha1": "1.2.840.113549.2.7", "sha256": "1.2.840.113549.2.9", "sha512": "1.2.840.113549.2.11"}

# The container: one data safe holding an empty list of bags.
AUTHSAFES = seq(seq(oid(DATA), tlv(0xA0, octets(seq()))))


def pfx(password, mac_md, prf_md, iters, keylen, write_keylen=True, corrupt=False):
    salt = builtin_hash.new("sha256", f"{mac_md}/{prf_md}/{keylen}".encode()).digest()[:16]
    params = [octets(salt), integer(iters)]
    if write_keylen:
        params.append(integer(keylen))
    if prf_md is not None:
        params.append(seq(oid(HMAC[prf_md]), NULL))
    key = builtin_hash.pbkdf2_hmac(prf_md or "sha1", password, salt, iters, keylen)
    mac = builtin_hash.hmac(mac_md, key, AUTHSAFES)
    if corrupt:
        mac = bytes([mac[0] ^ 1]) + mac[1:]
    alg = seq(oid(PBMAC1), seq(seq(oid(PBKDF2), seq(*params)), seq(oid(HMAC[mac_md]), NULL)))
    macdata = seq(seq(alg, octets(mac)), octets(b"NOT USED"), integer(1))
    return seq(integer(3), seq(oid(DATA), tlv(0xA0, octets(AUTHSAFES))), macdata)


CASES = [
    ("sha256-sha256", dict(mac_md="sha256", prf_md="sha256", iters=4096, keylen=32), "1"),
    ("sha512-sha512", dict(mac_md="sha512", prf_md="sha512", iters=4096, keylen=64), "1"),
    ("sha256-mac-sha512-prf", dict(mac_md="sha256", prf_md="sha512", iters=2048, keylen=32), "1"),
    ("prf-absent-is-sha1", dict(mac_md="sha256", prf_md=None, iters=1000, keylen=32), "1"),
    ("wrong-mac", dict(mac_md="sha256", prf_md="sha256", iters=4096, keylen=32, corrupt=True), "0"),
    ("keylength-65", dict(mac_md="sha256", prf_md="sha256", iters=1000, keylen=65), "error"),
    ("keylength-absent", dict(mac_md="sha256", prf_md="sha256", iters=1000, keylen=32, write_keylen=False), "error"),
]

print(__doc__.replace('"""', "").strip().replace("\n", "\n# ").join(["# ", ""]))
print("# Verify: 1 the MAC holds, 0 it does not, error the parameters are refused.\n")
for name, kw, verify in CASES:
    print(f"Name = {name}\nPassword = 1234\nPfx = {pfx(b'1234', **kw).hex()}\nVerify = {verify}\n")
