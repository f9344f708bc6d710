#!/usr/bin/python3
# Prints tests/vectors/ec_keymgmt/key_validation.txt: key pairs and public
# keys computed by python3-ecdsa (an independent implementation), then the
# same keys spoilt by hand. Run with the system interpreter, which has the
# module: /usr/bin/python3 ec_key_vectors.py > key_validation.txt
import os
import sys

from ecdsa import NIST224p, NIST256p, NIST384p, NIST521p, SECP256k1, SigningKey

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

CURVES = [("P-224", NIST224p), ("P-256", NIST256p), ("P-384", NIST384p), ("P-521", NIST521p),
          ("secp256k1", SECP256k1)]


def priv_of(name, label):
    # Fixed scalars, so that the file is the same on every run.
    curve = dict(CURVES)[name]
    digest = builtin_hash.new("sha512", (name + label).encode()).digest() * 2
    return int.from_bytes(digest, "big") % (curve.order - 1) + 1


def width(curve):
    return (curve.curve.p().bit_length() + 7) // 8


def point(curve, d):
    vk = SigningKey.from_secret_exponent(d, curve=curve).get_verifying_key()
    return vk.pubkey.point.x(), vk.pubkey.point.y()


def hexw(v, n):
    return format(v, "0%dX" % (2 * n))


def case(comment, curve, result, pub, priv=None):
    if comment:
        print("# " + comment)
    print("Curve = " + curve)
    if priv is not None:
        print("Priv = " + priv)
    print("Pub = " + pub)
    print("Result = " + result)
    print()


print("# Key pairs and public keys for the key manager's import and validation:")
print("# the valid ones computed by python3-ecdsa 0.18 (an independent")
print("# implementation) from fixed scalars, the invalid ones the same keys")
print("# spoilt by hand (tests/providers/keymgmt/ec/ec_key_vectors.py prints")
print("# this file). Pub is the SEC 1 point encoding, Priv the scalar (hex).")
print()
for name, curve in CURVES:
    n = width(curve)
    d = priv_of(name, "pair")
    x, y = point(curve, d)
    case(None, name, "valid", "04" + hexw(x, n) + hexw(y, n), hexw(d, (curve.order.bit_length() + 7) // 8))
    case(None, name, "valid", ("03" if y & 1 else "02") + hexw(x, n))

name, curve = "P-256", NIST256p
n = width(curve)
p = curve.curve.p()
order = curve.order
d = priv_of(name, "pair")
x, y = point(curve, d)
d2 = priv_of(name, "other")
x2, y2 = point(curve, d2)
case("Off the curve: y + 1.", name, "invalid", "04" + hexw(x, n) + hexw((y + 1) % p, n))
case("An x-coordinate that is not below p: p itself.", name, "invalid", "04" + hexw(p, n) + hexw(y, n))
case("One byte short.", name, "invalid", ("04" + hexw(x, n) + hexw(y, n))[:-2])
case("One byte too many.", name, "invalid", "04" + hexw(x, n) + hexw(y, n) + "00")
case("The point at infinity.", name, "invalid", "00")
case("An unknown form byte.", name, "invalid", "05" + hexw(x, n) + hexw(y, n))
case("A compressed x that has no point: x such that x^3 + ax + b is no square.", name, "invalid",
     "02" + hexw(next(t for t in range(1, 100)
                      if pow((t ** 3 - 3 * t + curve.curve.b()) % p, (p - 1) // 2, p) == p - 1), n))
x384, y384 = point(NIST384p, priv_of("P-384", "pair"))
case("A P-384 point handed over as a P-256 key.", name, "invalid", "04" + hexw(x384, 48) + hexw(y384, 48))
case("A scalar that is not the point's.", name, "invalid", "04" + hexw(x2, n) + hexw(y2, n), hexw(d, 32))
case("Scalar 0.", name, "invalid", "04" + hexw(x, n) + hexw(y, n), hexw(0, 32))
case("Scalar n, whose point is the point at infinity; G stands for the point.", name, "invalid",
     "04" + hexw(curve.generator.x(), n) + hexw(curve.generator.y(), n), hexw(order, 32))
case("Scalar n + 1, which names G modulo n.", name, "invalid",
     "04" + hexw(curve.generator.x(), n) + hexw(curve.generator.y(), n), hexw(order + 1, 32))
case("Scalar n - 1, the largest there is.", name, "valid",
     "04" + hexw(point(curve, order - 1)[0], n) + hexw(point(curve, order - 1)[1], n), hexw(order - 1, 32))
case("Scalar 1: the generator.", name, "valid",
     "04" + hexw(curve.generator.x(), n) + hexw(curve.generator.y(), n), hexw(1, 32))
