#!/usr/bin/env python3
"""An independent reference for the SM2 signature tests, in plain integers.

SM3 (GB/T 32905) and the curve arithmetic are written out here from the
standards, so nothing of the library under test is used. The script checks
the GB/T 32918.2 example as typed in tests/vectors/sm2/sm2_sign_example.txt
(the public key from the private key, Z, e, r = (e + x1) mod n from the
given k, and s verifying), then prints the fixed-nonce signatures on the
sm2p256v1 curve that tests/vectors/sm2/sm2_sign_sm2p256v1.txt holds.

usage: sm2_sign_reference.py [VECTOR_DIR] > sm2_sign_sm2p256v1.txt
"""
import os
import sys

MASK = 0xFFFFFFFF


def rotl(x, n):
    n %= 32
    return ((x << n) | (x >> (32 - n))) & MASK


def sm3(data):
    v = [0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
         0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E]
    msg = bytes(data) + b"\x80"
    msg += b"\x00" * ((56 - len(msg)) % 64) + (8 * len(data)).to_bytes(8, "big")
    p0 = lambda x: x ^ rotl(x, 9) ^ rotl(x, 17)
    p1 = lambda x: x ^ rotl(x, 15) ^ rotl(x, 23)
    for off in range(0, len(msg), 64):
        w = [int.from_bytes(msg[off + 4 * i:off + 4 * i + 4], "big") for i in range(16)]
        for j in range(16, 68):
            w.append(p1(w[j - 16] ^ w[j - 9] ^ rotl(w[j - 3], 15)) ^ rotl(w[j - 13], 7) ^ w[j - 6])
        w1 = [w[j] ^ w[j + 4] for j in range(64)]
        a, b, c, d, e, f, g, h = v
        for j in range(64):
            t = 0x79CC4519 if j < 16 else 0x7A879D8A
            ss1 = rotl((rotl(a, 12) + e + rotl(t, j)) & MASK, 7)
            ss2 = ss1 ^ rotl(a, 12)
            ff = a ^ b ^ c if j < 16 else (a & b) | (a & c) | (b & c)
            gg = e ^ f ^ g if j < 16 else (e & f) | (~e & MASK & g)
            tt1 = (ff + d + ss2 + w1[j]) & MASK
            tt2 = (gg + h + ss1 + w[j]) & MASK
            a, b, c, d = tt1, a, rotl(b, 9), c
            e, f, g, h = p0(tt2), e, rotl(f, 19), g
        v = [x ^ y for x, y in zip(v, [a, b, c, d, e, f, g, h])]
    return b"".join(x.to_bytes(4, "big") for x in v)


class Curve:
    def __init__(self, p, a, b, gx, gy, n):
        self.p, self.a, self.b, self.g, self.n = p, a, b, (gx, gy), n
        assert (gy * gy - gx ** 3 - a * gx - b) % p == 0, "G is on the curve"
        assert self.mul(n, self.g) is None, "n G = O"

    def add(self, P, Q):
        if P is None:
            return Q
        if Q is None:
            return P
        p = self.p
        if P[0] == Q[0]:
            if (P[1] + Q[1]) % p == 0:
                return None
            lam = (3 * P[0] * P[0] + self.a) * pow(2 * P[1], -1, p) % p
        else:
            lam = (Q[1] - P[1]) * pow(Q[0] - P[0], -1, p) % p
        x = (lam * lam - P[0] - Q[0]) % p
        return (x, (lam * (P[0] - x) - P[1]) % p)

    def mul(self, k, P):
        R = None
        for bit in bin(k)[2:]:
            R = self.add(R, R)
            if bit == "1":
                R = self.add(R, P)
        return R

    def z(self, ident, pub):
        L = (self.p.bit_length() + 7) // 8
        parts = [self.a, self.b, self.g[0], self.g[1], pub[0], pub[1]]
        entl = (8 * len(ident)).to_bytes(2, "big")
        return sm3(entl + ident + b"".join(v.to_bytes(L, "big") for v in parts))

    def sign(self, d, k, e):
        x1 = self.mul(k, self.g)[0]
        r = (e + x1) % self.n
        s = pow(1 + d, -1, self.n) * (k - r * d) % self.n
        assert r != 0 and r + k != self.n and s != 0
        return r, s

    def verifies(self, pub, e, r, s):
        t = (r + s) % self.n
        pt = self.add(self.mul(s, self.g), self.mul(t, pub))
        return pt is not None and (e + pt[0]) % self.n == r


def read_cases(path):
    cases, cur = [], {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                if cur:
                    cases.append(cur)
                    cur = {}
                continue
            key, _, value = line.partition("=")
            cur[key.strip()] = value.strip()
    if cur:
        cases.append(cur)
    return cases


def h(c, key):
    return int(c[key], 16)


def check_example(c):
    curve = Curve(h(c, "P"), h(c, "A"), h(c, "B"), h(c, "Gx"), h(c, "Gy"), h(c, "N"))
    pub = curve.mul(h(c, "D"), curve.g)
    assert pub == (h(c, "Px"), h(c, "Py")), "public key from the private key"
    ident = c["Id"].encode()
    z = curve.z(ident, pub)
    assert z.hex().upper() == c["Z"], "Z"
    e = int.from_bytes(sm3(z + c["Message"].encode()), "big")
    assert e == h(c, "E"), "e"
    assert curve.sign(h(c, "D"), h(c, "K"), e) == (h(c, "R"), h(c, "S")), "r and s from k"
    assert curve.verifies(pub, e, h(c, "R"), h(c, "S")), "s verifies"


# sm2p256v1 as GM/T 0006 gives it.
SM2P256V1 = dict(
    p=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF,
    a=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC,
    b=0x28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93,
    gx=0x32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7,
    gy=0xBC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0,
    n=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123)

# Keys, nonces, identities and messages of our own choosing: one with a
# 16-byte identity, one with the empty identity (ENTL = 0), and one whose
# public x has a leading zero byte that Z must keep.
FIXED = [
    dict(d=0x3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8,
         k=0x59276E27D506861A16680F3AD9C02DCCEF3CC1FA3CDBE4CE6D54B80DEAC1BC21,
         ident=b"1234567812345678", msg=b"message digest"),
    dict(d=0x3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8,
         k=0x0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF,
         ident=b"", msg=b"abc"),
    dict(d=None,
         k=0x7E57AB1E5EEDC0DEF00DFACE0FF1CE5CA1AB1E5EEDC0DEF00DFACE0FF1CE5C,
         ident=b"ALICE123@YAHOO.COM", msg=b"leading zero"),
]


def short_x_key(curve):
    """The first d from a fixed start whose public x is below 2^248."""
    d = 0x1000000000000000000000000000000000000000000000000000000000000001
    while True:
        pub = curve.mul(d, curve.g)
        if pub[0] < 1 << 248:
            return d
        d += 1


def main():
    assert sm3(b"abc").hex() == "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"
    vectors = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "vectors", "sm2")
    for c in read_cases(os.path.join(vectors, "sm2_sign_example.txt")):
        check_example(c)
    c = SM2P256V1
    curve = Curve(c["p"], c["a"], c["b"], c["gx"], c["gy"], c["n"])
    print("# Fixed-nonce SM2 signatures with SM3 on sm2p256v1, printed by")
    print("# tests/sm2/sign/sm2_sign_reference.py (plain integers and its own SM3).")
    for f in FIXED:
        d = f["d"] if f["d"] is not None else short_x_key(curve)
        pub = curve.mul(d, curve.g)
        z = curve.z(f["ident"], pub)
        e = int.from_bytes(sm3(z + f["msg"]), "big")
        r, s = curve.sign(d, f["k"], e)
        assert curve.verifies(pub, e, r, s)
        print()
        for key, value in (("D", d), ("Px", pub[0]), ("Py", pub[1])):
            print("%s = %064X" % (key, value))
        print(("Id = %s" % f["ident"].decode()).rstrip())
        print("Message = %s" % f["msg"].decode())
        print("K = %064X" % f["k"])
        print("Z = %s" % z.hex().upper())
        print("E = %064X" % e)
        print("R = %064X" % r)
        print("S = %064X" % s)


if __name__ == "__main__":
    main()
