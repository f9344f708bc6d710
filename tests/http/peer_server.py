# Python's own HTTP server on a loopback port the system picks: a peer the
# client was not written against. It prints its port and process number,
# then serves until it is stopped. GET answers with the path and Host it saw; POST answers
# with a DER SEQUENCE around the body it received, in the request's type.
import http.server
import os
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, content_type, body):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        host = self.headers.get("Host") or ""
        self.answer("text/plain; charset=utf-8", ("path=%s host=%s" % (self.path, host)).encode())

    def do_POST(self):
        data = self.rfile.read(int(self.headers["Content-Length"]))
        self.answer(self.headers["Content-Type"], b"\x30" + bytes([len(data)]) + data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
sys.stdout.write("%d %d\n" % (server.server_address[1], os.getpid()))
sys.stdout.flush()
server.serve_forever()
