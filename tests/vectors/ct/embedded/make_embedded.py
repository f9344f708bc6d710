#!/usr/bin/python3
"""An independent log and CA over certtool's precertificate: writes
embedded.txt and log_list.cnf.

The log (python3-ecdsa, P-256, a fixed secret, RFC 6979 signatures, digests
from tests/support/builtin_hash.py) signs the precertificate's body without
its poison extension; a second log, left out of log_list.cnf, signs the same
body. The CA script (python3-asn1crypto) builds the final certificate: the
precertificate's body with the poison extension replaced by the list of both
timestamps, signed with the CA's key. The log then signs the final
certificate as a certificate entry, and a pure-Python responder puts that
timestamp into a single response's extension, in a basic response signed by
the CA. Times are fixed, so the files are made again byte for byte."""
import base64
import os
import sys
from datetime import datetime, timezone

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402
import ecdsa  # noqa: E402
from asn1crypto import core, keys, ocsp, pem, x509  # noqa: E402

TIMESTAMP = 1798632000000  # 2026-12-30 12:00:00 UTC
SHA256 = builtin_hash.constructor("sha256")


def sha256(data):
    return builtin_hash.new("sha256", data).digest()


def log_key(secret):
    return ecdsa.SigningKey.from_secret_exponent(secret, curve=ecdsa.NIST256p, hashfunc=SHA256)


def spki_der(sk):
    return sk.get_verifying_key().to_der()


def sct(sk, entry_type, entry, issuer_key_hash=b""):
    signed = (b"\x00\x00" + TIMESTAMP.to_bytes(8, "big") + entry_type.to_bytes(2, "big") + issuer_key_hash +
              len(entry).to_bytes(3, "big") + entry + b"\x00\x00")
    sig = sk.sign_deterministic(signed, hashfunc=SHA256, sigencode=ecdsa.util.sigencode_der)
    return (b"\x00" + sha256(spki_der(sk)) + TIMESTAMP.to_bytes(8, "big") + b"\x00\x00" + b"\x04\x03" +
            len(sig).to_bytes(2, "big") + sig)


def tls_list(scts):
    body = b"".join(len(s).to_bytes(2, "big") + s for s in scts)
    return len(body).to_bytes(2, "big") + body


def ca_sign(ca_sk, tbs_der):
    return ca_sk.sign_deterministic(tbs_der, hashfunc=SHA256, sigencode=ecdsa.util.sigencode_der)


ca = x509.Certificate.load(open("ca_cert.der", "rb").read())
# certtool writes the scalar with a leading zero byte, which ecdsa refuses.
ca_key_text = open("ca_key.pem", "rb").read()
_, _, ca_key_der = pem.unarmor(ca_key_text[ca_key_text.index(b"-----BEGIN"):])
ca_sk = log_key(keys.ECPrivateKey.load(ca_key_der)["private_key"].native)
pre = x509.Certificate.load(open("precert.der", "rb").read())
log = log_key(0x5EC7A11)
other_log = log_key(0x0DDC0FFEE)

# What the logs sign for a precertificate: its body without the poison.
tbs = pre["tbs_certificate"].copy()
exts = [e for e in tbs["extensions"] if e["extn_id"].dotted != "1.3.6.1.4.1.11129.2.4.3"]
poison_at = [e["extn_id"].dotted for e in tbs["extensions"]].index("1.3.6.1.4.1.11129.2.4.3")
tbs["extensions"] = x509.Extensions(exts)
pre_tbs = tbs.dump(force=True)
issuer_key_hash = sha256(ca["tbs_certificate"]["subject_public_key_info"].dump())
scts = [sct(log, 1, pre_tbs, issuer_key_hash), sct(other_log, 1, pre_tbs, issuer_key_hash)]

# The final certificate: the list where the poison was.
sct_ext = x509.Extension({"extn_id": "1.3.6.1.4.1.11129.2.4.2", "critical": False,
                          "extn_value": core.OctetString(tls_list(scts))})
final_exts = list(exts)
final_exts.insert(poison_at, sct_ext)
final_tbs = pre["tbs_certificate"].copy()
final_tbs["extensions"] = x509.Extensions(final_exts)
final_tbs_der = final_tbs.dump(force=True)
final = x509.Certificate({"tbs_certificate": x509.TbsCertificate.load(final_tbs_der),
                          "signature_algorithm": {"algorithm": "sha256_ecdsa"},
                          "signature_value": ca_sign(ca_sk, final_tbs_der)})
final_der = final.dump(force=True)

# A status response carrying the log's timestamp of the final certificate.
cert_sct = sct(log, 0, final_der)
when = datetime(2026, 12, 30, 12, 0, 0, tzinfo=timezone.utc)
single = ocsp.SingleResponse({
    "cert_id": {"hash_algorithm": {"algorithm": "sha1"},
                "issuer_name_hash": builtin_hash.new("sha1", ca["tbs_certificate"]["subject"].dump()).digest(),
                "issuer_key_hash": builtin_hash.new("sha1", ca.public_key["public_key"].contents).digest(),
                "serial_number": final.serial_number},
    "cert_status": ocsp.CertStatus(name="good", value=core.Null()),
    "this_update": when,
    "single_extensions": [{"extn_id": "1.3.6.1.4.1.11129.2.4.5", "critical": False,
                           "extn_value": core.OctetString(tls_list([cert_sct]))}],
})
data = ocsp.ResponseData({"responder_id": ocsp.ResponderId(name="by_key", value=sha256(b"")[:20]),
                          "produced_at": when, "responses": [single]})
data_der = data.dump()
basic = ocsp.BasicOCSPResponse({"tbs_response_data": ocsp.ResponseData.load(data_der),
                                "signature_algorithm": {"algorithm": "sha256_ecdsa"},
                                "signature": ca_sign(ca_sk, data_der)})

with open("embedded.txt", "w") as f:
    f.write("# Made by make_embedded.py; see its description.\n\n")
    f.write(f"Timestamp = {TIMESTAMP}\nFinal = {final_der.hex()}\nPrecertTbs = {pre_tbs.hex()}\n"
            f"OtherLogId = {sha256(spki_der(other_log)).hex()}\nBasicResponse = {basic.dump().hex()}\n")
with open("log_list.cnf", "w") as f:
    f.write("# The independent log of make_embedded.py.\nenabled_logs = pylog\n\n[pylog]\n"
            f"description = Python test log\nkey = {base64.b64encode(spki_der(log)).decode()}\n")
