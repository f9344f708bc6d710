#!/usr/bin/python3
"""Writes structures.txt: time-stamp values built by python3-asn1crypto (tsp)
and by python3-pyasn1-modules (rfc3161), one block per case (Name, Item: the
descriptor that reads it, Der, and for a value our decoder must refuse,
Reasons: the time-stamp reasons raised, oldest first). The tokens carry
placeholder signatures: only their structure matters here. Run in this
folder."""
from asn1crypto import algos, cms, core, tsp, x509
from pyasn1.codec.der import encoder as der_encoder
from pyasn1.type import univ
from pyasn1_modules import rfc3161, rfc5280

digest = bytes(range(32))
imprint = tsp.MessageImprint({"hash_algorithm": {"algorithm": "sha256"}, "hashed_message": digest})
tsa_name = x509.Name.build({"common_name": "Quorix test TSA", "country_name": "DE"})
ext = {"extn_id": "1.2.3.4.5", "critical": True, "extn_value": b"\x05\x00"}
cases = []


def add(name, item, value, reasons=None):
    der = value if isinstance(value, bytes) else value.dump(force=True)
    cases.append((name, item, der, reasons))


add("imprint", "TS_MSG_IMPRINT", imprint)
add("request-minimal", "TS_REQ", tsp.TimeStampReq({"version": "v1", "message_imprint": imprint}))
add("request-full", "TS_REQ", tsp.TimeStampReq({
    "version": "v1", "message_imprint": imprint, "req_policy": "1.2.3.4.1",
    "nonce": 0x0123456789ABCDEF0123, "cert_req": True, "extensions": [ext]}))
add("accuracy", "TS_ACCURACY", tsp.Accuracy({"seconds": 1, "millis": 500, "micros": 250}))
add("accuracy-millis", "TS_ACCURACY", tsp.Accuracy({"millis": 999}))

tst_full = tsp.TSTInfo({
    "version": "v1", "policy": "1.2.3.4.1", "message_imprint": imprint, "serial_number": 0x1FFFFFFFFFFFFFFFF,
    "gen_time": core.GeneralizedTime.load(b"\x18\x1320261230123456.125Z"),
    "accuracy": {"seconds": 2, "millis": 1}, "ordering": True, "nonce": 42,
    "tsa": x509.GeneralName({"directory_name": tsa_name}), "extensions": [ext]})
add("tst-info-full", "TS_TST_INFO", tst_full)
tst_min = tsp.TSTInfo({
    "version": "v1", "policy": "1.2.3.4.1", "message_imprint": imprint, "serial_number": 1,
    "gen_time": core.GeneralizedTime.load(b"\x18\x0f20261230123456Z")})
add("tst-info-minimal", "TS_TST_INFO", tst_min)

status_rejected = tsp.PKIStatusInfo({"status": "rejection", "status_string": ["Bad request.", "again"],
                                     "fail_info": {"bad_alg", "bad_request"}})
add("status-rejection", "TS_STATUS_INFO", status_rejected)


def token(content_type, content):
    encap = {"content_type": content_type}
    if content is not None:
        encap["content"] = content
    signer = cms.SignerInfo({
        "version": "v1",
        "sid": cms.SignerIdentifier({"issuer_and_serial_number": {"issuer": tsa_name, "serial_number": 7}}),
        "digest_algorithm": {"algorithm": "sha256"},
        "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"}, "signature": bytes(range(64))})
    signed = cms.SignedData({"version": "v3", "digest_algorithms": [{"algorithm": "sha256"}],
                             "encap_content_info": encap, "signer_infos": [signer]})
    return cms.ContentInfo({"content_type": "signed_data", "content": signed})


def response(status, tok=None):
    """asn1crypto insists on a token, so the response is put together here."""
    status = status if isinstance(status, tsp.PKIStatusInfo) else tsp.PKIStatusInfo(status)
    body = status.dump() + (tok.dump() if tok is not None else b"")
    n = len(body)
    length = bytes([n]) if n < 128 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return b"\x30" + length + body


granted = {"status": "granted"}
good_token = token("tst_info", tst_full)
add("response-granted", "TS_RESP", response(granted, good_token))
add("response-rejected", "TS_RESP", response(status_rejected))
add("response-granted-without-token", "TS_RESP", response(granted), [130])
add("response-rejected-with-token", "TS_RESP",
    response(status_rejected, good_token), [131])
add("response-granted-data-content", "TS_RESP",
    response(granted, token("data", b"not a TSTInfo")), [132, 129])
add("response-granted-detached", "TS_RESP",
    response(granted, token("tst_info", None)), [134, 129])
add("response-waiting", "TS_RESP", response({"status": "waiting"}))

# The same shapes from a second, independent schema.
req = rfc3161.TimeStampReq()
req["version"] = 1
mi = req["messageImprint"]
mi["hashAlgorithm"]["algorithm"] = univ.ObjectIdentifier("2.16.840.1.101.3.4.2.1")
mi["hashedMessage"] = digest
req["reqPolicy"] = univ.ObjectIdentifier("1.2.3.4.2")
req["nonce"] = 65535
req["certReq"] = True
add("request-pyasn1", "TS_REQ", der_encoder.encode(req))

info = rfc3161.TSTInfo()
info["version"] = 1
info["policy"] = univ.ObjectIdentifier("1.2.3.4.2")
info["messageImprint"]["hashAlgorithm"]["algorithm"] = univ.ObjectIdentifier("2.16.840.1.101.3.4.2.1")
info["messageImprint"]["hashedMessage"] = digest
info["serialNumber"] = 255
info["genTime"] = "20380119031408Z"
acc = info["accuracy"]
acc["micros"] = 7
info["nonce"] = -1
add("tst-info-pyasn1", "TS_TST_INFO", der_encoder.encode(info))

status = rfc3161.PKIStatusInfo()
status["status"] = 0
add("status-pyasn1", "TS_STATUS_INFO", der_encoder.encode(status))
del rfc5280, algos

with open("structures.txt", "w") as f:
    f.write("# Made by make_structures.py with python3-asn1crypto and python3-pyasn1-modules.\n")
    for name, item, der, reasons in cases:
        f.write(f"\nName = {name}\nItem = {item}\nDer = {der.hex()}\n")
        if reasons:
            f.write("Reasons = " + " ".join(str(r) for r in reasons) + "\n")
