#!/usr/bin/env python3
"""Writes the encrypted PEM blocks of independent.txt: the key derived with
MD5 from passphrase and salt as the DEK-Info rules say, the body encrypted
by Nettle (through ctypes) in CBC mode with PKCS #7 padding.

usage: make_independent.py KEY.der > independent.txt
"""
import base64
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

nettle = ctypes.CDLL("libnettle.so.8")


def derive(passphrase, salt, n):
    out, d = b"", b""
    while len(out) < n:
        d = builtin_hash.new("md5", d + passphrase + salt).digest()
        out += d
    return out[:n]


def cbc(set_key, encrypt, block, key, iv, data):
    ctx = ctypes.create_string_buffer(1024)
    getattr(nettle, set_key)(ctx, key)
    pad = block - len(data) % block
    data += bytes([pad]) * pad
    out = ctypes.create_string_buffer(len(data))
    ivbuf = ctypes.create_string_buffer(iv, len(iv))
    nettle.nettle_cbc_encrypt(ctx, getattr(nettle, encrypt), ctypes.c_size_t(block), ivbuf,
                              ctypes.c_size_t(len(data)), out, data)
    return out.raw


CIPHERS = {
    "AES-128-CBC": ("nettle_aes128_set_encrypt_key", "nettle_aes128_encrypt", 16, 16),
    "DES-EDE3-CBC": ("nettle_des3_set_key", "nettle_des3_encrypt", 8, 24),
}
CASES = [
    ("AES-128-CBC", b"correct horse", bytes.fromhex("8F1E2D3C4B5A69788796A5B4C3D2E1F0")),
    ("DES-EDE3-CBC", b"battery staple", bytes.fromhex("0123456789ABCDEF")),
    ("AES-128-CBC", b"", bytes.fromhex("00112233445566778899AABBCCDDEEFF")),
]


def main():
    der = open(sys.argv[1], "rb").read()
    print("# Made by make_independent.py (MD5 derivation in Python, CBC by Nettle).")
    for name, passphrase, iv in CASES:
        set_key, enc, block, klen = CIPHERS[name]
        ct = cbc(set_key, enc, block, derive(passphrase, iv[:8], klen), iv, der)
        b64 = base64.b64encode(ct).decode()
        lines = [b64[i:i + 64] for i in range(0, len(b64), 64)]
        pem = "\\n".join(["-----BEGIN RSA PRIVATE KEY-----", "Proc-Type: 4,ENCRYPTED",
                          "DEK-Info: %s,%s" % (name, iv.hex().upper()), ""] + lines +
                         ["-----END RSA PRIVATE KEY-----", ""])
        print()
        print("Cipher = %s" % name)
        print("Passphrase = %s" % passphrase.decode())
        print("Pem = %s" % pem)
        print("Der = %s" % der.hex())


main()
