#!/usr/bin/python3
"""An independent enveloped-data encoder and decoder: python3-asn1crypto for
the structures, and the cipher and key transport written out here (AES
from FIPS 197 in CBC mode with PKCS#7 padding, RSA PKCS#1 v1.5 by modular
exponentiation), so that nothing of the toolkit under test is involved.

  make_enveloped.py make               writes python_enveloped.der for
                                       signer_cert.der, holding content.txt
  make_enveloped.py decrypt KEY MSG    prints the plaintext of MSG (hex),
                                       decrypted with the RSA key KEY (DER);
                                       exit 1 when it does not decrypt
"""
import os
import sys

from asn1crypto import cms, keys, x509

SBOX = []
def _init_sbox():
    p = q = 1
    box = [0] * 256
    while True:
        p = p ^ ((p << 1) & 0xFF) ^ (0x1B if p & 0x80 else 0)
        q ^= q << 1
        q ^= q << 2
        q ^= q << 4
        q &= 0xFF
        if q & 0x80:
            q ^= 0x09
        x = q ^ ((q << 1) | (q >> 7)) ^ ((q << 2) | (q >> 6)) ^ ((q << 3) | (q >> 5)) ^ ((q << 4) | (q >> 4))
        box[p] = (x ^ 0x63) & 0xFF
        if p == 1:
            break
    box[0] = 0x63
    return box
SBOX = _init_sbox()
INV = [0] * 256
for i, v in enumerate(SBOX):
    INV[v] = i

def xt(a):
    return ((a << 1) ^ 0x1B) & 0xFF if a & 0x80 else a << 1

def mul(a, b):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a = xt(a)
        b >>= 1
    return r

def expand(key):
    nk = len(key) // 4
    nr = nk + 6
    w = [list(key[4 * i:4 * i + 4]) for i in range(nk)]
    rcon = 1
    for i in range(nk, 4 * (nr + 1)):
        t = list(w[i - 1])
        if i % nk == 0:
            t = [SBOX[b] for b in t[1:] + t[:1]]
            t[0] ^= rcon
            rcon = xt(rcon)
        elif nk > 6 and i % nk == 4:
            t = [SBOX[b] for b in t]
        w.append([a ^ b for a, b in zip(w[i - nk], t)])
    return [sum(w[4 * r:4 * r + 4], []) for r in range(nr + 1)]

def encrypt_block(rk, s):
    s = [a ^ b for a, b in zip(s, rk[0])]
    for r in range(1, len(rk)):
        s = [SBOX[b] for b in s]
        s = [s[(i + 4 * (i % 4)) % 16] for i in range(16)]
        if r != len(rk) - 1:
            s = sum(([mul(c[0], 2) ^ mul(c[1], 3) ^ c[2] ^ c[3], c[0] ^ mul(c[1], 2) ^ mul(c[2], 3) ^ c[3],
                      c[0] ^ c[1] ^ mul(c[2], 2) ^ mul(c[3], 3), mul(c[0], 3) ^ c[1] ^ c[2] ^ mul(c[3], 2)]
                     for c in (s[4 * j:4 * j + 4] for j in range(4))), [])
        s = [a ^ b for a, b in zip(s, rk[r])]
    return s

def decrypt_block(rk, s):
    s = [a ^ b for a, b in zip(s, rk[-1])]
    for r in range(len(rk) - 2, -1, -1):
        s = [s[(i - 4 * (i % 4)) % 16] for i in range(16)]
        s = [INV[b] for b in s]
        s = [a ^ b for a, b in zip(s, rk[r])]
        if r != 0:
            s = sum(([mul(c[0], 14) ^ mul(c[1], 11) ^ mul(c[2], 13) ^ mul(c[3], 9),
                      mul(c[0], 9) ^ mul(c[1], 14) ^ mul(c[2], 11) ^ mul(c[3], 13),
                      mul(c[0], 13) ^ mul(c[1], 9) ^ mul(c[2], 14) ^ mul(c[3], 11),
                      mul(c[0], 11) ^ mul(c[1], 13) ^ mul(c[2], 9) ^ mul(c[3], 14)]
                     for c in (s[4 * j:4 * j + 4] for j in range(4))), [])
    return s

def cbc_encrypt(key, iv, data):
    rk = expand(key)
    pad = 16 - len(data) % 16
    data += bytes([pad]) * pad
    prev, out = list(iv), b""
    for i in range(0, len(data), 16):
        prev = encrypt_block(rk, [a ^ b for a, b in zip(data[i:i + 16], prev)])
        out += bytes(prev)
    return out

def cbc_decrypt(key, iv, data):
    rk = expand(key)
    prev, out = list(iv), b""
    for i in range(0, len(data), 16):
        blk = list(data[i:i + 16])
        out += bytes(a ^ b for a, b in zip(decrypt_block(rk, blk), prev))
        prev = blk
    pad = out[-1]
    if not 1 <= pad <= 16 or out[-pad:] != bytes([pad]) * pad:
        raise ValueError("bad padding")
    return out[:-pad]

def rsa_encrypt(pub, msg):
    n, e = pub["modulus"].native, pub["public_exponent"].native
    k = (n.bit_length() + 7) // 8
    ps = b""
    while len(ps) < k - 3 - len(msg):
        b = os.urandom(1)
        if b != b"\0":
            ps += b
    m = int.from_bytes(b"\0\2" + ps + b"\0" + msg, "big")
    return pow(m, e, n).to_bytes(k, "big")

def rsa_decrypt(priv, c):
    n, d = priv["modulus"].native, priv["private_exponent"].native
    k = (n.bit_length() + 7) // 8
    m = pow(int.from_bytes(c, "big"), d, n).to_bytes(k, "big")
    if m[:2] != b"\0\2" or b"\0" not in m[2:]:
        raise ValueError("bad key transport")
    return m[m.index(b"\0", 2) + 1:]

def make():
    cert = x509.Certificate.load(open("signer_cert.der", "rb").read())
    content = open("content.txt", "rb").read()
    key, iv = os.urandom(32), os.urandom(16)
    pub = cert.public_key["public_key"].parsed
    ri = cms.KeyTransRecipientInfo({
        "version": "v0",
        "rid": cms.RecipientIdentifier({"issuer_and_serial_number": cms.IssuerAndSerialNumber({
            "issuer": cert.issuer, "serial_number": cert.serial_number})}),
        "key_encryption_algorithm": {"algorithm": "rsaes_pkcs1v15"},
        "encrypted_key": rsa_encrypt(pub, key)})
    env = cms.EnvelopedData({
        "version": "v0",
        "recipient_infos": [cms.RecipientInfo({"ktri": ri})],
        "encrypted_content_info": {
            "content_type": "data",
            "content_encryption_algorithm": {"algorithm": "aes256_cbc", "parameters": iv},
            "encrypted_content": cbc_encrypt(key, iv, content)}})
    ci = cms.ContentInfo({"content_type": "enveloped_data", "content": env})
    open("python_enveloped.der", "wb").write(ci.dump())

def decrypt(key_path, msg_path):
    priv = keys.RSAPrivateKey.load(open(key_path, "rb").read())
    ci = cms.ContentInfo.load(open(msg_path, "rb").read())
    env = ci["content"]
    eci = env["encrypted_content_info"]
    alg = eci["content_encryption_algorithm"]
    for ri in env["recipient_infos"]:
        try:
            key = rsa_decrypt(priv, ri.chosen["encrypted_key"].native)
            print(cbc_decrypt(key, alg["parameters"].native, eci["encrypted_content"].native).hex())
            return 0
        except ValueError:
            continue
    return 1

def self_check():
    """FIPS 197, appendix C.3: the cipher is AES before it is trusted."""
    rk = expand(bytes(range(32)))
    pt = bytes.fromhex("00112233445566778899aabbccddeeff")
    assert bytes(encrypt_block(rk, list(pt))).hex() == "8ea2b7ca516745bfeafc49904b496089"
    assert bytes(decrypt_block(rk, encrypt_block(rk, list(pt)))) == pt

if __name__ == "__main__":
    self_check()
    if sys.argv[1] == "make":
        make()
    else:
        sys.exit(decrypt(sys.argv[2], sys.argv[3]))
