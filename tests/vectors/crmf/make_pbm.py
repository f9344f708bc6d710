#!/usr/bin/python3
"""Writes pbm.txt: password-based MAC parameters (RFC 4211, section 4.4)
encoded by python3-pyasn1-modules (rfc4211) and the MAC a pure-Python
computation gives for them: the one-way function over secret and salt,
iterated, keys an HMAC over the message. The digests and HMAC are those of
tests/support/builtin_hash.py. A case whose iteration count the receiver
must refuse carries Refused instead of Mac."""
import os
import sys

from pyasn1.codec.der import encoder
from pyasn1.type import univ
from pyasn1_modules import rfc4211

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import builtin_hash  # noqa: E402

OWF = {"sha1": "1.3.14.3.2.26", "sha256": "2.16.840.1.101.3.4.2.1"}
MAC = {
    "hmac-sha1": ("1.3.6.1.5.5.8.1.2", "sha1"),
    "hmacWithSHA1": ("1.2.840.113549.2.7", "sha1"),
    "hmacWithSHA256": ("1.2.840.113549.2.9", "sha256"),
    # A plain digest names no pseudo-random function.
    "sha256": ("2.16.840.1.101.3.4.2.1", None),
}


def algor(oid):
    a = rfc4211.rfc3280.AlgorithmIdentifier()
    a["algorithm"] = univ.ObjectIdentifier(oid)
    return a


def params(salt, owf, iterations, mac):
    p = rfc4211.PBMParameter()
    p["salt"] = univ.OctetString(salt)
    p["owf"] = algor(OWF[owf])
    p["iterationCount"] = iterations
    p["mac"] = algor(MAC[mac][0])
    return encoder.encode(p)


def pbm(salt, owf, iterations, mac, secret, msg):
    key = builtin_hash.new(owf, secret + salt).digest()
    for _ in range(iterations - 1):
        key = builtin_hash.new(owf, key).digest()
    return builtin_hash.hmac(MAC[mac][1], key, msg)


CASES = [
    # name, salt, owf, iterations, mac, secret, message, refusal
    ("cmp defaults", bytes(range(16)), "sha256", 500, "hmac-sha1", b"insta", b"protected part", None),
    ("sha1 hmacWithSHA256", b"salty", "sha1", 500, "hmacWithSHA256", b"pass phrase", b"message", None),
    ("fewest rounds", bytes(range(16)), "sha256", 100, "hmac-sha1", b"insta", b"protected part", None),
    ("most rounds", bytes(range(16)), "sha256", 100000, "hmac-sha1", b"insta", b"protected part", None),
    ("hmacWithSHA1", b"\x00" * 8, "sha256", 1000, "hmacWithSHA1", b"secret", b"", None),
    ("empty secret", b"salt", "sha256", 100, "hmac-sha1", b"", b"message", None),
    ("too few rounds", b"salt", "sha256", 99, "hmac-sha1", b"secret", b"message", "bad pbm iterationcount"),
    ("too many rounds", b"salt", "sha256", 100001, "hmac-sha1", b"secret", b"message", "bad pbm iterationcount"),
    ("digest as mac", b"salt", "sha256", 100, "sha256", b"secret", b"message", "unsupported algorithm"),
]


def main():
    out = ["# Made by make_pbm.py (python3-pyasn1-modules and builtin_hash.py); do not edit.", ""]
    for name, salt, owf, iterations, mac, secret, msg, refusal in CASES:
        out += [f"Name = {name}", f"Params = {params(salt, owf, iterations, mac).hex()}",
                f"Secret = {secret.hex()}", f"Msg = {msg.hex()}"]
        if refusal:
            out.append(f"Refused = {refusal}")
        else:
            out.append(f"Mac = {pbm(salt, owf, iterations, mac, secret, msg).hex()}")
        out.append("")
    with open(os.path.join(HERE, "pbm.txt"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
