# What the Python test servers share: Python's own http.server on a
# loopback port the system picks, silent, printing "<port> <pid>" for the
# test that started it (tests/support/python_peer.h) and then serving until
# it is stopped. A server module subclasses Handler and calls serve().
import http.server
import os
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, status, content_type, body, length=None):
        """An answer with the length given, or the body's own."""
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(handler):
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    sys.stdout.write("%d %d\n" % (server.server_address[1], os.getpid()))
    sys.stdout.flush()
    server.serve_forever()
