#!/usr/bin/env python3
"""Key BLOBs of DER keys, written from the layout alone: little-endian
numbers padded to widths the bit length fixes."""
import struct, sys

def der_ints(b):
    # SEQUENCE of INTEGERs (the RSA and DSA private keys are nothing else).
    def length(i):
        n = b[i]; i += 1
        if n < 0x80: return n, i
        k = n & 0x7f
        return int.from_bytes(b[i:i+k], 'big'), i + k
    assert b[0] == 0x30
    _, i = length(1)
    out = []
    while i < len(b):
        assert b[i] == 0x02
        n, i = length(i + 1)
        out.append(int.from_bytes(b[i:i+n], 'big')); i += n
    return out

le = lambda v, w: v.to_bytes(w, 'little')

def rsa_blobs(der):
    _, n, e, d, p, q, dp, dq, qi = der_ints(der)[:9]
    bits = n.bit_length(); nb = (bits + 7) // 8; hb = (bits + 15) // 16
    head = lambda t, magic: bytes([t, 2, 0, 0]) + struct.pack('<I', 0xA400) + magic + struct.pack('<I', bits)
    pub = head(6, b'RSA1') + le(e, 4) + le(n, nb)
    priv = head(7, b'RSA2') + le(e, 4) + le(n, nb) + b''.join(le(x, hb) for x in (p, q, dp, dq, qi)) + le(d, nb)
    return pub, priv

def dsa_blobs(der):
    _, p, q, g, y, x = der_ints(der)[:6]
    bits = p.bit_length(); nb = (bits + 7) // 8
    head = lambda t, magic: bytes([t, 2, 0, 0]) + struct.pack('<I', 0x2200) + magic + struct.pack('<I', bits)
    pub = head(6, b'DSS1') + le(p, nb) + le(q, 20) + le(g, nb) + le(y, nb) + b'\xff' * 24
    priv = head(7, b'DSS2') + le(p, nb) + le(q, 20) + le(g, nb) + le(x, 20) + b'\xff' * 24
    return pub, priv

print("# Key BLOBs of certtool keys, made by mkblob.py (see README).")
for name, kind, path in [("rsa2048", "RSA", "rsa2048.der"), ("dsa1024", "DSA", "dsa1024.der")]:
    der = open(path, 'rb').read()
    pub, priv = (rsa_blobs if kind == "RSA" else dsa_blobs)(der)
    print(f"\nName = {name}\nType = {kind}\nDer = {der.hex()}\nPublic = {pub.hex()}\nPrivate = {priv.hex()}")
