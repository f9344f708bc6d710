#!/usr/bin/python3
"""Reads an OCSP request with python3-asn1crypto's strict decoder and prints
its requestor, the serials asked about, the algorithm and the number of
certificates; with a signer certificate given, checks the ECDSA signature
over the request information with python3-ecdsa.
usage: read_request.py REQUEST.der [SIGNER_CERT.der]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402
import ecdsa  # noqa: E402
from asn1crypto import ocsp, x509  # noqa: E402

req = ocsp.OCSPRequest.load(open(sys.argv[1], "rb").read(), strict=True)
tbs = req["tbs_request"]
name = tbs["requestor_name"]
print("requestor=" + (name.chosen.human_friendly if name.native is not None else "none"))
print("serials=" + ",".join(str(r["req_cert"]["serial_number"].native) for r in tbs["request_list"]))
sig = req["optional_signature"]
if sig.native is None:
    print("unsigned")
    sys.exit(0)
print("algorithm=" + sig["signature_algorithm"]["algorithm"].native)
print("certs=%d" % (len(sig["certs"]) if sig["certs"].native is not None else 0))
if len(sys.argv) > 2:
    signer = x509.Certificate.load(open(sys.argv[2], "rb").read())
    key = ecdsa.VerifyingKey.from_der(signer["tbs_certificate"]["subject_public_key_info"].dump())
    key.verify(sig["signature"].native, tbs.dump(), hashfunc=builtin_hash.constructor("sha256"),
               sigdecode=ecdsa.util.sigdecode_der)
    print("signature=ok")
