#!/usr/bin/python3
"""Reads a signed message with python3-asn1crypto's strict decoder and prints
its structure, one fact a line; P-256 signatures over the signed attributes
are checked with python3-ecdsa, RSA ones (PKCS #1 v1.5 and PSS, written out
here) over builtin_hash, and each messageDigest against the content's
digest from builtin_hash.

  check_signed.py MESSAGE.der CONTENT CERT.der...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402
from asn1crypto import cms, x509  # noqa: E402
import ecdsa  # noqa: E402
from ecdsa.util import sigdecode_der  # noqa: E402

# RFC 8017, section 9.2, note 1: the DigestInfo prefixes of PKCS #1 v1.5.
DIGEST_INFO = {
    "sha1": "3021300906052b0e03021a05000414",
    "sha256": "3031300d060960864801650304020105000420",
    "sha384": "3041300d060960864801650304020205000430",
    "sha512": "3051300d060960864801650304020305000440",
}


def mgf1(hname, seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += builtin_hash.new(hname, seed + counter.to_bytes(4, "big")).digest()
        counter += 1
    return out[:length]


def pss_ok(em, em_bits, mhash, hname, mgfname, slen):
    """EMSA-PSS verification, RFC 8017 section 9.1.2."""
    hlen = len(mhash)
    em = em[len(em) - (em_bits + 7) // 8:]
    if em[-1] != 0xBC or len(em) < hlen + slen + 2:
        return False
    masked_db, h = em[:len(em) - hlen - 1], em[len(em) - hlen - 1:-1]
    top = 0xFF >> (8 * len(em) - em_bits)
    if masked_db[0] & ~top & 0xFF:
        return False
    db = bytearray(a ^ b for a, b in zip(masked_db, mgf1(mgfname, h, len(masked_db))))
    db[0] &= top
    ps_len = len(db) - slen - 1
    if any(db[:ps_len]) or db[ps_len] != 1:
        return False
    salt = bytes(db[ps_len + 1:])
    return builtin_hash.new(hname, b"\0" * 8 + mhash + salt).digest() == h


def rsa_check(signer, si, signed):
    """"pss=ok", "rsa=ok" (PKCS #1 v1.5) or their "bad" forms."""
    pub = signer.public_key["public_key"].parsed
    n, e = pub["modulus"].native, pub["public_exponent"].native
    k = (n.bit_length() + 7) // 8
    em = pow(int.from_bytes(si["signature"].native, "big"), e, n).to_bytes(k, "big")
    mdname = si["digest_algorithm"]["algorithm"].native
    mhash = builtin_hash.new(mdname, signed).digest()
    alg = si["signature_algorithm"]
    if alg["algorithm"].native == "rsassa_pss":
        p = alg["parameters"]
        ok = p["hash_algorithm"]["algorithm"].native == mdname and pss_ok(
            em, n.bit_length() - 1, mhash, mdname, p["mask_gen_algorithm"]["parameters"]["algorithm"].native,
            p["salt_length"].native)
        return "pss=" + ("ok" if ok else "bad")
    t = bytes.fromhex(DIGEST_INFO[mdname]) + mhash
    ok = em == b"\0\1" + b"\xff" * (k - len(t) - 3) + b"\0" + t
    return "rsa=" + ("ok" if ok else "bad")


der = open(sys.argv[1], "rb").read()
content = open(sys.argv[2], "rb").read()
certs = [x509.Certificate.load(open(p, "rb").read()) for p in sys.argv[3:]]
ci = cms.ContentInfo.load(der, strict=True)
if ci.dump(force=True) != der:
    sys.exit("not DER")
sd = ci["content"]
print("version=" + sd["version"].native)
print("digests=" + ",".join(a["algorithm"].native for a in sd["digest_algorithms"]))
print("econtent=" + ("embedded" if sd["encap_content_info"]["content"].native is not None else "detached"))
for si in sd["signer_infos"]:
    sid = si["sid"]
    attrs = si["signed_attrs"]
    facts = [si["version"].native, sid.name, si["digest_algorithm"]["algorithm"].native,
             si["signature_algorithm"]["algorithm"].native]
    if attrs.native is None:
        facts.append("attrs=none")
        signed = None
    else:
        facts.append("attrs=" + ",".join(a["type"].dotted for a in attrs))
        signed = b"\x31" + attrs.dump()[1:]
        for a in attrs:
            if a["type"].native == "message_digest":
                mdname = si["digest_algorithm"]["algorithm"].native
                good = a["values"][0].native == builtin_hash.new(mdname, content).digest()
                facts.append("md=" + ("ok" if good else "bad"))
    signer = None
    for c in certs:
        if sid.name == "issuer_and_serial_number":
            if c.issuer == sid.chosen["issuer"] and c.serial_number == sid.chosen["serial_number"].native:
                signer = c
        elif c.key_identifier == sid.chosen.native:
            signer = c
    if signer is not None and signer.public_key.algorithm == "ec" and signed is not None:
        vk = ecdsa.VerifyingKey.from_der(signer.public_key.dump())
        mdname = si["digest_algorithm"]["algorithm"].native
        try:
            ok = vk.verify(si["signature"].native, signed, hashfunc=builtin_hash.constructor(mdname),
                           sigdecode=sigdecode_der)
        except ecdsa.BadSignatureError:
            ok = False
        facts.append("ecdsa=" + ("ok" if ok else "bad"))
    if signer is not None and signer.public_key.algorithm in ("rsa", "rsassa_pss") and signed is not None:
        facts.append(rsa_check(signer, si, signed))
    print("signer=" + ";".join(facts))
