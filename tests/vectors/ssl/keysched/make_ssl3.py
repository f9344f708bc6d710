#!/usr/bin/python3
"""Writes ssl3_schedule.txt: the version-3 (SSL 3.0, RFC 6101) master
secret, key block and both Finished values for one fixed premaster secret,
pair of randoms and handshake transcript, worked out with the interpreter's
built-in MD5 and SHA-1 modules (not hashlib, which may rest on a system
crypto library)."""
import _md5
import _sha1

PMS = bytes([3, 0]) + bytes((i * 11 + 5) & 0xFF for i in range(46))
CLIENT_RANDOM = bytes(range(0x40, 0x60))
SERVER_RANDOM = bytes(range(0xC0, 0xE0))
TRANSCRIPT = b"".join(bytes([t, 0, 0, 6]) + bytes([t]) * 6 for t in (1, 2, 11, 14, 16))
# TLS_RSA_WITH_AES_128_CBC_SHA: 2 x (20 + 16 + 16).
KEY_BLOCK_LEN = 104


def md5(b):
    return _md5.md5(b).digest()


def sha1(b):
    return _sha1.sha1(b).digest()


def blocks(secret, r1, r2, n):
    out, k = b"", 1
    while len(out) < n:
        salt = bytes([64 + k]) * k
        out += md5(secret + sha1(salt + secret + r1 + r2))
        k += 1
    return out[:n]


def finished(ms, sender):
    pad1, pad2 = b"\x36", b"\x5c"
    m = md5(ms + pad2 * 48 + md5(TRANSCRIPT + sender + ms + pad1 * 48))
    s = sha1(ms + pad2 * 40 + sha1(TRANSCRIPT + sender + ms + pad1 * 40))
    return m + s


ms = blocks(PMS, CLIENT_RANDOM, SERVER_RANDOM, 48)
print("# Made by make_ssl3.py (the interpreter's built-in MD5 and SHA-1); do not edit.")
print()
print("Name = version 3, AES-128-CBC with HMAC-SHA1")
print("Suite = TLS_RSA_WITH_AES_128_CBC_SHA")
print(f"Premaster = {PMS.hex()}")
print(f"ClientRandom = {CLIENT_RANDOM.hex()}")
print(f"ServerRandom = {SERVER_RANDOM.hex()}")
print(f"Transcript = {TRANSCRIPT.hex()}")
print(f"MasterSecret = {ms.hex()}")
print(f"KeyBlock = {blocks(ms, SERVER_RANDOM, CLIENT_RANDOM, KEY_BLOCK_LEN).hex()}")
print(f"ClientFinished = {finished(ms, b'CLNT').hex()}")
print(f"ServerFinished = {finished(ms, b'SRVR').hex()}")
