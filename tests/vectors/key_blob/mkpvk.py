#!/usr/bin/env python3
"""PVK files of the BLOBs in certtool_blobs.txt, written from the format
alone: SHA-1 over salt and passphrase, RC4 (written out below) over the
BLOB from its offset 8, with the full 16-byte key or the weak one."""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

def rc4(key, data):
    s = list(range(256)); j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xff; s[i], s[j] = s[j], s[i]
    i = j = 0; out = bytearray()
    for b in data:
        i = (i + 1) & 0xff; j = (j + s[i]) & 0xff; s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xff])
    return bytes(out)

def pvk(blob, keytype, salt, passphrase, weak):
    key = builtin_hash.new("sha1", salt + passphrase).digest()[:16]
    if weak: key = key[:5] + bytes(11)
    head = struct.pack('<6I', 0xB0B5F11E, 0, keytype, 1, len(salt), len(blob))
    return head + salt + blob[:8] + rc4(key, blob[8:])

text = open('certtool_blobs.txt').read()
blocks = dict(re.findall(r'Name = (\w+)\n(?:.*\n)*?Private = (\w+)', text))
print("# PVK files written by mkpvk.py (see README).")
salt = bytes(range(1, 17))
for name, keytype in [("rsa2048", 1), ("dsa1024", 2)]:
    blob = bytes.fromhex(blocks[name])
    for weak in (False, True):
        print(f"\nName = {name}\nWeak = {int(weak)}\nPass = secret\n"
              f"Pvk = {pvk(blob, keytype, salt, b'secret', weak).hex()}")
