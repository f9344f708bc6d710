# An HTTP front for our responder on a loopback port the system picks
# (http.server): each POSTed request body goes to the responder program on
# its standard input, with the path's parts as its arguments ("/revoked",
# "/good/tampered"), and its output is the answer. Prints its port and
# process number, then serves until it is stopped.
import http.server
import os
import subprocess
import sys

program = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        args = [part for part in self.path.split("/") if part] or ["good"]
        done = subprocess.run([program] + args, input=body, capture_output=True)
        code = 200 if done.returncode == 0 else 500
        self.send_response(code)
        self.send_header("Content-Type", "application/ocsp-response")
        self.send_header("Content-Length", str(len(done.stdout)))
        self.end_headers()
        self.wfile.write(done.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
sys.stdout.write("%d %d\n" % (server.server_address[1], os.getpid()))
sys.stdout.flush()
server.serve_forever()
