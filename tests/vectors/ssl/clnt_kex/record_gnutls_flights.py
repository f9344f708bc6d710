#!/usr/bin/python3
"""Writes gnutls_flights.txt: server flights of TLS 1.2 that gnutls-serv
sends, one case per key exchange, recorded on 127.0.0.1 with gnutls-cli's
--save-server-trace and --save-client-trace. Each case keeps the client's
and the server's random, the suite the server chose (its number), the
Certificate and ServerKeyExchange message bodies (either may be absent),
and what a client must find in them: the group, the size of the DH
prime, the PSK hint.

    record_gnutls_flights.py > gnutls_flights.txt

Certificates and keys are those of this folder and of ../interop (PSK key
file, SRP files); gnutls-serv runs without the machine's priority file.
For DHE-PSK and ECDHE-PSK the recorder is the client: it sends its own
ClientHello over a plain socket and reads the server's records up to
ServerHelloDone, since gnutls-cli 3.7.9 cannot finish those handshakes
and the server's flight needs nothing of the client past its hello."""
import contextlib
import os
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
INTEROP = os.path.join(HERE, "..", "interop")
RSA = ["--x509certfile", os.path.join(HERE, "rsa_cert.pem"), "--x509keyfile", os.path.join(HERE, "rsa_key.pem")]
EC = ["--x509certfile", os.path.join(HERE, "ec_cert.pem"), "--x509keyfile", os.path.join(HERE, "ec_key.pem")]
PSK_SERVER = ["--pskpasswd", os.path.join(INTEROP, "psk.txt"), "--pskhint", "hint.test"]
PSK_CLIENT = ["--pskusername", "client.psk", "--pskkey", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"]
DH = ["--dhparams", os.path.join(INTEROP, "dh2048.pem")]
SRP_SERVER = ["--srppasswd", os.path.join(INTEROP, "cmp_srp_tpasswd"),
              "--srppasswdconf", os.path.join(INTEROP, "cmp_srp_tpasswd.conf")]
SRP_CLIENT = ["--srpusername", "alice", "--srppasswd", "alice-password"]
BASE = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:-CIPHER-ALL:-MAC-ALL:+AEAD:+AES-128-GCM:"


def vector(width, body):
    return len(body).to_bytes(width, "big") + body


def extension(typ, body):
    return typ.to_bytes(2, "big") + vector(2, body)


class Hello:
    """A ClientHello the recorder sends itself: the one suite it offers and
    its extensions, with the empty renegotiation_info of a first handshake
    so that the server need not take us for a client that cannot
    renegotiate safely."""

    def __init__(self, suite, extensions=b""):
        self.suite, self.extensions = suite, extensions + extension(0xFF01, b"\0")

    def body(self, random):
        return (b"\x03\x03" + random + vector(1, b"") + vector(2, self.suite.to_bytes(2, "big")) +
                vector(1, b"\0") + vector(2, self.extensions))


def groups(*ids):
    return extension(10, vector(2, b"".join(i.to_bytes(2, "big") for i in ids)))


# Each names the one group the server may take, one the other cases do
# not use (ffdhe3072, x25519), so the recorded group is the one asked for.
# ECDHE also names the uncompressed point format.
DHE_PSK_HELLO = Hello(0x00AA, groups(257))
ECDHE_PSK_HELLO = Hello(0xCCAC, groups(29) + extension(11, vector(1, b"\0")))

# name, key exchange, server options, client (gnutls-cli's options or
# our own hello), group, bits of the DH prime, hint
CASES = [
    ("ECDHE-RSA", "+ECDHE-RSA", RSA, [], "23", None, None),
    ("ECDHE-ECDSA", "+ECDHE-ECDSA", EC, [], "23", None, None),
    ("DHE-RSA", "+DHE-RSA", RSA + DH, [], None, "2048", None),
    ("RSA", "+RSA", RSA, [], None, None, None),
    ("PSK with a hint", "+PSK", PSK_SERVER, PSK_CLIENT, None, None, "hint.test"),
    ("DHE-PSK", "+DHE-PSK", PSK_SERVER, DHE_PSK_HELLO, None, "3072", "hint.test"),
    ("ECDHE-PSK", "+ECDHE-PSK:+CHACHA20-POLY1305", PSK_SERVER, ECDHE_PSK_HELLO, "29", None, "hint.test"),
    ("SRP", "+SRP:+AES-128-CBC:+SHA1", SRP_SERVER, SRP_CLIENT, None, None, None),
    ("SRP-RSA", "+SRP-RSA:+AES-128-CBC:+SHA1", RSA + SRP_SERVER, SRP_CLIENT, None, None, None),
]

ENV = dict(os.environ, GNUTLS_SYSTEM_PRIORITY_FILE="/dev/null")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def typed(data, header, length_at):
    """(type, body) pairs of a run of typed blocks: a header of `header`
    bytes, the type first, the body's length in the bytes from `length_at`
    to the header's end."""
    out, at = [], 0
    while at + header <= len(data):
        n = int.from_bytes(data[at + length_at:at + header], "big")
        out.append((data[at], data[at + header:at + header + n]))
        at += header + n
    return out


def messages(data):
    """The handshake messages of the plaintext handshake records, those
    before the ChangeCipherSpec."""
    body = b""
    for typ, frag in typed(data, 5, 3):
        if typ == 20:
            break
        if typ == 22:
            body += frag
    return typed(body, 4, 1)


@contextlib.contextmanager
def serving(priority, server_opts):
    """gnutls-serv listening on 127.0.0.1; its port."""
    port = free_port()
    srv = subprocess.Popen(["gnutls-serv", "--port", str(port), "--priority", priority] + server_opts,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
    try:
        # Time to load its keys and parameters and listen.
        time.sleep(1.5)
        yield port
    finally:
        srv.kill()
        srv.wait()


def run(priority, server_opts, client_opts, keylog=False):
    """One connection of gnutls-cli to gnutls-serv: the bytes each side
    sent, and the client's key log when asked for."""
    with tempfile.TemporaryDirectory() as d, serving(priority, server_opts) as port:
        st, ct, kl = os.path.join(d, "server"), os.path.join(d, "client"), os.path.join(d, "keylog")
        env = dict(ENV, SSLKEYLOGFILE=kl) if keylog else ENV
        subprocess.run(["gnutls-cli", "--insecure", "-p", str(port), "--priority", priority,
                        "--save-server-trace", st, "--save-client-trace", ct] + client_opts + ["127.0.0.1"],
                       input=b"", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=20)
        logged = open(kl).read() if keylog and os.path.exists(kl) else None
        return open(st, "rb").read(), open(ct, "rb").read(), logged


def greet(priority, server_opts, hello):
    """Our own ClientHello to gnutls-serv: the bytes the server sent up to
    its ServerHelloDone (or until it stopped), and the hello's body."""
    body = hello.body(os.urandom(32))
    message = b"\x01" + vector(3, body)
    with serving(priority, server_opts) as port:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.sendall(b"\x16\x03\x01" + vector(2, message))
                got = b""
                while 14 not in dict(messages(got)):
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    got += chunk
        except OSError:
            got = b""
    return got, body


def record(kx, server_opts, client):
    if isinstance(client, Hello):
        server, hello = greet(BASE + kx, server_opts, client)
        return messages(server), [(1, hello)]
    server, client, _ = run(BASE + kx, server_opts, client)
    return messages(server), messages(client)


def main():
    print("# Made by record_gnutls_flights.py with gnutls-serv and gnutls-cli; do not edit.")
    for name, kx, server_opts, client, group, dh_bits, hint in CASES:
        # A server still setting up may miss the first connection.
        for _ in range(3):
            server, sent = record(kx, server_opts, client)
            if 2 in dict(server):
                break
        hello = dict(server)[2]
        client_hello = dict(sent)[1]
        session_id_len = hello[34]
        suite = hello[35 + session_id_len:37 + session_id_len]
        print()
        print("Name = " + name)
        print("ClientRandom = " + client_hello[2:34].hex())
        print("ServerRandom = " + hello[2:34].hex())
        print("Suite = " + suite.hex())
        found = dict(server)
        if 11 in found:
            print("Certificate = " + found[11].hex())
        if 12 in found:
            print("ServerKeyExchange = " + found[12].hex())
        if group is not None:
            print("Group = " + group)
        if dh_bits is not None:
            print("DhBits = " + dh_bits)
        if hint is not None:
            print("Hint = " + hint)


if __name__ == "__main__":
    main()
