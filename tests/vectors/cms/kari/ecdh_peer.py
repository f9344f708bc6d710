#!/usr/bin/python3
"""An independent peer for ECDH key-agreement recipients (RFC 5753):
python3-asn1crypto for the structures, python3-ecdsa for the agreement, the
ANSI X9.63 KDF over tests/support/builtin_hash.py, and the AES, RFC 3394 key
wrap and GCM of ../../pkcs7/make_enveloped.py (each checked against its
published cases there before use), so nothing of the toolkit under test is
involved.

  ecdh_peer.py decrypt KEY MSG
      opens the first key-agreement recipient of MSG (enveloped or
      auth-enveloped data) with the EC key KEY (DER) and prints the content
      (hex), then "scheme=HASH,MODE" and "supp=HEX", the suppPubInfo of the
      shared information the KDF took; exit 1 when it does not open
  ecdh_peer.py make CERT HASH CONTENT OUT
      writes OUT: AES-128-CBC enveloped data of CONTENT for the EC
      certificate CERT (DER), one key-agreement recipient with an ephemeral
      key (standard mode, the X9.63 KDF over HASH, AES-128 key wrap, a
      user keying material)
"""
import os
import sys

from asn1crypto import algos, cms, core, keys, x509
import ecdsa

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "pkcs7"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
import builtin_hash  # noqa: E402
import make_enveloped as peer  # noqa: E402

SCHEMES = {
    "1.3.133.16.840.63.0.2": ("sha1", "std"), "1.3.133.16.840.63.0.3": ("sha1", "cofactor"),
    "1.3.132.1.11.0": ("sha224", "std"), "1.3.132.1.14.0": ("sha224", "cofactor"),
    "1.3.132.1.11.1": ("sha256", "std"), "1.3.132.1.14.1": ("sha256", "cofactor"),
    "1.3.132.1.11.2": ("sha384", "std"), "1.3.132.1.14.2": ("sha384", "cofactor"),
    "1.3.132.1.11.3": ("sha512", "std"), "1.3.132.1.14.3": ("sha512", "cofactor"),
}
WRAPS = {"2.16.840.1.101.3.4.1.5": 16, "2.16.840.1.101.3.4.1.25": 24, "2.16.840.1.101.3.4.1.45": 32}
CURVES = {"1.2.840.10045.3.1.7": ecdsa.NIST256p, "1.3.132.0.34": ecdsa.NIST384p}


def der(tag, body):
    n = len(body)
    ln = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes(
        (n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + ln + body


def shared_info(wrap_der, ukm, keylen):
    """ECC-CMS-SharedInfo: keyInfo, [0] entityUInfo when there is a ukm,
    [2] suppPubInfo (the KEK length in bits, four bytes)."""
    supp = (8 * keylen).to_bytes(4, "big")
    body = wrap_der + (der(0xA0, der(0x04, ukm)) if ukm is not None else b"") + der(0xA2, der(0x04, supp))
    return der(0x30, body), supp


def x963_kdf(hname, z, info, length):
    out, counter = b"", 1
    while len(out) < length:
        out += builtin_hash.new(hname, z + counter.to_bytes(4, "big") + info).digest()
        counter += 1
    return out[:length]


def kek_for(hname, z, wrap_der, ukm):
    keylen = WRAPS[algos.AlgorithmIdentifier.load(wrap_der)["algorithm"].dotted]
    info, supp = shared_info(wrap_der, ukm, keylen)
    return x963_kdf(hname, z, info, keylen), supp


def curve_of_key(key_der):
    info = keys.PrivateKeyInfo.load(key_der) if key_der[4:7] == b"\x02\x01\x00" else None
    if info is not None:
        return CURVES[info["private_key_algorithm"]["parameters"].chosen.dotted]
    return CURVES[keys.ECPrivateKey.load(key_der)["parameters"].chosen.dotted]


def decrypt(key_path, msg_path):
    key_der = open(key_path, "rb").read()
    ci = cms.ContentInfo.load(open(msg_path, "rb").read())
    for ri in ci["content"]["recipient_infos"]:
        if ri.name != "kari":
            continue
        kari = ri.chosen
        point = kari["originator"].chosen["public_key"].contents[1:]
        ecdh = ecdsa.ECDH(curve=curve_of_key(key_der))
        ecdh.load_private_key_der(key_der)
        ecdh.load_received_public_key_bytes(point)
        z = ecdh.generate_sharedsecret_bytes()
        kea = kari["key_encryption_algorithm"]
        hname, mode = SCHEMES[kea["algorithm"].dotted]
        wrap_der = kea["parameters"].dump()
        ukm = kari["ukm"].native if kari["ukm"].native is not None else None
        kek, supp = kek_for(hname, z, wrap_der, ukm)
        try:
            cek = peer.aes_key_unwrap(kek, kari["recipient_encrypted_keys"][0]["encrypted_key"].native)
        except ValueError:
            return 1
        rc = peer.open_content(ci, cek)
        print("scheme=%s,%s" % (hname, mode))
        print("supp=" + supp.hex())
        return rc
    return 1


def make(cert_path, hname, content_path, out_path):
    cert = x509.Certificate.load(open(cert_path, "rb").read())
    spki = cert["tbs_certificate"]["subject_public_key_info"]
    curve = CURVES[spki["algorithm"]["parameters"].chosen.dotted]
    ecdh = ecdsa.ECDH(curve=curve)
    ecdh.generate_private_key()
    ecdh.load_received_public_key_der(spki.dump())
    z = ecdh.generate_sharedsecret_bytes()
    point = ecdh.get_public_key().to_string("uncompressed")
    scheme = next(oid for oid, v in SCHEMES.items() if v == (hname, "std"))
    wrap_der = algos.AlgorithmIdentifier({"algorithm": "2.16.840.1.101.3.4.1.5"}).dump()
    ukm = b"peer keying material"
    kek, _ = kek_for(hname, z, wrap_der, ukm)
    cek, iv = os.urandom(16), os.urandom(16)
    kari = cms.KeyAgreeRecipientInfo({
        "version": "v3",
        "originator": cms.OriginatorIdentifierOrKey({"originator_key": cms.PublicKeyInfo({
            "algorithm": {"algorithm": "1.2.840.10045.2.1"}, "public_key": point})}),
        "ukm": ukm,
        "key_encryption_algorithm": {"algorithm": scheme, "parameters": core.Any.load(wrap_der)},
        "recipient_encrypted_keys": [{
            "rid": cms.KeyAgreementRecipientIdentifier({"issuer_and_serial_number": {
                "issuer": cert.issuer, "serial_number": cert.serial_number}}),
            "encrypted_key": peer.aes_key_wrap(kek, cek)}],
    })
    content = open(content_path, "rb").read()
    body = cms.EnvelopedData({
        "version": "v2",
        "recipient_infos": [cms.RecipientInfo({"kari": kari})],
        "encrypted_content_info": {
            "content_type": "data",
            "content_encryption_algorithm": {"algorithm": "aes128_cbc", "parameters": iv},
            "encrypted_content": peer.cbc_encrypt(cek, iv, content)}})
    open(out_path, "wb").write(cms.ContentInfo({"content_type": "enveloped_data", "content": body}).dump())


if __name__ == "__main__":
    peer.self_check()
    if sys.argv[1] == "make":
        make(*sys.argv[2:6])
    else:
        sys.exit(decrypt(sys.argv[2], sys.argv[3]))
