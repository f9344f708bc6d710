#!/usr/bin/env python3
"""Writes digests.txt: for each certificate beside it, the SHA-1 of its
whole DER (Fingerprint), the SHA-1 of its public key's BIT STRING content
(KeyDigest), and the digest chosen by its signature algorithm (SigDigest,
named by SigDigestName; Fallback 1 when the algorithm names no digest of
its own). The interpreter's built-in digests
(tests/support/builtin_hash.py) and asn1crypto only.
usage: /usr/bin/python3 make_digests.py > digests.txt"""
import os
import sys
from pathlib import Path

from asn1crypto import x509

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

HERE = Path(__file__).resolve().parent

# Signature algorithm -> (digest, fallback).
BY_ALGORITHM = {
    "sha256_rsa": ("sha256", 0),
    "sha256_ecdsa": ("sha256", 0),
    "sha384_ecdsa": ("sha384", 0),
    "ed25519": ("sha512", 1),
    "ed448": ("shake_256", 1),
}

# SHAKE256 stands in with 64 bytes of output.
XOF_BYTES = 64


def sig_digest(cert):
    algo = cert["signature_algorithm"]
    if algo["algorithm"].native == "rsassa_pss":
        return algo["parameters"]["hash_algorithm"]["algorithm"].native, 0
    return BY_ALGORITHM[algo["algorithm"].native]


def main():
    print("# Made by make_digests.py from the certificates beside it.")
    for f in sorted(HERE.glob("*.der")):
        der = f.read_bytes()
        if ".key." in f.name:
            continue
        cert = x509.Certificate.load(der)
        key_bits = cert["tbs_certificate"]["subject_public_key_info"]["public_key"].contents[1:]
        name, fallback = sig_digest(cert)
        print()
        print("File = " + f.name)
        print("Fingerprint = " + builtin_hash.new("sha1", der).hexdigest())
        print("KeyDigest = " + builtin_hash.new("sha1", key_bits).hexdigest())
        h = builtin_hash.new(name, der)
        print("SigDigestName = " + name.replace("_", "").upper())
        print("SigDigest = " + (h.hexdigest(XOF_BYTES) if name.startswith("shake") else h.hexdigest()))
        print("Fallback = %d" % fallback)


if __name__ == "__main__":
    sys.exit(main())
