#!/usr/bin/python3
"""ECDSA by python3-ecdsa on every short Weierstrass curve it carries.

    ecdsa_peer.py print > tests/vectors/ecdsa/ecdsa_peer.txt
        its RFC 6979 deterministic signatures (HMAC-SHA-256 nonces) over keys
        and digests fixed from SHA-256 of a label, so the printout is the
        same on every run;
    ecdsa_peer.py verify FILE
        its verdict, 1 or 0, on each line "oid Qx Qy digest r s" of FILE
        (the curve's object identifier in dotted form, the rest
        hexadecimal), one line each.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

import ecdsa
from ecdsa.ellipticcurve import Point

# By object identifier; the Edwards curves sign otherwise.
CURVES = {".".join(map(str, c.oid)): c for c in ecdsa.curves.curves
          if isinstance(c.curve, ecdsa.ellipticcurve.CurveFp)}

# Shorter and longer than every order, and each order's own length.
DIGEST_LENGTHS = (1, 20, 32, 48, 64, 80)


def stream(label, nbytes):
    out, i = b"", 0
    while len(out) < nbytes:
        out += builtin_hash.new("sha256", ("%s %d" % (label, i)).encode()).digest()
        i += 1
    return out[:nbytes]


def print_signatures():
    print("# ECDSA signatures made by python3-ecdsa (printed by tests/ec/ecdsa/ecdsa_peer.py),")
    print("# its RFC 6979 deterministic nonce with HMAC-SHA-256: the curve's object")
    print("# identifier, key d and public point (Qx, Qy), the digest signed as given")
    print("# (longer ones count by the order's leftmost bits), and (R, S); hexadecimal.")
    for oid, c in sorted(CURVES.items()):
        for length in DIGEST_LENGTHS:
            label = "%s %d" % (c.name, length)
            d = int.from_bytes(stream(label + " key", c.baselen + 8), "big") % (c.order - 1) + 1
            sk = ecdsa.SigningKey.from_secret_exponent(d, curve=c)
            h = stream(label + " digest", length)
            r, s = sk.sign_digest_deterministic(h, hashfunc=builtin_hash.constructor("sha256"), allow_truncate=True,
                                                sigencode=lambda r, s, order: (r, s))
            q = sk.get_verifying_key().pubkey.point
            print()
            print("Name = %s" % c.name)
            print("Oid = %s" % oid)
            for key, v in (("d", d), ("Qx", q.x()), ("Qy", q.y())):
                print("%s = %X" % (key, v))
            print("Digest = %s" % h.hex().upper())
            print("R = %X" % r)
            print("S = %X" % s)


def verify(path):
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            oid, qx, qy, h, r, s = line.split()
            c = CURVES[oid]
            pt = Point(c.curve, int(qx, 16), int(qy, 16), c.order)
            vk = ecdsa.VerifyingKey.from_public_point(pt, curve=c)
            try:
                ok = vk.verify_digest((int(r, 16), int(s, 16)), bytes.fromhex(h),
                                      sigdecode=lambda sig, order: sig, allow_truncate=True)
            except ecdsa.BadSignatureError:
                ok = False
            print(1 if ok else 0)


if __name__ == "__main__":
    if sys.argv[1:] == ["print"]:
        print_signatures()
    elif len(sys.argv) == 3 and sys.argv[1] == "verify":
        verify(sys.argv[2])
    else:
        sys.exit(__doc__)
