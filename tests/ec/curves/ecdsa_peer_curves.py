#!/usr/bin/python3
"""Prints the short-Weierstrass curves that python3-ecdsa carries, in the
test-vector format, for the built-in curve table's comparison:
    /usr/bin/python3 tests/ec/curves/ecdsa_peer_curves.py > tests/vectors/ec/curves_ecdsa_peer.txt
"""
import ecdsa.curves

# The peer's names for the toolkit's identifiers.
IDS = {"NIST192p": 409, "NIST224p": 713, "NIST256p": 415, "NIST384p": 715, "NIST521p": 716,
       "SECP256k1": 714, "SECP112r1": 704, "SECP112r2": 705, "SECP128r1": 706,
       "SECP160r1": 709, "BRAINPOOLP160r1": 921, "BRAINPOOLP192r1": 923,
       "BRAINPOOLP224r1": 925, "BRAINPOOLP256r1": 927, "BRAINPOOLP320r1": 929,
       "BRAINPOOLP384r1": 931, "BRAINPOOLP512r1": 933}

print("# Curve parameters as python3-ecdsa carries them (printed by")
print("# tests/ec/curves/ecdsa_peer_curves.py); hexadecimal, a reduced mod p.")
for c in ecdsa.curves.curves:
    if c.name not in IDS:
        continue
    cv, g = c.curve, c.generator
    p = cv.p()
    print()
    print("Name = %s" % c.name)
    print("Nid = %d" % IDS[c.name])
    for k, v in (("p", p), ("a", cv.a() % p), ("b", cv.b() % p), ("Gx", g.x()), ("Gy", g.y()),
                 ("n", g.order())):
        print("%s = %X" % (k, v))
