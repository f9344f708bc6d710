#!/usr/bin/python3
"""Writes verify_responses.txt: basic responses signed by an independent
responder (python3-asn1crypto for the messages, python3-ecdsa for P-256,
RSA PKCS #1 v1.5 by hand with integer arithmetic, digests from
tests/support/builtin_hash.py), one block per case (Name, Der). Times are
fixed, the signatures deterministic, so the file is made again byte for
byte. Run in this folder after make_vectors.sh and make_verify_certs.sh."""
import os
import sys
from datetime import datetime, timezone

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402
import ecdsa  # noqa: E402
from asn1crypto import core, keys, ocsp, x509  # noqa: E402

WHEN = datetime(2026, 12, 30, 12, 0, 0, tzinfo=timezone.utc)
SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")


def cert(name):
    return x509.Certificate.load(open(name + "_cert.der", "rb").read())


def key_bits(c):
    return c["tbs_certificate"]["subject_public_key_info"]["public_key"].contents[1:]


def cert_id(subject, issuer, digest="sha1"):
    return ocsp.CertId({
        "hash_algorithm": {"algorithm": digest, "parameters": core.Null()},
        "issuer_name_hash": builtin_hash.new(digest, issuer["tbs_certificate"]["subject"].dump()).digest(),
        "issuer_key_hash": builtin_hash.new(digest, key_bits(issuer)).digest(),
        "serial_number": subject.serial_number})


def ec_signer(name):
    secret = keys.ECPrivateKey.load(open(name + "_key.der", "rb").read())
    sk = ecdsa.SigningKey.from_secret_exponent(secret["private_key"].native, curve=ecdsa.NIST256p,
                                               hashfunc=builtin_hash.constructor("sha256"))
    return "sha256_ecdsa", lambda data: sk.sign_deterministic(data, sigencode=ecdsa.util.sigencode_der)


def rsa_signer(name):
    k = keys.RSAPrivateKey.load(open(name + "_key.der", "rb").read()).native
    n, d = k["modulus"], k["private_exponent"]
    size = (n.bit_length() + 7) // 8

    def sign(data):
        t = SHA256_INFO + builtin_hash.new("sha256", data).digest()
        em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
        return pow(int.from_bytes(em, "big"), d, n).to_bytes(size, "big")
    return "sha256_rsa", sign


def basic(signer, responder_id, certs, ids):
    algorithm, sign = signer
    data = ocsp.ResponseData({
        "responder_id": responder_id, "produced_at": WHEN,
        "responses": [{"cert_id": i, "cert_status": ocsp.CertStatus(name="good", value=core.Null()),
                       "this_update": WHEN} for i in ids]})
    return ocsp.BasicOCSPResponse({"tbs_response_data": data, "signature_algorithm": {"algorithm": algorithm},
                                   "signature": sign(data.dump()), "certs": certs}).dump()


def by_name(c):
    return ocsp.ResponderId(name="by_name", value=c.subject)


def by_key(c, length=20):
    return ocsp.ResponderId(name="by_key", value=builtin_hash.new("sha1", key_bits(c)).digest()[:length])


ca, leaf, other, responder = cert("ca"), cert("leaf"), cert("other"), cert("responder")
nosign, nocheck, ca2, leaf2, responder2 = cert("nosign"), cert("nocheck"), cert("ca2"), cert("leaf2"), cert("responder2")
responder_rsa = cert("responder_rsa")
leaf_id = cert_id(leaf, ca)
cases = [
    ("direct_ca", basic(rsa_signer("ca"), by_name(ca), [ca], [leaf_id])),
    ("delegated", basic(ec_signer("responder"), by_key(responder), [responder], [leaf_id])),
    ("delegated_rsa", basic(rsa_signer("responder_rsa"), by_name(responder_rsa), [responder_rsa], [leaf_id])),
    ("delegated_nosign", basic(ec_signer("nosign"), by_name(nosign), [nosign], [leaf_id])),
    ("delegated_nocheck", basic(ec_signer("nocheck"), by_key(nocheck), [nocheck], [leaf_id])),
    ("forged", basic(ec_signer("other"), by_name(responder), [responder], [leaf_id])),
    ("two_issuers", basic(rsa_signer("ca"), by_name(ca), [ca], [leaf_id, cert_id(leaf2, ca2)])),
    ("mixed_hash", basic(rsa_signer("ca"), by_name(ca), [ca], [leaf_id, cert_id(other, ca, "sha256")])),
    ("no_single", basic(rsa_signer("ca"), by_name(ca), [ca], [])),
    ("key_id_19", basic(ec_signer("responder"), by_key(responder, 19), [responder], [leaf_id])),
    ("chain_ca2", basic(ec_signer("responder2"), by_name(responder2), [responder2, ca2], [cert_id(leaf2, ca2)])),
]
with open("verify_responses.txt", "w") as out:
    out.write("# Made by make_verify.py: basic responses of an independent responder.\n")
    for name, der in cases:
        out.write("\nName = %s\nDer = %s\n" % (name, der.hex()))
