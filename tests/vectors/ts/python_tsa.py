#!/usr/bin/python3
"""An independent time-stamping authority: answers a request with a token
built from python3-asn1crypto's tsp and cms structures, signed with pure
RSA PKCS #1 v1.5 over the digests of tests/support/builtin_hash.py, and
carrying the ESS signing-certificate attribute of version 2 (or 1). Each
variant spoils one thing a verifier must notice.

usage: python_tsa.py REQUEST.der VARIANT OUT.der
       python_tsa.py --table OUT.txt   (writes verify_responses.txt: a
                                        request of its own and one response
                                        per variant)"""
import datetime
import os
import sys

from asn1crypto import algos, cms, core, keys, tsp, x509

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import builtin_hash  # noqa: E402

SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")
DEFAULT_POLICY = "1.2.3.4.1"
GEN_TIME = datetime.datetime(2026, 12, 30, 12, 34, 56, tzinfo=datetime.timezone.utc)

VARIANTS = [
    "granted", "ess-v1", "granted-with-mods", "untrusted", "ess-other", "no-ess", "two-signers", "detached",
    "tampered", "version-2", "other-policy", "other-imprint", "no-nonce", "other-nonce", "tsa-other",
    "tsa-dirname", "tsa-dns", "tsa-dns-other", "rejection",
]


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def signer(kind):
    cert_der = read("tsa_%s.der" % kind)
    # certtool writes an RSA key without pass phrase as a bare RSAPrivateKey.
    key = keys.RSAPrivateKey.load(read("tsa_%s_key.der" % kind))
    return cert_der, x509.Certificate.load(cert_der), key["modulus"].native, key["private_exponent"].native


def rsa_sign(n, d, message):
    k = (n.bit_length() + 7) // 8
    t = SHA256_INFO + builtin_hash.new("sha256", message).digest()
    em = b"\x00\x01" + b"\xff" * (k - len(t) - 3) + b"\x00" + t
    return pow(int.from_bytes(em, "big"), d, n).to_bytes(k, "big")


def tst_info(req, variant):
    imprint = req["message_imprint"]
    if variant == "other-imprint":
        hashed = bytearray(imprint["hashed_message"].native)
        hashed[0] ^= 0xFF
        imprint = tsp.MessageImprint({"hash_algorithm": imprint["hash_algorithm"], "hashed_message": bytes(hashed)})
    policy = req["req_policy"].dotted if req["req_policy"].native is not None else DEFAULT_POLICY
    fields = {
        "version": 2 if variant == "version-2" else 1,
        "policy": "1.2.3.4.9" if variant == "other-policy" else policy,
        "message_imprint": imprint,
        "serial_number": 7,
        "gen_time": GEN_TIME,
    }
    nonce = req["nonce"].native
    if nonce is not None and variant != "no-nonce":
        fields["nonce"] = nonce + 1 if variant == "other-nonce" else nonce
    if variant == "tsa-other":
        fields["tsa"] = x509.GeneralName(name="directory_name", value=x509.Certificate.load(read("extra.der")).subject)
    elif variant == "tsa-dirname":
        fields["tsa"] = x509.GeneralName(name="directory_name", value=signer("rsa")[1].subject)
    elif variant == "tsa-dns":
        fields["tsa"] = x509.GeneralName(name="dns_name", value="tsa.example.test")
    elif variant == "tsa-dns-other":
        fields["tsa"] = x509.GeneralName(name="dns_name", value="other.example.test")
    return tsp.TSTInfo(fields)


def ess_attribute(cert_der, variant):
    named = read("extra.der") if variant == "ess-other" else cert_der
    if variant == "ess-v1":
        value = tsp.SigningCertificate({"certs": [{"cert_hash": builtin_hash.new("sha1", named).digest()}]})
        return cms.CMSAttribute({"type": "signing_certificate", "values": [value]})
    value = tsp.SigningCertificateV2({"certs": [{"cert_hash": builtin_hash.new("sha256", named).digest()}]})
    return cms.CMSAttribute({"type": "signing_certificate_v2", "values": [value]})


def token(req, variant):
    kind = "san" if variant in ("untrusted", "tsa-dns", "tsa-dns-other") else "rsa"
    cert_der, cert, n, d = signer(kind)
    tst_der = tst_info(req, variant).dump()
    attrs = [
        cms.CMSAttribute({"type": "content_type", "values": ["tst_info"]}),
        cms.CMSAttribute({"type": "message_digest", "values": [builtin_hash.new("sha256", tst_der).digest()]}),
    ]
    if variant != "no-ess":
        attrs.append(ess_attribute(cert_der, variant))
    signed_attrs = cms.CMSAttributes(attrs)
    si = cms.SignerInfo({
        "version": "v1",
        "sid": cms.SignerIdentifier(name="issuer_and_serial_number", value={
            "issuer": cert.issuer, "serial_number": cert.serial_number}),
        "digest_algorithm": {"algorithm": "sha256", "parameters": core.Null()},
        "signed_attrs": signed_attrs,
        "signature_algorithm": {"algorithm": "rsassa_pkcs1v15", "parameters": core.Null()},
        "signature": rsa_sign(n, d, signed_attrs.dump(force=True)),
    })
    if variant == "tampered":
        tst = tsp.TSTInfo.load(tst_der)
        tst["serial_number"] = 8
        tst_der = tst.dump(force=True)
    encap = {"content_type": "tst_info"}
    if variant != "detached":
        encap["content"] = core.ParsableOctetString(tst_der)
    sd = cms.SignedData({
        "version": "v3",
        "digest_algorithms": [{"algorithm": "sha256", "parameters": core.Null()}],
        "encap_content_info": encap,
        "certificates": [cert],
        "signer_infos": [si, si] if variant == "two-signers" else [si],
    })
    return cms.ContentInfo({"content_type": "signed_data", "content": sd})


def response(req_der, variant):
    req = tsp.TimeStampReq.load(req_der)
    if variant == "rejection":
        status = tsp.PKIStatusInfo({"status": "rejection", "status_string": ["Bad message digest."],
                                    "fail_info": tsp.PKIFailureInfo({"bad_data_format"})})
        # The module's response type insists on a token; a rejection has none.
        return _sequence(status.dump())
    status = "granted_with_mods" if variant == "granted-with-mods" else "granted"
    return tsp.TimeStampResp({"status": {"status": status}, "time_stamp_token": token(req, variant)}).dump()


def _sequence(body):
    n = len(body)
    if n < 0x80:
        return b"\x30" + bytes([n]) + body
    size = (n.bit_length() + 7) // 8
    return b"\x30" + bytes([0x80 | size]) + n.to_bytes(size, "big") + body


def table(out):
    req = tsp.TimeStampReq({
        "version": 1,
        "message_imprint": {"hash_algorithm": {"algorithm": "sha256"},
                            "hashed_message": builtin_hash.new("sha256", b"time-stamped data").digest()},
        "req_policy": DEFAULT_POLICY,
        "nonce": 0x1234567,
        "cert_req": True,
    }).dump()
    with open(out, "w") as f:
        f.write("# Made by python_tsa.py --table with python3-asn1crypto: one request and\n"
                "# the independent authority's response of each variant to it.\n\n")
        f.write("Name = request\nDer = %s\n" % req.hex())
        for v in VARIANTS:
            f.write("\nName = %s\nDer = %s\n" % (v, response(req, v).hex()))


def main():
    if sys.argv[1] == "--table":
        table(sys.argv[2])
        return
    with open(sys.argv[1], "rb") as f:
        req_der = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(response(req_der, sys.argv[2]))


if __name__ == "__main__":
    main()
