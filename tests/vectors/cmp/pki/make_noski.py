#!/usr/bin/python3
"""Writes noski_cert.der: the Ed25519 end entity's certificate without its
subject key identifier; and ra_twin_cert.der: the RA's certificate (names
and key) with another subject key identifier. Both are signed again by the
CA (sha256WithRSAEncryption, PKCS #1 v1.5 by modular power over
tests/support/builtin_hash.py), since certtool always adds the identifier
it derives from the key. Run in this folder after make_pki.sh.
"""

import os
import sys

from asn1crypto import keys, x509

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")


def resign(source, target, serial, change):
    with open(os.path.join(HERE, source), "rb") as f:
        cert = x509.Certificate.load(f.read())
    with open(os.path.join(HERE, "ca_key.der"), "rb") as f:
        der = f.read()
    try:
        ca = keys.PrivateKeyInfo.load(der)["private_key"].parsed
        ca.native
    except ValueError:
        ca = keys.RSAPrivateKey.load(der)
    tbs = cert["tbs_certificate"]
    tbs["extensions"] = x509.Extensions(change(list(tbs["extensions"])))
    tbs["serial_number"] = serial
    data = tbs.dump(force=True)
    n, d = ca["modulus"].native, ca["private_exponent"].native
    size = (n.bit_length() + 7) // 8
    t = SHA256_INFO + builtin_hash.new("sha256", data).digest()
    em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
    sig = pow(int.from_bytes(em, "big"), d, n).to_bytes(size, "big")
    out = x509.Certificate({"tbs_certificate": tbs, "signature_algorithm": {"algorithm": "sha256_rsa"},
                            "signature_value": sig})
    with open(os.path.join(HERE, target), "wb") as f:
        f.write(out.dump(force=True))


def without_kid(exts):
    return [e for e in exts if e["extn_id"].native != "key_identifier"]


def other_kid(exts):
    return [x509.Extension({"extn_id": "key_identifier", "critical": False, "extn_value": b"\x7a" * 20})
            if e["extn_id"].native == "key_identifier" else e for e in exts]


def main():
    resign("ed_cert.der", "noski_cert.der", 5, without_kid)
    resign("ra_cert.der", "ra_twin_cert.der", 13, other_kid)


if __name__ == "__main__":
    main()
