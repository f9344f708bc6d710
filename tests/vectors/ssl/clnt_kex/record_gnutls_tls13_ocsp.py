#!/usr/bin/python3
"""Writes gnutls_tls13_ocsp.txt: a TLS 1.3 server flight of gnutls-serv
that staples an OCSP response to its certificate, recorded on 127.0.0.1
with gnutls-cli's --save-server-trace, --save-client-trace and its key
log (SSLKEYLOGFILE). The flight is encrypted: the file keeps the records
as sent, and the server's handshake traffic secret to open them.

    record_gnutls_tls13_ocsp.py > gnutls_tls13_ocsp.txt

The server's chain and key are the status-message fixtures' P-256 leaf
and its CA (../../ocsp); the response is that folder's "direct_ca" basic
response (the CA's good status for the leaf), wrapped as a successful
OCSPResponse. The file keeps the ClientHello and ServerHello messages
(the start of the transcript), the records that follow the ServerHello
(middlebox ChangeCipherSpec, the encrypted flight and whatever the server
sent after it) and the response the server was given."""
import os
import re
import tempfile

from record_gnutls_flights import HERE, run, typed

OCSP = os.path.join(HERE, "..", "..", "ocsp")
PRIORITY = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:-GROUP-ALL:+GROUP-X25519"
BASIC_OID = bytes.fromhex("06092b0601050507300101")


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        return bytes([tag, n]) + body
    octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(octets)]) + octets + body


def ocsp_response():
    """The "direct_ca" basic response as a successful OCSPResponse."""
    text = open(os.path.join(OCSP, "verify_responses.txt")).read()
    basic = bytes.fromhex(re.search(r"Name = direct_ca\nDer = ([0-9a-f]+)", text).group(1))
    return tlv(0x30, bytes.fromhex("0a0100") + tlv(0xA0, tlv(0x30, BASIC_OID + tlv(0x04, basic))))


def first_message(trace):
    """The first handshake message of a trace, with its header."""
    typ, body = typed(trace, 5, 3)[0]
    assert typ == 22
    return body[:4 + int.from_bytes(body[1:4], "big")]


def main():
    response = ocsp_response()
    with tempfile.TemporaryDirectory() as d:
        chain, resp = os.path.join(d, "chain.pem"), os.path.join(d, "response.der")
        with open(chain, "w") as f:
            f.write(open(os.path.join(OCSP, "leaf_cert.pem")).read() + open(os.path.join(OCSP, "ca_cert.pem")).read())
        with open(resp, "wb") as f:
            f.write(response)
        server_opts = ["--x509certfile", chain, "--x509keyfile", os.path.join(OCSP, "leaf_key.pem"),
                       "--ocsp-response", resp]
        # A server still setting up may miss the first connection.
        for _ in range(3):
            server, client, keylog = run(PRIORITY, server_opts, [], keylog=True)
            if keylog and "SERVER_HANDSHAKE_TRAFFIC_SECRET" in keylog:
                break
    secret = re.search(r"^SERVER_HANDSHAKE_TRAFFIC_SECRET [0-9a-f]+ ([0-9a-f]+)$", keylog, re.M).group(1)
    hello = first_message(server)
    hello_record = 5 + int.from_bytes(server[3:5], "big")
    print("# Made by record_gnutls_tls13_ocsp.py with gnutls-serv and gnutls-cli; do not edit.")
    print()
    print("ClientHello = " + first_message(client).hex())
    print("ServerHello = " + hello.hex())
    print("ServerHandshakeSecret = " + secret)
    print("Records = " + server[hello_record:].hex())
    print("OcspResponse = " + response.hex())


if __name__ == "__main__":
    main()
