#!/usr/bin/python3
"""Reads a value with python3-asn1crypto's strict decoder and prints what
it holds, one line.

  read_strict.py signer_info|signing_cert|signing_cert_v2|content_info FILE.der
"""
import sys

from asn1crypto import cms, tsp

kinds = {"signer_info": cms.SignerInfo, "signing_cert": tsp.SigningCertificate,
         "signing_cert_v2": tsp.SigningCertificateV2, "content_info": cms.ContentInfo}
der = open(sys.argv[2], "rb").read()
value = kinds[sys.argv[1]].load(der, strict=True)
if value.dump(force=True) != der:
    sys.exit("not DER")
if sys.argv[1] == "signer_info":
    print("attrs=" + ",".join(a["type"].dotted for a in value["signed_attrs"]))
elif sys.argv[1] == "content_info":
    print("type=" + value["content_type"].native)
else:
    ids = []
    for c in value["certs"]:
        alg = c["hash_algorithm"]["algorithm"].native if sys.argv[1] == "signing_cert_v2" else "sha1"
        serial = c["issuer_serial"]["serial_number"].native if c["issuer_serial"].native else "-"
        ids.append("%s:%s:%s" % (alg, c["cert_hash"].native.hex(), serial))
    print("ids=" + ",".join(ids))
