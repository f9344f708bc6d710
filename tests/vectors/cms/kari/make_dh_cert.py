#!/usr/bin/python3
"""An X9.42 DH recipient: certificate and PKCS #8 key over the p, q and g of
a DSA key certtool made (DSA and X9.42 share the form of their domain
parameters), the private value drawn fresh, the certificate signed with
the P-256 key given (nothing checks that signature; it only has to be a
well-formed certificate).

usage: make_dh_cert.py DSA_KEY_DER P256_KEY_DER  (writes dh_cert.der, dh_key.der)
"""
import os
import secrets
import sys
from datetime import datetime, timezone

from asn1crypto import core, keys, x509
import ecdsa

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402


def der_int(v):
    return core.Integer(v).dump()


def _wrap(tag, body):
    n = len(body)
    if n < 0x80:
        ln = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        ln = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + ln + body


DH_OID = core.ObjectIdentifier("1.2.840.10046.2.1").dump()

dsa = keys.DSAPrivateKey.load(open(sys.argv[1], "rb").read())
p, q, g = dsa["p"].native, dsa["q"].native, dsa["g"].native
x = secrets.randbelow(q - 2) + 1
y = pow(g, x, p)
# X9.42 DomainParameters: p, g, q (in that order).
params = _wrap(0x30, der_int(p) + der_int(g) + der_int(q))
alg = _wrap(0x30, DH_OID + params)

spki = _wrap(0x30, alg + _wrap(0x03, b"\x00" + der_int(y)))
pkcs8 = _wrap(0x30, der_int(0) + alg + _wrap(0x04, der_int(x)))
open("dh_key.der", "wb").write(pkcs8)

name = x509.Name.build({"common_name": "DH Recipient"})
skid = builtin_hash.new("sha1", der_int(y)).digest()
tbs = x509.TbsCertificate({
    "version": "v3",
    "serial_number": 8004,
    "signature": {"algorithm": "sha256_ecdsa"},
    "issuer": name,
    "validity": {"not_before": x509.Time({"utc_time": datetime(2026, 1, 1, tzinfo=timezone.utc)}),
                 "not_after": x509.Time({"utc_time": datetime(2036, 12, 31, tzinfo=timezone.utc)})},
    "subject": name,
    "subject_public_key_info": keys.PublicKeyInfo.load(spki),
    "extensions": [
        {"extn_id": "key_identifier", "extn_value": skid},
        {"extn_id": "key_usage", "critical": True, "extn_value": {"key_agreement"}},
    ],
})
sk = ecdsa.SigningKey.from_der(open(sys.argv[2], "rb").read())
sig = sk.sign_deterministic(tbs.dump(), hashfunc=builtin_hash.constructor("sha256"), sigencode=ecdsa.util.sigencode_der)
cert = x509.Certificate({"tbs_certificate": tbs, "signature_algorithm": {"algorithm": "sha256_ecdsa"},
                         "signature_value": sig})
open("dh_cert.der", "wb").write(cert.dump())
