#!/usr/bin/python3
"""Prints ECDH agreements computed by python3-ecdsa on its brainpool r1 curves
and secp256k1, in the test-vector format:
    /usr/bin/python3 tests/ec/ecdh/ecdh_ecdsa_peer.py > tests/vectors/ecdh/ecdh_ecdsa_peer.txt
The private scalars are fixed (from SHA-256 of a label) so the printout is
the same on every run.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

import ecdsa
from ecdsa.ecdh import ECDH

IDS = {"BRAINPOOLP160r1": 921, "BRAINPOOLP192r1": 923, "BRAINPOOLP224r1": 925,
       "BRAINPOOLP256r1": 927, "BRAINPOOLP320r1": 929, "BRAINPOOLP384r1": 931,
       "BRAINPOOLP512r1": 933, "SECP256k1": 714}


def scalar(curve, label):
    n = curve.order
    h = b""
    i = 0
    while len(h) * 8 < n.bit_length() + 64:
        h += builtin_hash.new("sha256", ("%s %s %d" % (curve.name, label, i)).encode()).digest()
        i += 1
    return int.from_bytes(h, "big") % (n - 1) + 1


print("# ECDH as python3-ecdsa computes it (printed by tests/ec/ecdh/ecdh_ecdsa_peer.py):")
print("# own private scalar d, the peer's public point (Qx, Qy) and the shared")
print("# secret Z, the x-coordinate of d*Q; hexadecimal.")
for c in ecdsa.curves.curves:
    if c.name not in IDS:
        continue
    own = ecdsa.SigningKey.from_secret_exponent(scalar(c, "own"), curve=c)
    peer = ecdsa.SigningKey.from_secret_exponent(scalar(c, "peer"), curve=c)
    ecdh = ECDH(curve=c, private_key=own)
    ecdh.load_received_public_key(peer.get_verifying_key())
    q = peer.get_verifying_key().pubkey.point
    print()
    print("Name = %s" % c.name)
    print("Nid = %d" % IDS[c.name])
    print("d = %X" % own.privkey.secret_multiplier)
    print("Qx = %X" % q.x())
    print("Qy = %X" % q.y())
    print("Z = %s" % ecdh.generate_sharedsecret_bytes().hex().upper())
