#!/usr/bin/python3
"""Writes rfc8448.txt from the RFC 8448 trace files (section 3 key schedule
and the handshake messages of sections 3 and 4), given their folder:

    make_rfc8448.py /path/to/tls13-rfc8448 > rfc8448.txt

Section 3's secrets, keys, IVs and Finished values are the RFC's printed
values as they stand in section3-key-schedule.txt. Section 4's three values
(the PSK's early secret, the client early traffic secret and the early
exporter master secret) are worked out here from the resumption PSK and the
section 4 ClientHello with an HKDF over tests/support/builtin_hash.py, and
match the values RFC 8448 section 4 prints. The key-update generations and two
exports are worked out the same way (the RFC shows none)."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
import builtin_hash  # noqa: E402


def sections(path):
    out, cur = {}, None
    for line in open(path):
        line = line.strip()
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            cur = out.setdefault(m.group(1), {})
        elif "=" in line and cur is not None:
            k, v = line.split("=", 1)
            cur[k.strip()] = v.strip().replace(" ", "")
    return out


def pairs(path):
    d = {}
    for line in open(path):
        if "=" in line and not line.startswith("#"):
            k, v = line.split("=", 1)
            d[k.strip()] = v.strip()
    return d


def hkdf_extract(salt, ikm):
    return builtin_hash.hmac("sha256", salt, ikm)


def expand_label(secret, label, context, length):
    info = length.to_bytes(2, "big") + bytes([6 + len(label)]) + b"tls13 " + label
    info += bytes([len(context)]) + context
    out, t, i = b"", b"", 1
    while len(out) < length:
        t = builtin_hash.hmac("sha256", secret, t + info + bytes([i]))
        out += t
        i += 1
    return out[:length]


def main(folder):
    trace = sections(os.path.join(folder, "transcripts.vec"))
    ks = pairs(os.path.join(folder, "section3-key-schedule.txt"))
    s3 = trace["Simple_1RTT_Handshake"]
    s4 = trace["Resumed_0RTT_Handshake"]
    # Records carry a 5-byte header before the handshake message.
    print("# Made by make_rfc8448.py from the RFC 8448 trace; do not edit.")
    print("# TLS_AES_128_GCM_SHA256, X25519, full handshake (RFC 8448 section 3).\n")
    print("Name = simple 1-RTT")
    print("ClientRandom = " + s3["Client_RNG_Pool"][:64])
    fields = [
        ("ClientHello", s3["Record_ClientHello_1"][10:]),
        ("ServerHello", s3["Message_ServerHello"]),
        ("EncryptedExtensions", s3["Message_EncryptedExtensions"]),
        ("Certificate", s3["Message_Server_Certificate"]),
        ("CertificateVerify", s3["Message_Server_CertificateVerify"]),
        ("ServerFinishedMessage", s3["Message_Server_Finished"]),
        ("ClientFinishedMessage", "14000020" + ks["client_finished_verify_data"]),
    ]
    for k, v in fields:
        print(f"{k} = {v}")
    for k in ["ecdhe_shared_secret", "early_secret", "handshake_secret", "master_secret",
              "client_handshake_traffic_secret", "server_handshake_traffic_secret",
              "client_handshake_key", "client_handshake_iv", "server_handshake_key", "server_handshake_iv",
              "server_finished_verify_data", "client_finished_verify_data",
              "client_application_traffic_secret_0", "server_application_traffic_secret_0",
              "client_application_key", "client_application_iv", "server_application_key",
              "server_application_iv", "exporter_master_secret", "resumption_master_secret"]:
        print(f"{k} = {ks[k]}")
    print()

    psk = bytes.fromhex(ks["resumption_psk"])
    ch = bytes.fromhex(s4["Record_ClientHello_1"][10:])
    early = hkdf_extract(b"\x00" * 32, psk)
    ch_hash = builtin_hash.new("sha256", ch).digest()
    print("# Resumption with 0-RTT data (RFC 8448 section 4): the early secrets.")
    print("Name = resumed 0-RTT")
    print("ClientRandom = " + s4["Client_RNG_Pool"][:64])
    print("psk = " + psk.hex())
    print("ClientHello = " + ch.hex())
    print("early_secret = " + early.hex())
    print("client_early_traffic_secret = " + expand_label(early, b"c e traffic", ch_hash, 32).hex())
    print("early_exporter_master_secret = " + expand_label(early, b"e exp master", ch_hash, 32).hex())
    print()

    # Worked out here, not printed by the RFC.
    print("# Two key updates of section 3's application secrets (\"traffic upd\"),")
    print("# worked out here.")
    print("Name = key updates")
    for side in ("client", "server"):
        secret = bytes.fromhex(ks[f"{side}_application_traffic_secret_0"])
        for n in (1, 2):
            secret = expand_label(secret, b"traffic upd", b"", 32)
            print(f"{side}_application_traffic_secret_{n} = {secret.hex()}")
    print()

    # RFC 8446 section 7.5 over section 3's exporter master secret.
    print("# Exported keying material from section 3's exporter master secret,")
    print("# worked out here.")
    print("Name = exporter")
    exp = bytes.fromhex(ks["exporter_master_secret"])
    label, context = b"EXPERIMENTAL quorix", bytes([1, 2, 3])
    empty = builtin_hash.new("sha256", b"").digest()
    secret = expand_label(exp, label, empty, 32)
    print("label = " + label.hex())
    print("context = " + context.hex())
    for name, ctx in (("with_context", context), ("empty_context", b"")):
        out = expand_label(secret, b"exporter", builtin_hash.new("sha256", ctx).digest(), 42)
        print(f"export_{name} = {out.hex()}")


if __name__ == "__main__":
    main(sys.argv[1])
