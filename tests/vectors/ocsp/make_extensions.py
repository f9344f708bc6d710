#!/usr/bin/python3
"""Writes extensions.txt: the status extensions the constructors make, as
python3-asn1crypto encodes them (one block per case: Name, Der of the whole
extension). Run in this folder."""
from datetime import datetime, timezone

from asn1crypto import core, ocsp, x509

WHEN = datetime(2026, 12, 30, 12, 0, 0, tzinfo=timezone.utc)
ca = x509.Certificate.load(open("ca_cert.der", "rb").read())


def ext(cls, extn_id, value):
    return cls({"extn_id": extn_id, "critical": False, "extn_value": value}).dump()


def der_sequence(body):
    n = len(body)
    length = bytes([n]) if n < 128 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return b"\x30" + length + body


def uri(u):
    return {"access_method": "ocsp", "access_location": x509.GeneralName(name="uniform_resource_identifier", value=u)}


# asn1crypto encodes no empty CrlId, and requires the locator list (as the
# RFC does): those two values are written here as the SEQUENCE of what is
# present, under the extension's object identifier.
bare_locator = x509.Extension({"extn_id": "1.3.6.1.5.5.7.48.1.7", "critical": False,
                               "extn_value": der_sequence(ca.subject.dump())}).dump()
cases = [
    ("crlid_all", ext(ocsp.SingleResponseExtension, "crl",
                      {"crl_url": "http://127.0.0.1/crl", "crl_num": 7, "crl_time": WHEN})),
    ("crlid_url", ext(ocsp.SingleResponseExtension, "crl", {"crl_url": "http://127.0.0.1/crl"})),
    ("crlid_none", x509.Extension({"extn_id": "1.3.6.1.5.5.7.48.1.3", "critical": False,
                                   "extn_value": der_sequence(b"")}).dump()),
    ("archive_cutoff", ext(ocsp.SingleResponseExtension, "archive_cutoff", WHEN)),
    ("acceptable_responses", ext(ocsp.TBSRequestExtension, "acceptable_responses",
                                 ["basic_ocsp_response", "1.3.6.1.5.5.7.48.1.2"])),
    ("service_locator", ext(ocsp.RequestExtension, "service_locator",
                            {"issuer": ca.subject,
                             "locator": [uri("http://127.0.0.1/ocsp"), uri("http://127.0.0.1/other")]})),
    ("service_locator_bare", bare_locator),
]
with open("extensions.txt", "w") as out:
    out.write("# Made by make_extensions.py: status extensions as python3-asn1crypto encodes them.\n")
    for name, der in cases:
        out.write("\nName = %s\nDer = %s\n" % (name, der.hex()))
