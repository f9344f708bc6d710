#!/usr/bin/python3
"""Reads a message with python3-asn1crypto and prints what it holds:
the content type, then per kind the digest algorithms and signers (with
their signed attribute types) or the recipients and content cipher.

  read_structure.py MESSAGE.der
"""
import sys

from asn1crypto import cms

ci = cms.ContentInfo.load(open(sys.argv[1], "rb").read(), strict=True)
print("type=" + ci["content_type"].native)
body = ci["content"]
if ci["content_type"].native == "signed_data":
    print("digests=" + ",".join(a["algorithm"].native for a in body["digest_algorithms"]))
    for si in body["signer_infos"]:
        attrs = si["signed_attrs"].native or []
        print("signer=%d attrs=%s" % (si["sid"].chosen["serial_number"].native,
                                      ",".join(a["type"] for a in attrs)))
elif ci["content_type"].native == "enveloped_data":
    for ri in body["recipient_infos"]:
        print("recipient=%d" % ri.chosen["rid"].chosen["serial_number"].native)
    print("cipher=" + body["encrypted_content_info"]["content_encryption_algorithm"]["algorithm"].native)
