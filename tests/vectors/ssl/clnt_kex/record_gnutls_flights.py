#!/usr/bin/python3
"""Writes gnutls_flights.txt: server flights of TLS 1.2 that gnutls-serv
sends, one case per key exchange, recorded on 127.0.0.1 with gnutls-cli's
--save-server-trace and --save-client-trace. Each case keeps the client's
and the server's random, the suite the server chose (its number), the
Certificate and ServerKeyExchange message bodies (either may be absent),
and what a client must find in them: the group, the PSK hint.

    record_gnutls_flights.py > gnutls_flights.txt

Certificates and keys are those of this folder and of ../interop (PSK key
file, SRP files); gnutls-serv runs without the machine's priority file.
DHE-PSK and ECDHE-PSK are missing: gnutls-cli 3.7.9 ends on a segmentation
fault for them without that file, and is refused with it."""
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

# name, key exchange, server options, client options, group, hint
CASES = [
    ("ECDHE-RSA", "+ECDHE-RSA", RSA, [], "23", None),
    ("ECDHE-ECDSA", "+ECDHE-ECDSA", EC, [], "23", None),
    ("DHE-RSA", "+DHE-RSA", RSA + DH, [], None, None),
    ("RSA", "+RSA", RSA, [], None, None),
    ("PSK with a hint", "+PSK", PSK_SERVER, PSK_CLIENT, None, "hint.test"),
    ("SRP", "+SRP:+AES-128-CBC:+SHA1", SRP_SERVER, SRP_CLIENT, None, None),
    ("SRP-RSA", "+SRP-RSA:+AES-128-CBC:+SHA1", RSA + SRP_SERVER, SRP_CLIENT, None, None),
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


def run(priority, server_opts, client_opts, keylog=False):
    """One connection of gnutls-cli to gnutls-serv: the bytes each side
    sent, and the client's key log when asked for."""
    port = free_port()
    with tempfile.TemporaryDirectory() as d:
        srv = subprocess.Popen(["gnutls-serv", "--port", str(port), "--priority", priority] + server_opts,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        try:
            # Time to load its keys and parameters and listen.
            time.sleep(1.5)
            st, ct, kl = os.path.join(d, "server"), os.path.join(d, "client"), os.path.join(d, "keylog")
            env = dict(ENV, SSLKEYLOGFILE=kl) if keylog else ENV
            subprocess.run(["gnutls-cli", "--insecure", "-p", str(port), "--priority", priority,
                            "--save-server-trace", st, "--save-client-trace", ct] + client_opts + ["127.0.0.1"],
                           input=b"", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=20)
            logged = open(kl).read() if keylog and os.path.exists(kl) else None
            return open(st, "rb").read(), open(ct, "rb").read(), logged
        finally:
            srv.kill()
            srv.wait()


def record(kx, server_opts, client_opts):
    server, client, _ = run(BASE + kx, server_opts, client_opts)
    return messages(server), messages(client)


def main():
    print("# Made by record_gnutls_flights.py with gnutls-serv and gnutls-cli; do not edit.")
    for name, kx, server_opts, client_opts, group, hint in CASES:
        # A server still setting up may miss the first connection.
        for _ in range(3):
            server, client = record(kx, server_opts, client_opts)
            if 2 in dict(server):
                break
        hello = dict(server)[2]
        client_hello = dict(client)[1]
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
        if hint is not None:
            print("Hint = " + hint)


if __name__ == "__main__":
    main()
