#!/usr/bin/python3
"""Writes the known-answer file of the DH key-operation record tests.

    make_vectors.py > tests/vectors/dh_pkey_method/derive.txt

Shared secrets over the RFC 5114 groups and ffdhe2048 (the numbers of
tests/vectors/ffc/named_groups.txt), computed with the interpreter's own
integers: Y = g^X mod p for both parties, Z = Yb^Xa mod p written at the
length of p. The private values are fixed labels hashed into the subgroup;
for each group the second party's label is counted up until Z starts with
a zero byte, so that the padded and the stripped secret differ. The X9.42
cases derive from such a Z with SHA-256 and the AES-128 key-wrap object as
RFC 2631 section 2.1.2 gives the derivation: KM(i) = H(Z || OtherInfo) with
OtherInfo = SEQUENCE { SEQUENCE { algorithm, counter }, [0] partyAInfo
(the keying material, when given), [2] suppPubInfo (the key-wrap key's 128
bits) }. Every run prints the same file.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import builtin_hash  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
GROUPS = ["dh_1024_160", "dh_2048_224", "dh_2048_256", "ffdhe2048"]
AES128_WRAP_OID = bytes.fromhex("0609608648016503040105")


def read_groups():
    groups, cur = {}, None
    with open(os.path.join(ROOT, "tests", "vectors", "ffc", "named_groups.txt")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            k, v = [s.strip() for s in line.split("=", 1)]
            if k == "name":
                cur = groups.setdefault(v, {})
            else:
                cur[k] = int(v, 16)
    for g in groups.values():
        g.setdefault("g", 2)
        g.setdefault("q", (g["p"] - 1) // 2)
    return groups


def private_value(label, q):
    h = builtin_hash.new("sha512", label.encode()).digest()
    return int.from_bytes(h, "big") % (q - 1) + 1


def der(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    else:
        nb = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(nb)]) + nb
    return bytes([tag]) + head + body


def x942(z, outlen, ukm):
    out, counter = b"", 1
    while len(out) < outlen:
        key_info = der(0x30, AES128_WRAP_OID + der(0x04, counter.to_bytes(4, "big")))
        parts = key_info
        if ukm is not None:
            parts += der(0xA0, der(0x04, ukm))
        parts += der(0xA2, der(0x04, (128).to_bytes(4, "big")))
        out += builtin_hash.new("sha256", z + der(0x30, parts)).digest()
        counter += 1
    return out[:outlen]


def hexn(n, size):
    return n.to_bytes(size, "big").hex().upper()


def main():
    groups = read_groups()
    print("# Shared secrets of the DH key-operation records (tests/dh/pkey_method/make_vectors.py).")
    print("# Z is the padded secret, as long as p; XA, YA belong to the context key,")
    print("# YB to the peer. X9.42 blocks derive Out from the Z of their Group.")
    x942_z = None
    for name in GROUPS:
        g = groups[name]
        p, q, gen = g["p"], g["q"], g["g"]
        size = (p.bit_length() + 7) // 8
        xa = private_value(name + " party A", q)
        ya = pow(gen, xa, p)
        i = 0
        while True:
            xb = private_value("%s party B %d" % (name, i), q)
            yb = pow(gen, xb, p)
            z = pow(yb, xa, p)
            if z < 1 << (8 * (size - 1)):
                break
            i += 1
        assert pow(ya, xb, p) == z
        print()
        print("Group = %s" % name)
        print("XA = %s" % hexn(xa, (xa.bit_length() + 7) // 8))
        print("YA = %s" % hexn(ya, size))
        print("XB = %s" % hexn(xb, (xb.bit_length() + 7) // 8))
        print("YB = %s" % hexn(yb, size))
        print("Z = %s" % hexn(z, size))
        if name == "dh_2048_224":
            x942_z = z.to_bytes(size, "big")
    for outlen, ukm in ((32, None), (16, bytes(range(1, 17))), (48, b"quorix ukm")):
        print()
        print("Group = dh_2048_224")
        print("KDF = X9.42")
        print("Digest = SHA256")
        print("Outlen = %d" % outlen)
        if ukm is not None:
            print("UKM = %s" % ukm.hex().upper())
        print("Out = %s" % x942(x942_z, outlen, ukm).hex().upper())


if __name__ == "__main__":
    main()
