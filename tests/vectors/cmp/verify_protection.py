#!/usr/bin/python3
"""Checks the protection of a DER PKIMessage independently of the toolkit.

The protected part is the SEQUENCE of the message's header and body exactly
as they were sent (their bytes cut from the message, not re-encoded); the
message itself is read with python3-pyasn1-modules (rfc4210). A
password-based MAC is recomputed in pure Python over tests/support/
builtin_hash.py; a signature is checked with the key of the first
certificate in extraCerts: P-256 with python3-ecdsa, RSA (PKCS #1 v1.5) by
modular power, Ed25519 with python3-ecdsa fed the built-in SHA-512.

Prints one line naming what was checked ("pbm sha256 hmac-sha1 500 salt=16",
"ecdsa-with-SHA256", ...) and exits 0 when the protection holds, 1 when not.

usage: verify_protection.py MESSAGE_FILE [SECRET_HEX]
"""

import os
import sys

import ecdsa
import ecdsa.eddsa
from asn1crypto import keys
from ecdsa.util import sigdecode_der
from pyasn1.codec.der import decoder, encoder
from pyasn1_modules import rfc4210, rfc4211

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import builtin_hash  # noqa: E402

# python3-ecdsa's Ed25519 hashes with hashlib; the reference takes the
# interpreter's own SHA-512 instead.
ecdsa.eddsa.curve_ed25519._CurveEdTw__hash_func = lambda data: builtin_hash.new("sha512", data).digest()

PBM = "1.2.840.113533.7.66.13"
OWF = {"1.3.14.3.2.26": "sha1", "2.16.840.1.101.3.4.2.1": "sha256", "2.16.840.1.101.3.4.2.2": "sha384",
       "2.16.840.1.101.3.4.2.3": "sha512"}
MAC = {"1.3.6.1.5.5.8.1.2": ("hmac-sha1", "sha1"), "1.2.840.113549.2.7": ("hmacWithSHA1", "sha1"),
       "1.2.840.113549.2.9": ("hmacWithSHA256", "sha256"), "1.2.840.113549.2.10": ("hmacWithSHA384", "sha384")}
SIG = {"1.2.840.10045.4.3.2": ("ecdsa-with-SHA256", "ecdsa", "sha256"),
       "1.2.840.10045.4.3.3": ("ecdsa-with-SHA384", "ecdsa", "sha384"),
       "1.2.840.113549.1.1.11": ("sha256WithRSAEncryption", "rsa", "sha256"),
       "1.2.840.113549.1.1.12": ("sha384WithRSAEncryption", "rsa", "sha384"),
       "1.3.101.112": ("ED25519", "ed25519", None)}
DIGEST_INFO = {"sha256": bytes.fromhex("3031300d060960864801650304020105000420"),
               "sha384": bytes.fromhex("3041300d060960864801650304020205000430")}


def tlv(der, pos):
    """(start of the value, end of the element) of the element at pos."""
    n = der[pos + 1]
    start = pos + 2
    if n & 0x80:
        count = n & 0x7F
        n = int.from_bytes(der[start:start + count], "big")
        start += count
    return start, start + n


def protected_part(der):
    body_start, _ = tlv(der, 0)
    _, header_end = tlv(der, body_start)
    _, body_end = tlv(der, header_end)
    content = der[body_start:body_end]
    return seq(content)


def seq(content):
    length = len(content)
    if length < 0x80:
        return bytes([0x30, length]) + content
    size = (length.bit_length() + 7) // 8
    return bytes([0x30, 0x80 | size]) + length.to_bytes(size, "big") + content


def readable(der):
    """The message with an rp body (whose CertId the installed module cannot
    read) swapped for a pkiconf; header, protection and extraCerts, all this
    check reads, stay as they are."""
    start, _ = tlv(der, 0)
    _, header_end = tlv(der, start)
    if der[header_end] != 0xA0 | 12:
        return der
    _, body_end = tlv(der, header_end)
    return seq(der[start:header_end] + b"\xb3\x02\x05\x00" + der[body_end:])


def check_pbm(alg, data, protection, secret):
    params = decoder.decode(bytes(alg["parameters"]), asn1Spec=rfc4211.PBMParameter())[0]
    salt = params["salt"].asOctets()
    owf = OWF[str(params["owf"]["algorithm"])]
    mac_name, mac_digest = MAC[str(params["mac"]["algorithm"])]
    count = int(params["iterationCount"])
    key = builtin_hash.new(owf, secret + salt).digest()
    for _ in range(count - 1):
        key = builtin_hash.new(owf, key).digest()
    ok = builtin_hash.hmac(mac_digest, key, data) == protection
    return f"pbm {owf} {mac_name} {count} salt={len(salt)}", ok


def check_signature(oid, msg, data, sig):
    name, kind, digest_name = SIG[oid]
    cert = msg["extraCerts"][0]
    info = keys.PublicKeyInfo.load(encoder.encode(cert["tbsCertificate"]["subjectPublicKeyInfo"]))
    if kind == "rsa":
        pub = info["public_key"].parsed
        n, e = pub["modulus"].native, pub["public_exponent"].native
        size = (n.bit_length() + 7) // 8
        t = DIGEST_INFO[digest_name] + builtin_hash.new(digest_name, data).digest()
        em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
        return name, pow(int.from_bytes(sig, "big"), e, n).to_bytes(size, "big") == em
    try:
        if kind == "ecdsa":
            vk = ecdsa.VerifyingKey.from_der(info.dump())
            return name, vk.verify_digest(sig, builtin_hash.new(digest_name, data).digest(), sigdecode=sigdecode_der,
                                             allow_truncate=True)
        vk = ecdsa.VerifyingKey.from_string(info["public_key"].native, curve=ecdsa.Ed25519)
        return name, vk.verify(sig, data)
    except ecdsa.BadSignatureError:
        return name, False


def main():
    with open(sys.argv[1], "rb") as f:
        der = f.read()
    msg, rest = decoder.decode(readable(der), asn1Spec=rfc4210.PKIMessage())
    if rest:
        sys.exit("trailing bytes after the PKIMessage")
    alg = msg["header"]["protectionAlg"]
    protection = msg["protection"].asOctets()
    data = protected_part(der)
    oid = str(alg["algorithm"])
    if oid == PBM:
        what, ok = check_pbm(alg, data, protection, bytes.fromhex(sys.argv[2]))
    else:
        what, ok = check_signature(oid, msg, data, protection)
    print(what)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
