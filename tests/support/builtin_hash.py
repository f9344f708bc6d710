"""SHA-1 and SHA-2 from the interpreter's built-in modules, and HMAC over them.

Reference scripts take their digests from here rather than from hashlib, whose
digests come from whichever system crypto library the interpreter was linked
against: a reference value must not rest on a library of the kind we build.
"""
import _sha1
import _sha256
import _sha512

_CONSTRUCTORS = {
    "sha1": (_sha1.sha1, 64),
    "sha224": (_sha256.sha224, 64),
    "sha256": (_sha256.sha256, 64),
    "sha384": (_sha512.sha384, 128),
    "sha512": (_sha512.sha512, 128),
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
