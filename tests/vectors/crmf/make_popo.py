#!/usr/bin/python3
"""Request messages and encrypted values made in Python, and a checker of
request signatures made by the toolkit.

make: writes popo.txt, requests (python3-pyasn1-modules, rfc4211) whose
signature proof was made here (P-256 with python3-ecdsa, RSA PKCS #1 v1.5
by modular power; the CMP peer also signs with Ed25519 through
tests/support/ed25519_signer.py) or whose proof is broken on purpose, one block per case
(Name, Key, Msgs, Accept, then Verified = 1 or Fails with the CRMF reason,
0 when only the verifier's own errors follow); and encval.txt,
EncryptedValues holding a certificate under AES-128-CBC with the key sent
by RSA v1.5 key transport (the AES and RSA of
tests/vectors/pkcs7/make_enveloped.py), one block per case (Name, Key,
Value, SymmKey, then Cert or Fails).

verify FILE: reads one request message (CertReqMsg, DER) made elsewhere,
takes the CertRequest out of it as pyasn1 encodes it, and checks its
signature against the template's key; exit status 0 when it holds.

The digests are those of tests/support/builtin_hash.py."""
import os
import sys

import ecdsa
from asn1crypto import keys
from ecdsa.util import sigdecode_der, sigencode_der
from pyasn1.codec.der import decoder, encoder
from pyasn1.type import univ
from pyasn1_modules import rfc2459, rfc4211

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "cmp"))
sys.path.insert(0, os.path.join(HERE, "..", "pkcs7"))
import builtin_hash  # noqa: E402
import ed25519_signer  # noqa: E402
import make_enveloped as env  # noqa: E402
import make_messages as mm  # noqa: E402

RSA_SHA256 = "1.2.840.113549.1.1.11"
ECDSA_SHA256 = "1.2.840.10045.4.3.2"
ED25519 = "1.3.101.112"
RSA_ENCRYPTION = "1.2.840.113549.1.1.1"
AES128_CBC = "2.16.840.1.101.3.4.1.2"
SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")


def fixture(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def private_key(name):
    """(kind, private record) of a key file certtool wrote."""
    der = fixture(name)
    try:
        info = keys.PrivateKeyInfo.load(der)
        info.native
        return info.algorithm, info["private_key"].parsed
    except ValueError:
        pass
    try:
        k = keys.RSAPrivateKey.load(der)
        k.native
        return "rsa", k
    except ValueError:
        k = keys.ECPrivateKey.load(der)
        return "ec", k


def spki_der(name):
    kind, k = private_key(name)
    if kind == "rsa":
        pub = keys.RSAPublicKey({"modulus": k["modulus"].native, "public_exponent": k["public_exponent"].native})
        return keys.PublicKeyInfo.wrap(pub, "rsa").dump()
    sk = ecdsa.SigningKey.from_secret_exponent(k["private_key"].native, curve=ecdsa.NIST256p)
    return sk.get_verifying_key().to_der()


def sign(name, data):
    """(signature algorithm, signature) over data with the named key."""
    kind, k = private_key(name)
    if kind == "ed25519":
        return ED25519, ed25519_signer.signer(k.native)(data)
    digest = builtin_hash.new("sha256", data).digest()
    if kind == "rsa":
        n, d = k["modulus"].native, k["private_exponent"].native
        size = (n.bit_length() + 7) // 8
        t = SHA256_INFO + digest
        em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
        return RSA_SHA256, pow(int.from_bytes(em, "big"), d, n).to_bytes(size, "big")
    sk = ecdsa.SigningKey.from_secret_exponent(k["private_key"].native, curve=ecdsa.NIST256p)
    return ECDSA_SHA256, sk.sign_digest(digest, sigencode=sigencode_der)


def spki(name):
    return decoder.decode(spki_der(name), asn1Spec=rfc2459.SubjectPublicKeyInfo())[0]


def cert_request(key, subject=True, public_key=True, rid=0):
    r = rfc4211.CertRequest()
    r["certReqId"] = rid
    t = rfc4211.CertTemplate()
    if subject:
        mm.setp(t, "subject", mm.CERT["tbsCertificate"]["subject"])
    if public_key:
        mm.setp(t, "publicKey", spki(key))
    r["certTemplate"] = t
    return r


def signing_key(alg, sig, pop_input=None):
    ps = mm.field(rfc4211.ProofOfPossession(), "signature")
    if pop_input is not None:
        mm.setp(ps, "poposkInput", pop_input)
    ps["algorithmIdentifier"] = mm.put(rfc4211.rfc3280.AlgorithmIdentifier(), mm.algor(alg))
    ps["signature"] = univ.BitString(hexValue=sig.hex())
    return ps


def message(req, popo_kind=None, popo_value=None):
    m = rfc4211.CertReqMsg()
    m["certReq"] = req
    if popo_kind is not None:
        p = rfc4211.ProofOfPossession()
        mm.setp(p, popo_kind, popo_value)
        m["popo"] = p
    msgs = rfc4211.CertReqMessages()
    msgs.append(m)
    return encoder.encode(msgs)


def signed(key, req):
    alg, sig = sign(key, encoder.encode(req))
    return message(req, "signature", signing_key(alg, sig))


def with_input(key, input_key, subject=False):
    """A proof signed over its own input, which names input_key."""
    pi = mm.field(rfc4211.POPOSigningKey(), "poposkInput")
    auth = mm.field(pi, "authInfo")
    sender = mm.field(auth, "sender")
    mm.setp(sender, "directoryName", mm.CERT["tbsCertificate"]["subject"])
    auth["sender"] = sender
    pi["authInfo"] = auth
    pi["publicKey"] = mm.put(mm.field(pi, "publicKey"), spki(input_key))
    # The signature covers the input as a plain SEQUENCE, without its [0].
    untagged = b"\x30" + encoder.encode(pi)[1:]
    alg, sig = sign(key, untagged)
    return message(cert_request(key, subject=subject), "signature", signing_key(alg, sig, pi))


def priv_key_popo():
    pk = mm.field(rfc4211.ProofOfPossession(), "keyEncipherment")
    sub = mm.field(pk, "subsequentMessage")
    pk["subsequentMessage"] = sub.clone(0)
    return pk


def tampered():
    req = cert_request("rsa_key.der")
    alg, sig = sign("rsa_key.der", encoder.encode(req))
    req["certReqId"] = 1
    return message(req, "signature", signing_key(alg, sig))


def popo_cases():
    return [
        ("rsa signed in python", "rsa_key.der", signed("rsa_key.der", cert_request("rsa_key.der")), 0, "1", None),
        ("p256 signed in python", "p256_key.der", signed("p256_key.der", cert_request("p256_key.der")), 0, "1",
         None),
        ("signed over its own input", "p256_key.der", with_input("p256_key.der", "p256_key.der"), 0, "1", None),
        ("input names another key", "p256_key.der", with_input("p256_key.der", "rsa_key.der"), 0, None, 117),
        ("template without subject", "rsa_key.der",
         signed("rsa_key.der", cert_request("rsa_key.der", subject=False)), 0, None, 119),
        ("template without key", "rsa_key.der",
         signed("rsa_key.der", cert_request("rsa_key.der", public_key=False)), 0, None, 118),
        ("request changed after signing", "rsa_key.der", tampered(), 0, None, 0),
        ("ra verified, not accepted", "rsa_key.der",
         message(cert_request("rsa_key.der"), "raVerified", univ.Null("")), 0, None, 120),
        ("ra verified, accepted", "rsa_key.der",
         message(cert_request("rsa_key.der"), "raVerified", univ.Null("")), 1, "1", None),
        ("key encipherment", "rsa_key.der", message(cert_request("rsa_key.der"), "keyEncipherment", priv_key_popo()),
         1, None, 116),
        ("key agreement", "rsa_key.der", message(cert_request("rsa_key.der"), "keyAgreement", priv_key_popo()), 1,
         None, 116),
        ("no proof", "rsa_key.der", message(cert_request("rsa_key.der")), 1, None, 121),
    ]


def encrypted_value(recipient, iv, plain, symm_oid=AES128_CBC, iv_sent=None):
    kind, k = private_key(recipient)
    symm_key = os.urandom(16)
    pub = keys.RSAPublicKey({"modulus": k["modulus"].native, "public_exponent": k["public_exponent"].native})
    ev = rfc4211.EncryptedValue()
    symm = mm.algor(symm_oid)
    symm["parameters"] = univ.OctetString(iv if iv_sent is None else iv_sent)
    mm.setp(ev, "symmAlg", symm)
    mm.setp(ev, "encSymmKey", univ.BitString(hexValue=env.rsa_encrypt(pub, symm_key).hex()))
    mm.setp(ev, "keyAlg", mm.algor(RSA_ENCRYPTION))
    ev["encValue"] = univ.BitString(hexValue=env.cbc_encrypt(symm_key, list(iv), plain).hex())
    return encoder.encode(ev), symm_key


def encval_cases():
    cert = fixture("leaf_cert.der")
    iv = os.urandom(16)
    out = []
    ev, key = encrypted_value("rsa_key.der", iv, cert)
    out.append(("certificate for the recipient", "rsa_key.der", ev, key, cert.hex(), None))
    out.append(("another recipient's key", "other_rsa_key.der", ev, key, None, "any"))
    ev, key = encrypted_value("rsa_key.der", iv, cert, iv_sent=iv[:8])
    out.append(("iv of eight bytes", "rsa_key.der", ev, key, None, 101))
    ev, key = encrypted_value("rsa_key.der", iv, os.urandom(200))
    out.append(("plaintext not a certificate", "rsa_key.der", ev, key, None, 104))
    ev, key = encrypted_value("rsa_key.der", iv, cert, symm_oid="1.3.6.1.4.1.55555.1")
    out.append(("unknown cipher", "rsa_key.der", ev, key, None, 114))
    return out


def make():
    lines = ["# Made by make_popo.py (python3-pyasn1-modules, python3-ecdsa); do not edit.", ""]
    for name, key, msgs, accept, verified, fails in popo_cases():
        lines += [f"Name = {name}", f"Key = {key}", f"Msgs = {msgs.hex()}", f"Accept = {accept}"]
        lines.append(f"Verified = {verified}" if verified else f"Fails = {fails}")
        lines.append("")
    with open(os.path.join(HERE, "popo.txt"), "w") as f:
        f.write("\n".join(lines))
    lines = ["# Made by make_popo.py (python3-pyasn1-modules, AES and RSA of make_enveloped.py); do not edit.", ""]
    for name, key, ev, symm_key, cert, fails in encval_cases():
        lines += [f"Name = {name}", f"Key = {key}", f"Value = {ev.hex()}", f"SymmKey = {symm_key.hex()}"]
        lines.append(f"Cert = {cert}" if cert else f"Fails = {fails}")
        lines.append("")
    with open(os.path.join(HERE, "encval.txt"), "w") as f:
        f.write("\n".join(lines))


def rsa_verify(pub, data, sig):
    n, e = pub["modulus"].native, pub["public_exponent"].native
    size = (n.bit_length() + 7) // 8
    t = SHA256_INFO + builtin_hash.new("sha256", data).digest()
    em = b"\x00\x01" + b"\xff" * (size - len(t) - 3) + b"\x00" + t
    return pow(int.from_bytes(sig, "big"), e, n).to_bytes(size, "big") == em


def verify(path):
    with open(path, "rb") as f:
        msg = decoder.decode(f.read(), asn1Spec=rfc4211.CertReqMsg())[0]
    data = encoder.encode(msg["certReq"])
    ps = msg["popo"]["signature"]
    alg = str(ps["algorithmIdentifier"]["algorithm"])
    sig = ps["signature"].asOctets()
    key_der = encoder.encode(msg["certReq"]["certTemplate"]["publicKey"].clone(
        tagSet=rfc2459.SubjectPublicKeyInfo.tagSet, cloneValueFlag=True))
    info = keys.PublicKeyInfo.load(key_der)
    if alg == RSA_SHA256:
        return rsa_verify(info["public_key"].parsed, data, sig)
    if alg == ECDSA_SHA256:
        vk = ecdsa.VerifyingKey.from_der(key_der)
        digest = builtin_hash.new("sha256", data).digest()
        try:
            return vk.verify_digest(sig, digest, sigdecode=sigdecode_der)
        except ecdsa.BadSignatureError:
            return False
    return False


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make()
    else:
        sys.exit(0 if verify(sys.argv[2]) else 1)
