# Python's own HTTP server on a loopback port the system picks: a peer the
# client was not written against. It prints its port and process number,
# then serves until it is stopped. GET answers with the path and Host it saw; POST answers
# with a DER SEQUENCE around the body it received, in the request's type.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import http_peer  # noqa: E402


class Handler(http_peer.Handler):
    def do_GET(self):
        host = self.headers.get("Host") or ""
        self.answer(200, "text/plain; charset=utf-8", ("path=%s host=%s" % (self.path, host)).encode())

    def do_POST(self):
        data = self.rfile.read(int(self.headers["Content-Length"]))
        self.answer(200, self.headers["Content-Type"], b"\x30" + bytes([len(data)]) + data)


http_peer.serve(Handler)
