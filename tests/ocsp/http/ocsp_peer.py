# An OCSP responder written in Python on a loopback port the system picks:
# http.server for the transport, python3-asn1crypto for the messages and
# python3-ecdsa for a P-256 or Ed25519 signature by a delegated responder.
# It prints its port and process number, then serves until it is stopped.
# Every POST must be "POST ... HTTP/1.0" with an application/ocsp-request
# body that decodes as a request (else 400). By path: /ok answers each
# certificate asked about as good, signed by the P-256 responder; /ok-ed25519
# the same signed by the Ed25519 responder; /error answers 500; /truncated
# promises more bytes than it sends; /text answers text; /other answers a
# DER value that is no OCSP response.
import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
VECTORS = os.path.join(HERE, "..", "..", "vectors", "ocsp")
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import builtin_hash  # noqa: E402
import ed25519_signer  # noqa: E402
import http_peer  # noqa: E402
import ecdsa  # noqa: E402
from asn1crypto import core, keys, ocsp, x509  # noqa: E402

def load(name):
    return open(os.path.join(VECTORS, name), "rb").read()


# Each signer: its certificate, its signature algorithm and how it signs.
p256 = ecdsa.SigningKey.from_secret_exponent(keys.ECPrivateKey.load(load("responder_key.der"))["private_key"].native,
                                            curve=ecdsa.NIST256p, hashfunc=builtin_hash.constructor("sha256"))
ed25519 = ed25519_signer.signer(keys.PrivateKeyInfo.load(load("responder_ed_key.der"))["private_key"].parsed.native)
SIGNERS = {
    "/ok": (x509.Certificate.load(load("responder_cert.der")), "sha256_ecdsa",
            lambda data: p256.sign_deterministic(data, sigencode=ecdsa.util.sigencode_der)),
    "/ok-ed25519": (x509.Certificate.load(load("responder_ed_cert.der")), "ed25519", ed25519),
}


def signed_response(request, path="/ok"):
    responder, algorithm, sign = SIGNERS[path]
    key_bits = responder["tbs_certificate"]["subject_public_key_info"]["public_key"].contents[1:]
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    data = ocsp.ResponseData({
        "responder_id": ocsp.ResponderId(name="by_key", value=builtin_hash.new("sha1", key_bits).digest()),
        "produced_at": now,
        "responses": [{"cert_id": r["req_cert"], "cert_status": ocsp.CertStatus(name="good", value=core.Null()),
                       "this_update": now} for r in request["tbs_request"]["request_list"]]})
    basic = ocsp.BasicOCSPResponse({"tbs_response_data": data, "signature_algorithm": {"algorithm": algorithm},
                                    "signature": sign(data.dump()), "certs": [responder]})
    return ocsp.OCSPResponse({"response_status": "successful", "response_bytes": {
        "response_type": "basic_ocsp_response", "response": basic}}).dump()


class Handler(http_peer.Handler):
    def answer(self, code, body, length=None):
        super().answer(code, "application/ocsp-response", body, length)

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        try:
            if self.request_version != "HTTP/1.0" or self.headers["Content-Type"] != "application/ocsp-request":
                raise ValueError("not an OCSP request line")
            request = ocsp.OCSPRequest.load(body, strict=True)
            request.native
        except ValueError:
            self.answer(400, b"")
            return
        if self.path in SIGNERS:
            self.answer(200, signed_response(request, self.path))
        elif self.path == "/error":
            self.answer(500, b"")
        elif self.path == "/truncated":
            whole = signed_response(request)
            self.answer(200, whole[: len(whole) // 2], length=len(whole))
        elif self.path == "/text":
            self.answer(200, b"no status here")
        else:
            self.answer(200, core.Sequence.load(bytes.fromhex("3003020105")).dump())


http_peer.serve(Handler)
