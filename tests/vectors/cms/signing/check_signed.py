#!/usr/bin/python3
"""Reads a signed message with python3-asn1crypto's strict decoder and prints
its structure, one fact a line; P-256 signatures over the signed attributes
are checked with python3-ecdsa and each messageDigest against the content's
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
    print("signer=" + ";".join(facts))
