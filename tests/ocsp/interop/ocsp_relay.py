# An HTTP front for our responder on a loopback port the system picks
# (http.server): each POSTed request body goes to the responder program on
# its standard input, with the path's parts as its arguments ("/revoked",
# "/good/tampered"), and its output is the answer. Prints its port and
# process number, then serves until it is stopped.
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import http_peer  # noqa: E402

program = sys.argv[1]


class Handler(http_peer.Handler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        args = [part for part in self.path.split("/") if part] or ["good"]
        done = subprocess.run([program] + args, input=body, capture_output=True)
        code = 200 if done.returncode == 0 else 500
        self.answer(code, "application/ocsp-response", done.stdout)


http_peer.serve(Handler)
