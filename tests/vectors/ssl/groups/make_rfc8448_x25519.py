#!/usr/bin/env python3
"""Writes rfc8448_x25519.txt: the X25519 key pairs of RFC 8448's simple
1-RTT trace with the secrets the trace gives, after checking with an
RFC 7748 ladder written here that each private key gives the public key
of the trace's hellos and that both sides reach the trace's shared secret."""

P = 2**255 - 19


def x25519(k, u):
    k = bytearray(k)
    k[0] &= 248
    k[31] &= 127
    k[31] |= 64
    k = int.from_bytes(k, "little")
    u = int.from_bytes(u, "little") % P
    x1, x2, z2, x3, z3, swap = u, 1, 0, u, 1, 0
    for t in reversed(range(255)):
        bit = (k >> t) & 1
        swap ^= bit
        if swap:
            x2, x3, z2, z3 = x3, x2, z3, z2
        swap = bit
        a, b = x2 + z2, x2 - z2
        aa, bb = a * a, b * b
        e = aa - bb
        c, d = x3 + z3, x3 - z3
        da, cb = d * a, c * b
        x3, z3 = (da + cb) ** 2 % P, x1 * (da - cb) ** 2 % P
        x2, z2 = aa * bb % P, e * (aa + 121665 * e) % P
    if swap:
        x2, z2 = x3, z3
    return (x2 * pow(z2, P - 2, P) % P).to_bytes(32, "little")


h = bytes.fromhex
base = (9).to_bytes(32, "little")
client_priv = h("49af42ba7f7994852d713ef2784bcbcaa7911de26adc5642cb634540e7ea5005")
server_priv = h("b1580eeadf6dd589b8ef4f2d5652578cc810e9980191ec8d058308cea216a21e")
client_pub = h("99381de560e4bd43d23d8e435a7dbafeb3c06e51c13cae4d5413691e529aaf2c")
server_pub = h("c9828876112095fe66762bdbf7c672e156d6cc253b833df1dd69b1b04e751f0f")
shared = h("8bd4054fb55b9d63fdfbacf9f04b9f0d35e6d63f537563efd46272900f89492d")
assert x25519(client_priv, base) == client_pub
assert x25519(server_priv, base) == server_pub
assert x25519(client_priv, server_pub) == shared == x25519(server_priv, client_pub)
with open("rfc8448_x25519.txt", "w") as f:
    f.write("# Made by make_rfc8448_x25519.py; do not edit.\n")
    f.write("# RFC 8448 section 3: TLS_AES_128_GCM_SHA256 over X25519.\n\n")
    for k, v in [("ClientPriv", client_priv), ("ClientPub", client_pub), ("ServerPriv", server_priv),
                 ("ServerPub", server_pub), ("Shared", shared)]:
        f.write(f"{k} = {v.hex()}\n")
    f.write("EarlySecret = 33ad0a1c607ec03b09e6cd9893680ce210adf300aa1f2660e1b22e10f170f92a\n")
    f.write("HandshakeSecret = 1dc826e93606aa6fdc0aadc12f741b01046aa6b99f691ed221a9f0ca043fbeac\n")
