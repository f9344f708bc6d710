#!/usr/bin/python3
"""Writes rfc8448.txt from the RFC 8448 trace files, given their folder:

    make_rfc8448.py /path/to/tls13-rfc8448 > rfc8448.txt

Section 3 (simple 1-RTT): the client's X25519 private key, its random and
ClientHello, the ServerHello, the server's encrypted flight record, the
EncryptedExtensions inside it and the handshake keys and IVs the RFC
prints. Section 5 (HelloRetryRequest): the first ClientHello, the
HelloRetryRequest, its cookie, and the transcript hash after the retry,
SHA-256 over message_hash (254, length 32, SHA-256 of the first
ClientHello) followed by the HelloRetryRequest, worked out here with the
interpreter's built-in SHA-256 (tests/support/builtin_hash.py)."""
import importlib.util
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

# The key-schedule generator beside this one reads the same trace files.
_SPEC = importlib.util.spec_from_file_location(
    "keysched_rfc8448",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "keysched", "make_rfc8448.py"),
)
keysched = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(keysched)
sections = keysched.sections


def pairs(path):
    # The key-schedule reader keeps a value's spaces; these traces drop them.
    return {k: v.replace(" ", "") for k, v in keysched.pairs(path).items()}


def body_of_record(rec):
    # One plaintext handshake record: 5-byte header, one message.
    return rec[10:]


def main(folder):
    t = sections(os.path.join(folder, "transcripts.vec"))
    ks = pairs(os.path.join(folder, "section3-key-schedule.txt"))
    s3 = t["Simple_1RTT_Handshake"]
    s5 = t["HelloRetryRequest_Handshake"]
    ch1 = body_of_record(s5["Record_ClientHello_1"])
    hrr = body_of_record(s5["Record_HelloRetryRequest"])
    digest = builtin_hash.new("sha256", bytes.fromhex(ch1)).digest()
    synthetic = bytes([254, 0, 0, len(digest)]) + digest
    after = builtin_hash.new("sha256", synthetic + bytes.fromhex(hrr)).hexdigest()
    print("# Made by make_rfc8448.py from the RFC 8448 traces; do not edit.")
    print()
    print("Name = section 3, simple 1-RTT")
    print("ClientPriv = " + ks["client_x25519_private"])
    print("ClientHello = " + body_of_record(s3["Record_ClientHello_1"]))
    print("ServerHello = " + s3["Message_ServerHello"])
    print("ServerFlight = " + s3["Record_ServerHandshakeMessages"])
    print("EncryptedExtensions = " + s3["Message_EncryptedExtensions"])
    for k in ("server_handshake_key", "server_handshake_iv", "client_handshake_key", "client_handshake_iv"):
        print(k + " = " + ks[k])
    print()
    print("Name = section 5, HelloRetryRequest")
    print("ClientHello1 = " + ch1)
    print("HelloRetryRequest = " + hrr)
    print("Cookie = " + s5["HelloRetryRequest_Cookie"])
    print("TranscriptAfterRetry = " + after)


if __name__ == "__main__":
    main(sys.argv[1])
