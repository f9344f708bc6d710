"""MD5, SHA-1, SHA-2 and SHAKE from the interpreter's built-in modules, and
HMAC and PBKDF2 over the fixed-length ones.

Reference scripts take their digests from here rather than from hashlib, whose
digests come from whichever system crypto library the interpreter was linked
against: a reference value must not rest on a library of the kind we build.
"""
import _md5
import _sha1
import _sha3
import _sha256
import _sha512

_CONSTRUCTORS = {
    "md5": (_md5.md5, 64),
    "sha1": (_sha1.sha1, 64),
    "sha224": (_sha256.sha224, 64),
    "sha256": (_sha256.sha256, 64),
    "sha384": (_sha512.sha384, 128),
    "sha512": (_sha512.sha512, 128),
    "shake_128": (_sha3.shake_128, 168),
    "shake_256": (_sha3.shake_256, 136),
}


def new(name, data=b""):
    """A digest object by its name ("sha256", "SHA256", ...)."""
    return _CONSTRUCTORS[name.lower()][0](data)


def constructor(name):
    """A callable giving a fresh digest object, for peers that take a hash function."""
    cons = _CONSTRUCTORS[name.lower()][0]
    return lambda data=b"": cons(data)


def hmac(name, key, data):
    """HMAC (RFC 2104) over the named digest."""
    cons, block = _CONSTRUCTORS[name.lower()]
    if len(key) > block:
        key = cons(key).digest()
    key = key.ljust(block, b"\x00")
    inner = cons(bytes(b ^ 0x36 for b in key) + data).digest()
    return cons(bytes(b ^ 0x5C for b in key) + inner).digest()


def pbkdf2_hmac(name, password, salt, iterations, length):
    """PBKDF2 (RFC 8018 section 5.2) with HMAC over the named digest."""
    out = b""
    block = 1
    while len(out) < length:
        u = hmac(name, password, salt + block.to_bytes(4, "big"))
        t = int.from_bytes(u, "big")
        for _ in range(iterations - 1):
            u = hmac(name, password, u)
            t ^= int.from_bytes(u, "big")
        out += t.to_bytes(len(u), "big")
        block += 1
    return out[:length]
