#!/usr/bin/python3
"""Checks a time-stamp response of ours on its own: the token's signed
attributes (content type TSTInfo, the message digest over the TSTInfo DER,
the ESS signing-certificate identifier of version 1 or 2 over the signer's
certificate), the imprint against the one asked for, and the signature
(pure RSA PKCS #1 v1.5, or python3-ecdsa), with the digests of
tests/support/builtin_hash.py.

usage: verify_token.py RESPONSE.der SIGNER.der IMPRINT_HEX"""
import os
import sys

from asn1crypto import cms, core, tsp, x509

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support"))
import builtin_hash  # noqa: E402

DIGEST_INFO = {"sha256": bytes.fromhex("3031300d060960864801650304020105000420")}
NAMES = {"sha256": "sha256", "sha1": "sha1", "sha384": "sha384", "sha512": "sha512"}


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def main():
    resp = tsp.TimeStampResp.load(open(sys.argv[1], "rb").read())
    signer_der = open(sys.argv[2], "rb").read()
    signer = x509.Certificate.load(signer_der)
    if resp["status"]["status"].native != "granted":
        fail("not granted")
    token = resp["time_stamp_token"]
    if token["content_type"].native != "signed_data":
        fail("token is not signed data")
    sd = token["content"]
    encap = sd["encap_content_info"]
    if encap["content_type"].native != "tst_info":
        fail("content is not TSTInfo")
    tst_der = encap["content"].contents
    info = tsp.TSTInfo.load(tst_der)
    if info["message_imprint"]["hashed_message"].native.hex() != sys.argv[3]:
        fail("imprint differs")
    si = sd["signer_infos"][0]
    md = si["digest_algorithm"]["algorithm"].native
    attrs = {a["type"].native: a["values"][0] for a in si["signed_attrs"]}
    if attrs["content_type"].native != "tst_info":
        fail("content-type attribute")
    if attrs["message_digest"].native != builtin_hash.new(NAMES[md], tst_der).digest():
        fail("message digest over the TSTInfo")
    if "signing_certificate" in attrs:
        cid = attrs["signing_certificate"]["certs"][0]
        if cid["cert_hash"].native != builtin_hash.new("sha1", signer_der).digest():
            fail("ESS v1 certificate hash")
        print("ess v1")
    elif "signing_certificate_v2" in attrs:
        cid = attrs["signing_certificate_v2"]["certs"][0]
        alg = cid["hash_algorithm"]["algorithm"].native
        if cid["cert_hash"].native != builtin_hash.new(NAMES[alg], signer_der).digest():
            fail("ESS v2 certificate hash")
        print("ess v2 " + alg)
    else:
        fail("no signing-certificate attribute")
    signed = si["signed_attrs"].untag().dump(force=True)
    digest = builtin_hash.new(NAMES[md], signed).digest()
    sig = si["signature"].native
    key = signer.public_key
    if key.algorithm == "rsa":
        n = key["public_key"].parsed["modulus"].native
        e = key["public_key"].parsed["public_exponent"].native
        k = (n.bit_length() + 7) // 8
        em = pow(int.from_bytes(sig, "big"), e, n).to_bytes(k, "big")
        t = DIGEST_INFO[md] + digest
        if em != b"\x00\x01" + b"\xff" * (k - len(t) - 3) + b"\x00" + t:
            fail("RSA signature")
    else:
        import ecdsa
        from ecdsa.util import sigdecode_der
        vk = ecdsa.VerifyingKey.from_der(key.dump())
        try:
            vk.verify_digest(sig, digest, sigdecode=sigdecode_der)
        except ecdsa.BadSignatureError:
            fail("ECDSA signature")
    print("OK " + key.algorithm)


if __name__ == "__main__":
    main()
