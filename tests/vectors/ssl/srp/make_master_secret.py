#!/usr/bin/env python3
"""Writes master_secret.txt: the TLS 1.2 master secret (the SHA-256 PRF of
RFC 5246 section 8.1, written here over tests/support/builtin_hash.py) of RFC 5054
appendix B's premaster secret S, with two fixed hello randoms."""
import os
import sys
import pathlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
appendix = (here / "../../srp/rfc5054_appendix_b.txt").read_text()
S = next(l.split("=", 1)[1].strip() for l in appendix.splitlines() if l.startswith("S ="))
S = bytes.fromhex(S)


def p_sha256(secret, seed, n):
    out, a = b"", seed
    while len(out) < n:
        a = builtin_hash.hmac("sha256", secret, a)
        out += builtin_hash.hmac("sha256", secret, a + seed)
    return out[:n]


client_random = bytes(range(32))
server_random = bytes(range(0x80, 0xA0))
master = p_sha256(S, b"master secret" + client_random + server_random, 48)
(here / "master_secret.txt").write_text(
    "# Made by make_master_secret.py; do not edit.\n"
    "# TLS 1.2 SRP suite: the master secret of RFC 5054 appendix B's premaster.\n\n"
    f"ClientRandom = {client_random.hex()}\nServerRandom = {server_random.hex()}\nMaster = {master.hex()}\n")
