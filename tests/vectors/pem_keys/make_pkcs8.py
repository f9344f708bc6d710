#!/usr/bin/env python3
"""Wraps certtool's traditional RSA and EC keys as plain PKCS #8
PrivateKeyInfo (RFC 5958 v1): the algorithm identifier and the key's own
DER unchanged in the OCTET STRING. Writes rsa_pkcs8.pem and p256_pkcs8.pem."""
import base64


def der_len(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, body):
    return bytes([tag]) + der_len(len(body)) + body


def body(path):
    lines = open(path).read().split("\n")
    return base64.b64decode("".join(l for l in lines if l and not l.startswith("-")))


def pem(label, der):
    b = base64.b64encode(der).decode()
    lines = [b[i:i + 64] for i in range(0, len(b), 64)]
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (label, "\n".join(lines), label)


RSA_ALG = tlv(0x30, bytes.fromhex("06092a864886f70d010101") + b"\x05\x00")
# id-ecPublicKey with the named curve prime256v1
EC_ALG = tlv(0x30, bytes.fromhex("06072a8648ce3d0201") + bytes.fromhex("06082a8648ce3d030107"))

for name, alg in (("rsa", RSA_ALG), ("p256", EC_ALG)):
    p8 = tlv(0x30, b"\x02\x01\x00" + alg + tlv(0x04, body(name + ".pem")))
    open(name + "_pkcs8.pem", "w").write(pem("PRIVATE KEY", p8))
