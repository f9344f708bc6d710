# A CMP server over HTTP/1.1 with keep-alive, written on Python's own
# http.server: it checks what RFC 6712 asks of a request (POST to the CMP
# path, "Content-Type: application/pkixcmp", "Pragma: no-cache"), reads the
# body as a PKIMessage with python3-pyasn1-modules (rfc4210), hands it to
# our server program (cmp_srv_helper, its command line given here) and
# returns the answer. Every request is logged as "<connection> <body>" to
# the log file. Other paths answer as the tests need: /big a DER header
# announcing 102401 bytes, /text a text/plain answer, /fail a 500.
#
# usage: cmp_http_server.py LOG_FILE HELPER_COMMAND...
import os
import struct
import subprocess
import sys

from pyasn1.codec.der import decoder
from pyasn1_modules import rfc4210

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import http_peer  # noqa: E402

LOG = open(sys.argv[1], "w", buffering=1)
HELPER = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
CONNECTIONS = [0]


def serve(der):
    HELPER.stdin.write(struct.pack(">I", len(der)) + der)
    HELPER.stdin.flush()
    (n,) = struct.unpack(">I", HELPER.stdout.read(4))
    return HELPER.stdout.read(n)


class Handler(http_peer.Handler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        CONNECTIONS[0] += 1
        self.connection_number = CONNECTIONS[0]

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        if self.path == "/big":
            # The header of a SEQUENCE of 102401 bytes in all.
            return self.answer(200, "application/pkixcmp", b"\x30\x83\x01\x8f\xfc" + b"\x00" * 102396)
        if self.path == "/text":
            return self.answer(200, "text/plain", b"no")
        if self.path == "/fail":
            return self.answer(500, "application/pkixcmp", b"")
        if (self.path != "/pkix/" or self.headers.get("Content-Type") != "application/pkixcmp"
                or self.headers.get("Pragma") != "no-cache"):
            return self.answer(400, "text/plain", b"not a CMP request")
        msg, rest = decoder.decode(body, asn1Spec=rfc4210.PKIMessage())
        if rest:
            return self.answer(400, "text/plain", b"trailing bytes")
        LOG.write("%d %s\n" % (self.connection_number, msg["body"].getName()))
        rsp = serve(body)
        self.answer(200 if rsp else 500, "application/pkixcmp", rsp)


http_peer.serve(Handler)
