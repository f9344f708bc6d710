#!/usr/bin/python3
"""Writes transcripts.txt from the RFC 8448 trace files, given their folder:

    make_transcripts.py /path/to/tls13-rfc8448 > transcripts.txt

Section 3 (simple 1-RTT): the handshake messages in wire order and the two
transcript hashes the RFC prints for ClientHello..ServerHello and
ClientHello..server Finished (section3-key-schedule.txt). Section 5
(HelloRetryRequest): the two ClientHellos, the HelloRetryRequest and the
ServerHello, the message_hash message that stands for the first ClientHello
(RFC 8446, section 4.4.1) and the transcript hash up to the ServerHello,
worked out here over tests/support/builtin_hash.py."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "keysched"))
import builtin_hash  # noqa: E402
from make_rfc8448 import pairs, sections  # noqa: E402


def one_message(record_hex):
    # A record of one handshake message: the 5-byte record header off.
    rec = bytes.fromhex(record_hex)
    assert rec[0] == 22 and int.from_bytes(rec[3:5], "big") == len(rec) - 5
    msg = rec[5:]
    assert int.from_bytes(msg[1:4], "big") == len(msg) - 4
    return msg


def sha256(data):
    return builtin_hash.new("sha256", data).digest()


def main(folder):
    trace = sections(os.path.join(folder, "transcripts.vec"))
    ks = pairs(os.path.join(folder, "section3-key-schedule.txt"))
    s3 = trace["Simple_1RTT_Handshake"]
    s5 = trace["HelloRetryRequest_Handshake"]
    print("# Made by make_transcripts.py from the RFC 8448 trace; do not edit.\n")
    print("Name = section 3, simple 1-RTT")
    print("ClientHello = " + one_message(s3["Record_ClientHello_1"]).hex())
    print("ServerHello = " + s3["Message_ServerHello"])
    flight = "".join(s3[k] for k in ("Message_EncryptedExtensions", "Message_Server_Certificate",
                                     "Message_Server_CertificateVerify", "Message_Server_Finished"))
    print("ServerFlight = " + flight)
    print("HashToServerHello = " + ks["transcript_hash_ch_sh"])
    print("HashToServerFinished = " + ks["transcript_hash_ch_server_finished"])
    ch1 = one_message(s5["Record_ClientHello_1"])
    hrr = one_message(s5["Record_HelloRetryRequest"])
    ch2 = one_message(s5["Record_ClientHello_2"])
    sh = bytes.fromhex(s5["Message_ServerHello"])
    synthetic = bytes([254, 0, 0, 32]) + sha256(ch1)
    print("\nName = section 5, HelloRetryRequest")
    print("ClientHello1 = " + ch1.hex())
    print("HelloRetryRequest = " + hrr.hex())
    print("ClientHello2 = " + ch2.hex())
    print("ServerHello = " + sh.hex())
    print("MessageHash = " + synthetic.hex())
    print("HashToServerHello = " + sha256(synthetic + hrr + ch2 + sh).hex())


if __name__ == "__main__":
    main(sys.argv[1])
