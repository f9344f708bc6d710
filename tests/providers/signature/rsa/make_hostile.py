#!/usr/bin/python3
"""Writes the hostile RSA signatures of the provider signature tests.

    make_hostile.py > tests/vectors/rsa_sig/hostile.txt

Each case is a signature over Msg with the fixture key "two-prime 2048" of
tests/vectors/rsa/keys.txt: a sound one first (Result = 1), then blocks
that differ from it in one fault of the PKCS #1 v1.5 or EMSA-PSS encoding
(RFC 8017, sections 9.1 and 9.2), each raised to the private exponent with
the interpreter's own integers, and signatures of the wrong length or
value. Salts are fixed bytes, so every run prints the same file.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
KEY = "two-prime 2048"
SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")
SHA1_INFO = bytes.fromhex("3021300906052b0e03021a05000414")
# The SHA-256 DigestInfo without the NULL parameters.
SHA256_INFO_NO_NULL = bytes.fromhex("302f300b0609608648016503040201" "0420")


def read_kat(path):
    cases, cur = [], None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                cur = None
                continue
            k, v = (x.strip() for x in line.split("=", 1))
            if cur is None:
                cur = {}
                cases.append(cur)
            cur[k] = v
    return cases


def sha256(data):
    return builtin_hash.new("sha256", data).digest()


def mgf1(seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += sha256(seed + counter.to_bytes(4, "big"))
        counter += 1
    return out[:length]


def pkcs1(k, info, h, ff=None, sep=0, bt=1):
    t = info + h
    pad = k - len(t) - 3
    ps = bytearray(b"\xff" * pad)
    if ff is not None:
        ps[ff] = 0
    return bytes([0, bt]) + bytes(ps) + bytes([sep]) + t


def pss(embits, mhash, salt, trailer=0xBC, sep=1, top=False, flip_h=False):
    emlen = (embits + 7) // 8
    hlen = len(mhash)
    h = sha256(b"\x00" * 8 + mhash + salt)
    if flip_h:
        h = bytes([h[0] ^ 1]) + h[1:]
    db = b"\x00" * (emlen - len(salt) - hlen - 2) + bytes([sep]) + salt
    masked = bytearray(a ^ b for a, b in zip(db, mgf1(h, emlen - hlen - 1)))
    clear = 8 * emlen - embits
    if not top:
        masked[0] &= 0xFF >> clear
    else:
        masked[0] |= 0x80
    return bytes(masked) + h + bytes([trailer])


def main():
    key = {c["Name"]: c for c in read_kat(os.path.join(ROOT, "tests", "vectors", "rsa", "keys.txt"))}[KEY]
    n, d = int(key["N"], 16), int(key["D"], 16)
    k = (n.bit_length() + 7) // 8
    embits = n.bit_length() - 1

    def sign(block):
        return pow(int.from_bytes(block, "big"), d, n).to_bytes(k, "big")

    msg = b"hostile rsa signature input"
    h = sha256(msg)
    salt = bytes(range(0x40, 0x60))
    good_pkcs1 = sign(pkcs1(k, SHA256_INFO, h))
    good_pss = sign(pss(embits, h, salt))
    cases = [
        ("pkcs1 sound", "pkcs1", good_pkcs1, 1),
        ("pkcs1 block type 2", "pkcs1", sign(pkcs1(k, SHA256_INFO, h, bt=2)), 0),
        ("pkcs1 zero byte inside the padding", "pkcs1", sign(pkcs1(k, SHA256_INFO, h, ff=40)), 0),
        ("pkcs1 no zero separator", "pkcs1", sign(pkcs1(k, SHA256_INFO, h, sep=0xFF)), 0),
        ("pkcs1 SHA-1 DigestInfo around a SHA-256 hash", "pkcs1",
         sign(pkcs1(k, SHA1_INFO[:-1] + bytes([32]), h)), 0),
        ("pkcs1 DigestInfo without NULL parameters", "pkcs1", sign(pkcs1(k, SHA256_INFO_NO_NULL, h)), 0),
        ("pkcs1 hash with one more byte", "pkcs1",
         sign(pkcs1(k, SHA256_INFO[:-1] + bytes([33]), h + b"\x00")), 0),
        ("pkcs1 one byte short", "pkcs1", good_pkcs1[1:], 0),
        ("pkcs1 one byte long", "pkcs1", b"\x00" + good_pkcs1, 0),
        ("pkcs1 empty", "pkcs1", b"", 0),
        ("pkcs1 the modulus itself", "pkcs1", n.to_bytes(k, "big"), 0),
        ("pkcs1 all ones", "pkcs1", b"\xff" * k, 0),
        ("pkcs1 zero", "pkcs1", b"\x00" * k, 0),
        ("pss sound", "pss", good_pss, 1),
        ("pss wrong trailer", "pss", sign(pss(embits, h, salt, trailer=0xCC)), 0),
        ("pss top bit set", "pss", sign(pss(embits, h, salt, top=True)), 0),
        ("pss no one separator", "pss", sign(pss(embits, h, salt, sep=0)), 0),
        ("pss hash changed", "pss", sign(pss(embits, h, salt, flip_h=True)), 0),
        ("pss salt one byte longer", "pss", sign(pss(embits, h, salt + b"\x60")), (0, 1)),
        ("pss one byte short", "pss", good_pss[1:], 0),
        ("pss one byte long", "pss", b"\x00" + good_pss, 0),
        ("pss empty", "pss", b"", 0),
        ("pss the modulus itself", "pss", n.to_bytes(k, "big"), 0),
        ("pss zero", "pss", b"\x00" * k, 0),
    ]
    print("# Hostile RSA signatures over Msg with SHA-256 and the fixture key")
    print("# \"%s\": a sound signature of each padding, then one fault each." % KEY)
    print("# PSS cases use MGF1 with SHA-256 and a 32-byte salt. Written by")
    print("# tests/providers/signature/rsa/make_hostile.py. AutoResult: the answer")
    print("# of a verifier that reads the salt length from the block.")
    for name, padding, sig, result in cases:
        # (fixed salt length, salt length read from the block)
        result, auto = result if isinstance(result, tuple) else (result, None)
        print()
        print("Name = %s" % name)
        print("Key = %s" % KEY)
        print("Padding = %s" % padding)
        print("Msg = %s" % msg.hex())
        print("Sig = %s" % sig.hex())
        print("Result = %d" % result)
        if auto is not None:
            print("AutoResult = %d" % auto)


if __name__ == "__main__":
    main()
