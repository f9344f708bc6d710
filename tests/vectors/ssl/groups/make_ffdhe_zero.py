#!/usr/bin/env python3
"""Writes ffdhe_zero.txt: an ffdhe2048 key pair (RFC 7919) whose shared
secret begins with a zero byte, found by search with Python's integers.
The prime comes from RFC 7919's formula, not from the library."""
import random


def e_fixed(bits):
    # e * 2^bits, from the series sum 1/k!, with guard bits
    guard = 64
    one = 1 << (bits + guard)
    total, term, k = 0, one, 0
    while term:
        total += term
        k += 1
        term //= k
    return total >> guard


def ffdhe_prime(b, x):
    e = e_fixed(b - 130)  # floor(2^(b-130) * e)
    return 2**b - 2**(b - 64) + (e + x) * 2**64 - 1


p = ffdhe_prime(2048, 560316)
assert p.bit_length() == 2048
rng = random.Random(7919)
while True:
    a = rng.getrandbits(225) | 1 << 224
    b = rng.getrandbits(225) | 1 << 224
    z = pow(pow(2, b, p), a, p)
    if z < 1 << (2048 - 8):
        break
hexlen = 512
with open("ffdhe_zero.txt", "w") as f:
    f.write("# Made by make_ffdhe_zero.py; do not edit.\n")
    f.write("# ffdhe2048: own private key, peer public key, the shared secret at the prime's length.\n\n")
    f.write("Group = ffdhe2048\n")
    f.write(f"Priv = {a:060x}\n")
    f.write(f"Pub = {pow(2, a, p):0{hexlen}x}\n")
    f.write(f"PeerPub = {pow(2, b, p):0{hexlen}x}\n")
    f.write(f"Secret = {z:0{hexlen}x}\n")
print(f"p = {p:x}"[:80])
