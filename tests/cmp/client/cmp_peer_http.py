# The independent CMP responder (tests/vectors/cmp/cmp_peer.py) served over
# HTTP by Python's own http.server: each request is answered by the next
# line of the script file, a list of cmp_peer.py options, and its
# protection is checked with verify_protection.py (the MAC with the line's
# secret). Every request is logged as "<body> verified" or
# "<body> unverified"; a request beyond the script gets a 500.
#
# usage: cmp_peer_http.py LOG_FILE SCRIPT_FILE
import os
import subprocess
import sys
import tempfile

from pyasn1.codec.der import decoder
from pyasn1_modules import rfc4210

VECTORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vectors", "cmp")
sys.path.insert(0, VECTORS)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import cmp_peer  # noqa: E402
import http_peer  # noqa: E402

LOG = open(sys.argv[1], "w", buffering=1)
with open(sys.argv[2]) as f:
    STEPS = [line.split() for line in f if line.strip()]
TMP = tempfile.mkdtemp(prefix="cmp_peer_http")


def verified(der, secret):
    path = os.path.join(TMP, "req.der")
    with open(path, "wb") as f:
        f.write(der)
    args = [sys.executable, os.path.join(VECTORS, "verify_protection.py"), path] + ([secret] if secret else [])
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


class Handler(http_peer.Handler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, body):
        super().answer(status, "application/pkixcmp", body)

    def do_POST(self):
        der = self.rfile.read(int(self.headers["Content-Length"]))
        msg, _ = decoder.decode(der, asn1Spec=rfc4210.PKIMessage())
        opts = dict(a.split("=", 1) for a in STEPS.pop(0)) if STEPS else None
        ok = verified(der, opts.get("secret") if opts else None)
        LOG.write("%s %s\n" % (msg["body"].getName(), "verified" if ok else "unverified"))
        if opts is None:
            return self.answer(500, b"")
        self.answer(200, cmp_peer.response(msg, opts))


http_peer.serve(Handler)
