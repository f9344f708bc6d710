#!/usr/bin/python3
"""Writes structures.txt: every status-message type built by
python3-asn1crypto, one block per case (Name, Item: our item's name, Der).
The hashes and signatures are filler: these cases are for the codec only.
Run in this folder after the certificates are made."""
import sys
from datetime import datetime, timezone

from asn1crypto import core, ocsp, x509

ca = x509.Certificate.load(open("ca_cert.der", "rb").read())
when = datetime(2026, 12, 30, 12, 0, 0, tzinfo=timezone.utc)
later = datetime(2027, 1, 6, 12, 0, 0, tzinfo=timezone.utc)
name = x509.Name.build({"common_name": "OCSP Test Responder"})
cert_id = ocsp.CertId({"hash_algorithm": {"algorithm": "sha1", "parameters": core.Null()},
                       "issuer_name_hash": bytes(range(20)), "issuer_key_hash": bytes(range(20, 40)),
                       "serial_number": 4097})
nonce = {"extn_id": "nonce", "critical": False, "extn_value": core.OctetString(b"0123456789abcdef")}
one = ocsp.Request({"req_cert": cert_id, "single_request_extensions": [
    {"extn_id": "service_locator", "critical": False,
     "extn_value": {"issuer": name, "locator": [{"access_method": "ocsp",
                                                "access_location": x509.GeneralName(
                                                    name="uniform_resource_identifier",
                                                    value="http://127.0.0.1/ocsp")}]}}]})
tbs = ocsp.TBSRequest({"requestor_name": x509.GeneralName(name="directory_name", value=name),
                       "request_list": [one], "request_extensions": [nonce]})
sig = ocsp.Signature({"signature_algorithm": {"algorithm": "sha256_rsa", "parameters": core.Null()},
                      "signature": bytes(range(64)), "certs": [ca]})
signed_req = ocsp.OCSPRequest({"tbs_request": tbs, "optional_signature": sig})
plain_req = ocsp.OCSPRequest({"tbs_request": {"request_list": [{"req_cert": cert_id}]}})
revoked = ocsp.RevokedInfo({"revocation_time": when, "revocation_reason": "key_compromise"})
revoked_bare = ocsp.RevokedInfo({"revocation_time": when})
single = ocsp.SingleResponse({"cert_id": cert_id, "cert_status": ocsp.CertStatus(name="revoked", value=revoked),
                              "this_update": when, "next_update": later,
                              "single_extensions": [{"extn_id": "crl", "critical": False,
                                                     "extn_value": {"crl_num": 7}}]})
by_name = ocsp.ResponderId(name="by_name", value=name)
by_key = ocsp.ResponderId(name="by_key", value=bytes(range(40, 60)))
data = ocsp.ResponseData({"responder_id": by_key, "produced_at": when, "responses": [
    single, {"cert_id": cert_id, "cert_status": ocsp.CertStatus(name="good", value=core.Null()),
             "this_update": when}], "response_extensions": [nonce]})
basic = ocsp.BasicOCSPResponse({"tbs_response_data": data,
                                "signature_algorithm": {"algorithm": "sha256_rsa", "parameters": core.Null()},
                                "signature": bytes(range(64)), "certs": [ca]})
resp_bytes = ocsp.ResponseBytes({"response_type": "basic_ocsp_response", "response": basic})
success = ocsp.OCSPResponse({"response_status": "successful", "response_bytes": resp_bytes})
crl_id = ocsp.CrlId({"crl_url": "http://127.0.0.1/crl", "crl_num": 7, "crl_time": when})
locator = ocsp.ServiceLocator({"issuer": name, "locator": [{"access_method": "ocsp",
                                                             "access_location": x509.GeneralName(
                                                                 name="uniform_resource_identifier",
                                                                 value="http://127.0.0.1/ocsp")}]})
# Cases asn1crypto will not build as they are: a service locator without
# its locator list and a request and response data that carry a version.
locator_bare = core.Sequence.load(bytes([0x30, len(name.dump())]) + name.dump())
def with_version(seq):
    # asn1crypto leaves a default version out; field 0 is the version.
    body = bytes.fromhex("a003020100") + b"".join(seq[i].dump() for i in range(1, len(seq)))
    return core.Sequence({}).__class__.load(core.Sequence(contents=body).dump())
cases = [
    ("certid", "OCSP_CERTID", cert_id),
    ("onereq", "OCSP_ONEREQ", one),
    ("reqinfo", "OCSP_REQINFO", tbs),
    ("reqinfo-version", "OCSP_REQINFO", with_version(tbs)),
    ("signature", "OCSP_SIGNATURE", sig),
    ("request-signed", "OCSP_REQUEST", signed_req),
    ("request-plain", "OCSP_REQUEST", plain_req),
    ("respbytes", "OCSP_RESPBYTES", resp_bytes),
    ("response-successful", "OCSP_RESPONSE", success),
    ("response-malformed", "OCSP_RESPONSE", ocsp.OCSPResponse({"response_status": "malformed_request"})),
    ("response-trylater", "OCSP_RESPONSE", ocsp.OCSPResponse({"response_status": "try_later"})),
    ("respid-name", "OCSP_RESPID", by_name),
    ("respid-key", "OCSP_RESPID", by_key),
    ("revokedinfo", "OCSP_REVOKEDINFO", revoked),
    ("revokedinfo-bare", "OCSP_REVOKEDINFO", revoked_bare),
    ("certstatus-good", "OCSP_CERTSTATUS", ocsp.CertStatus(name="good", value=core.Null())),
    ("certstatus-revoked", "OCSP_CERTSTATUS", ocsp.CertStatus(name="revoked", value=revoked)),
    ("certstatus-unknown", "OCSP_CERTSTATUS", ocsp.CertStatus(name="unknown", value=core.Null())),
    ("singleresp", "OCSP_SINGLERESP", single),
    ("respdata", "OCSP_RESPDATA", data),
    ("respdata-version", "OCSP_RESPDATA", with_version(data)),
    ("basicresp", "OCSP_BASICRESP", basic),
    ("crlid", "OCSP_CRLID", crl_id),
    ("crlid-empty", "OCSP_CRLID", ocsp.CrlId({})),
    ("serviceloc", "OCSP_SERVICELOC", locator),
    ("serviceloc-bare", "OCSP_SERVICELOC", locator_bare),
]
# A whole response as a file, for readers that take one.
open("python_response.der", "wb").write(success.dump(force=True))
with open("structures.txt", "w") as f:
    f.write("# Made by make_structures.py with python3-asn1crypto.\n")
    for n, item, v in cases:
        f.write(f"\nName = {n}\nItem = {item}\nDer = {v.dump(force=True).hex()}\n")

# The identifier hashes of the leaf as the CA issued it and of the CA
# itself, from the built-in digests over asn1crypto's name DER and key bits.
sys.path.insert(0, "../../support")
import builtin_hash  # noqa: E402

leaf = x509.Certificate.load(open("leaf_cert.der", "rb").read())
key_bits = ca["tbs_certificate"]["subject_public_key_info"]["public_key"].contents[1:]
with open("certids.txt", "w") as f:
    f.write("# Made by make_structures.py: Subject leaf is leaf_cert.der, none the CA alone.\n")
    for md in ("sha1", "sha256"):
        for subject, issuer_name, serial in (("leaf", leaf.issuer, leaf.serial_number), ("none", ca.subject, None)):
            f.write(f"\nDigest = {md.upper()}\nSubject = {subject}\n"
                    f"NameHash = {builtin_hash.new(md, issuer_name.dump()).hexdigest()}\n"
                    f"KeyHash = {builtin_hash.new(md, key_bits).hexdigest()}\n"
                    f"Serial = {'' if serial is None else format(serial, 'x')}\n")
