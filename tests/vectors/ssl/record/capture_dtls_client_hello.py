#!/usr/bin/env python3
"""Writes gnutls_dtls_client_hello.txt: the first datagram gnutls-cli sends
over UDP, caught by a listener on the loopback that never answers.

    python3 tests/vectors/ssl/record/capture_dtls_client_hello.py \
        > tests/vectors/ssl/record/gnutls_dtls_client_hello.txt
"""
import socket
import subprocess
import sys


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(10)
    port = sock.getsockname()[1]
    version = subprocess.run(["gnutls-cli", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    client = subprocess.Popen(
        ["gnutls-cli", "--udp", "--insecure", "--port", str(port), "127.0.0.1"],
        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        datagram, _ = sock.recvfrom(65536)
    finally:
        client.kill()
        client.wait()
        sock.close()
    sys.stdout.write(
        "# The first datagram of %s --udp (default priorities) to a\n"
        "# loopback listener (capture_dtls_client_hello.py beside this file): one\n"
        "# plaintext DTLS handshake record holding its ClientHello.\n\n"
        "Record = %s\n" % (version, datagram.hex()))


if __name__ == "__main__":
    main()
