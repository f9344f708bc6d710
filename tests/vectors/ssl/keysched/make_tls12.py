#!/usr/bin/python3
"""Writes tls12_schedule.txt: a TLS 1.2 key schedule worked out with a PRF
(RFC 5246 section 5) written here over the HMAC of
tests/support/builtin_hash.py, for one fixed premaster secret, pair of
randoms and handshake transcript: the master secret with and without the
extended master secret (RFC 7627), the key block of a suite, both Finished
values and exported keying material (RFC 5705) with and without context."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
import builtin_hash  # noqa: E402


def p_hash(name, secret, seed, length):
    out, a = b"", seed
    while len(out) < length:
        a = builtin_hash.hmac(name, secret, a)
        out += builtin_hash.hmac(name, secret, a + seed)
    return out[:length]


PMS = bytes([3, 3]) + bytes((i * 7 + 1) & 0xFF for i in range(46))
CLIENT_RANDOM = bytes(range(0x20, 0x40))
SERVER_RANDOM = bytes(range(0xA0, 0xC0))
# Any bytes stand for the handshake messages: only their hash counts.
TRANSCRIPT = b"".join(bytes([t, 0, 0, 8]) + bytes([t]) * 8 for t in (1, 2, 11, 12, 14, 16))
EXPORT_LABEL = b"EXPERIMENTAL quorix"
EXPORT_CONTEXT = b"context bytes"

# Suite, PRF digest and key block length 2 * (MAC + key + IV).
SUITES = [
    ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", "sha256", 2 * (0 + 16 + 4)),
    ("TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", "sha384", 2 * (0 + 32 + 4)),
    ("TLS_RSA_WITH_AES_128_CBC_SHA", "sha256", 2 * (20 + 16 + 16)),
]

print("# Made by make_tls12.py (builtin_hash.py's HMAC); do not edit.")
print()
for suite, md, kb_len in SUITES:
    prf = lambda secret, label, seed, n: p_hash(md, secret, label + seed, n)  # noqa: E731
    ms = prf(PMS, b"master secret", CLIENT_RANDOM + SERVER_RANDOM, 48)
    session_hash = builtin_hash.new(md, TRANSCRIPT).digest()
    ems = prf(PMS, b"extended master secret", session_hash, 48)
    kb = prf(ms, b"key expansion", SERVER_RANDOM + CLIENT_RANDOM, kb_len)
    print(f"Name = {suite}")
    print(f"Suite = {suite}")
    print(f"Premaster = {PMS.hex()}")
    print(f"ClientRandom = {CLIENT_RANDOM.hex()}")
    print(f"ServerRandom = {SERVER_RANDOM.hex()}")
    print(f"Transcript = {TRANSCRIPT.hex()}")
    print(f"MasterSecret = {ms.hex()}")
    print(f"ExtendedMasterSecret = {ems.hex()}")
    print(f"KeyBlock = {kb.hex()}")
    print(f"ClientFinished = {prf(ms, b'client finished', session_hash, 12).hex()}")
    print(f"ServerFinished = {prf(ms, b'server finished', session_hash, 12).hex()}")
    seed = CLIENT_RANDOM + SERVER_RANDOM
    print(f"ExportLabel = {EXPORT_LABEL.hex()}")
    print(f"ExportContext = {EXPORT_CONTEXT.hex()}")
    print(f"ExportNoContext = {prf(ms, EXPORT_LABEL, seed, 32).hex()}")
    print(f"ExportEmptyContext = {prf(ms, EXPORT_LABEL, seed + bytes(2), 32).hex()}")
    ctx = len(EXPORT_CONTEXT).to_bytes(2, 'big') + EXPORT_CONTEXT
    print(f"ExportWithContext = {prf(ms, EXPORT_LABEL, seed + ctx, 32).hex()}")
    print()
