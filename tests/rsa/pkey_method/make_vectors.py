#!/usr/bin/python3
"""Writes the known-answer file of the RSA key-operation record tests.

    make_vectors.py > tests/vectors/rsa_pkey_method/signatures.txt

PKCS #1 v1.5 signatures (RFC 8017, section 9.2, with the DigestInfo
prefixes of its note 1) and ANSI X9.31 signatures (the 6B BB..BA header,
the hash, its identifier byte and CC; the signature is the smaller of s
and n - s) over the fixture keys of tests/vectors/rsa/keys.txt, computed
with the interpreter's own integers and built-in digests. Messages are
fixed labels, so every run prints the same file.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

DIGEST_INFO = {
    "sha1": "3021300906052b0e03021a05000414",
    "sha224": "302d300d06096086480165030402040500041c",
    "sha256": "3031300d060960864801650304020105000420",
    "sha384": "3041300d060960864801650304020205000430",
    "sha512": "3051300d060960864801650304020305000440",
}
X931_ID = {"sha1": 0x33, "sha256": 0x34, "sha384": 0x36, "sha512": 0x35}

CASES = [
    ("two-prime 2048", "pkcs1", "sha256"),
    ("two-prime 2048", "pkcs1", "sha1"),
    ("two-prime 2048", "pkcs1", "sha512"),
    ("three-prime 3072", "pkcs1", "sha384"),
    ("unbalanced 1536", "pkcs1", "sha224"),
    ("two-prime 2048", "x931", "sha256"),
    ("three-prime 3072", "x931", "sha512"),
]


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


def block(kind, md, h, k):
    if kind == "pkcs1":
        t = bytes.fromhex(DIGEST_INFO[md]) + h
        return b"\x00\x01" + b"\xff" * (k - len(t) - 3) + b"\x00" + t
    tail = h + bytes([X931_ID[md], 0xCC])
    return b"\x6b" + b"\xbb" * (k - len(tail) - 2) + b"\xba" + tail


def main():
    keys = {c["Name"]: c for c in read_kat(os.path.join(ROOT, "tests", "vectors", "rsa", "keys.txt"))}
    print("# PKCS #1 v1.5 and ANSI X9.31 signatures with the fixture keys of")
    print("# tests/vectors/rsa/keys.txt over Hash, the digest of a fixed label;")
    print("# written by tests/rsa/pkey_method/make_vectors.py from the interpreter's")
    print("# own integers.")
    for i, (name, kind, md) in enumerate(CASES):
        key = keys[name]
        n, d = int(key["N"], 16), int(key["D"], 16)
        k = (n.bit_length() + 7) // 8
        msg = ("rsa key-operation record case %d" % i).encode()
        h = builtin_hash.new(md, msg).digest()
        s = pow(int.from_bytes(block(kind, md, h, k), "big"), d, n)
        if kind == "x931":
            s = min(s, n - s)
        print()
        print("Key = %s" % name)
        print("Padding = %s" % kind)
        print("Digest = %s" % md.upper())
        print("Hash = %s" % h.hex())
        print("Sig = %s" % s.to_bytes(k, "big").hex())


if __name__ == "__main__":
    main()
