#!/usr/bin/python3
"""An independent peer for key-agreement recipients: ECDH (RFC 5753) and
ephemeral-static X9.42 DH (RFC 2631, RFC 3370). python3-asn1crypto for the
structures, python3-ecdsa for the EC agreement, the DH agreement by modular
exponentiation, the ANSI X9.63 and X9.42 KDFs over
tests/support/builtin_hash.py, and the AES, RFC 3394 key wrap and GCM of
../../pkcs7/make_enveloped.py (each checked against its published cases
there before use), so nothing of the toolkit under test is involved.

  kari_peer.py decrypt KEY MSG
      opens the first key-agreement recipient of MSG (enveloped or
      auth-enveloped data) with the EC or DH key KEY (DER) and prints the
      content (hex), then "scheme=HASH,MODE" (MODE "esdh" for DH) and
      "supp=HEX", the suppPubInfo the KDF took; exit 1 when it does not
      open
  kari_peer.py make CERT HASH CONTENT OUT
      writes OUT: AES-128-CBC enveloped data of CONTENT for the EC or DH
      certificate CERT (DER), one key-agreement recipient with an ephemeral
      key and a user keying material, the content key under the AES-128
      key wrap: for EC the standard mode with the X9.63 KDF over HASH, for
      DH the X9.42 KDF (HASH must be sha1)
"""
import os
import secrets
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
ESDH = "1.2.840.113549.1.9.16.3.5"
DH_PUBLIC_NUMBER = "1.2.840.10046.2.1"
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


def x942_kdf(z, wrap_der, ukm, keylen):
    """RFC 2631 section 2.1.2 over SHA-1: OtherInfo names the wrap
    algorithm and the counter, then partyAInfo and suppPubInfo."""
    wrap_oid = core.ObjectIdentifier(algos.AlgorithmIdentifier.load(wrap_der)["algorithm"].dotted).dump()
    supp = (8 * keylen).to_bytes(4, "big")
    out, counter = b"", 1
    while len(out) < keylen:
        key_info = der(0x30, wrap_oid + der(0x04, counter.to_bytes(4, "big")))
        party = der(0xA0, der(0x04, ukm)) if ukm is not None else b""
        other = der(0x30, key_info + party + der(0xA2, der(0x04, supp)))
        out += builtin_hash.new("sha1", z + other).digest()
        counter += 1
    return out[:keylen], supp


def dh_agree(key_der, pub_der):
    """The X9.42 key as make_dh_cert.py writes it: p, g and q, then x."""
    k = core.load(key_der)
    if k[1][0].dotted != DH_PUBLIC_NUMBER:
        raise ValueError("not an X9.42 DH key")
    p = k[1][1][0].native
    x = core.load(k[2].native).native
    y = core.load(pub_der).native
    return pow(y, x, p).to_bytes((p.bit_length() + 7) // 8, "big")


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
        pub = kari["originator"].chosen["public_key"].contents[1:]
        kea = kari["key_encryption_algorithm"]
        wrap_der = kea["parameters"].dump()
        ukm = kari["ukm"].native
        if kea["algorithm"].dotted == ESDH:
            hname, mode = "sha1", "esdh"
            keylen = WRAPS[algos.AlgorithmIdentifier.load(wrap_der)["algorithm"].dotted]
            kek, supp = x942_kdf(dh_agree(key_der, pub), wrap_der, ukm, keylen)
        else:
            ecdh = ecdsa.ECDH(curve=curve_of_key(key_der))
            ecdh.load_private_key_der(key_der)
            ecdh.load_received_public_key_bytes(pub)
            hname, mode = SCHEMES[kea["algorithm"].dotted]
            kek, supp = kek_for(hname, ecdh.generate_sharedsecret_bytes(), wrap_der, ukm)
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
    wrap_der = algos.AlgorithmIdentifier({"algorithm": "2.16.840.1.101.3.4.1.5"}).dump()
    ukm = b"peer keying material"
    if spki["algorithm"]["algorithm"].dotted == DH_PUBLIC_NUMBER:
        assert hname == "sha1"
        params = core.load(spki["algorithm"]["parameters"].dump())
        p, g, q = params[0].native, params[1].native, params[2].native
        y = core.load(spki["public_key"].contents[1:]).native
        x = secrets.randbelow(q - 2) + 1
        z = pow(y, x, p).to_bytes((p.bit_length() + 7) // 8, "big")
        alg_oid, pub, scheme = DH_PUBLIC_NUMBER, pow(g, x, p), ESDH
        kek, _ = x942_kdf(z, wrap_der, ukm, 16)
    else:
        ecdh = ecdsa.ECDH(curve=CURVES[spki["algorithm"]["parameters"].chosen.dotted])
        ecdh.generate_private_key()
        ecdh.load_received_public_key_der(spki.dump())
        alg_oid, pub = "1.2.840.10045.2.1", ecdh.get_public_key().to_string("uncompressed")
        scheme = next(oid for oid, v in SCHEMES.items() if v == (hname, "std"))
        kek, _ = kek_for(hname, ecdh.generate_sharedsecret_bytes(), wrap_der, ukm)
    cek, iv = os.urandom(16), os.urandom(16)
    kari = cms.KeyAgreeRecipientInfo({
        "version": "v3",
        "originator": cms.OriginatorIdentifierOrKey({"originator_key": cms.PublicKeyInfo({
            "algorithm": {"algorithm": alg_oid}, "public_key": pub})}),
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
