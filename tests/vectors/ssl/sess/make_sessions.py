#!/usr/bin/python3
"""Writes sessions.txt: session encodings built from the field table of the
session layout with asn1crypto, independently of the library's codec.

Each block: Name; Der, the encoding; Error, the reason a decoding fails
with, or none; Reencode, what encoding the decoded session again gives
("same" for the input itself), left out where the decoder fills in a value
of its own (time, timeout). Run in this folder; it reads the Ed25519
certificate of tests/vectors/cmp/pki for the peer and its raw public key.
"""

import os

from asn1crypto import core, x509

HERE = os.path.dirname(os.path.abspath(__file__))
CERT = os.path.join(HERE, "..", "..", "cmp", "pki", "ed_cert.der")


def exp(tag):
    return {"explicit": tag, "optional": True}


class Session(core.Sequence):
    _fields = [
        ("version", core.Integer),
        ("ssl_version", core.Integer),
        ("cipher", core.OctetString),
        ("session_id", core.OctetString),
        ("master_key", core.OctetString),
        ("key_arg", core.OctetString, {"implicit": 0, "optional": True}),
        ("time", core.Integer, exp(1)),
        ("timeout", core.Integer, exp(2)),
        ("peer", x509.Certificate, exp(3)),
        ("session_id_context", core.OctetString, exp(4)),
        ("verify_result", core.Integer, exp(5)),
        ("tlsext_hostname", core.OctetString, exp(6)),
        ("psk_identity_hint", core.OctetString, exp(7)),
        ("psk_identity", core.OctetString, exp(8)),
        ("tlsext_tick_lifetime_hint", core.Integer, exp(9)),
        ("tlsext_tick", core.OctetString, exp(10)),
        ("comp_id", core.OctetString, exp(11)),
        ("srp_username", core.OctetString, exp(12)),
        ("flags", core.Integer, exp(13)),
        ("tlsext_tick_age_add", core.Integer, exp(14)),
        ("max_early_data", core.Integer, exp(15)),
        ("alpn_selected", core.OctetString, exp(16)),
        ("tlsext_max_fragment_len_mode", core.Integer, exp(17)),
        ("ticket_appdata", core.OctetString, exp(18)),
        ("kex_group", core.Integer, exp(19)),
        ("peer_rpk", core.OctetString, exp(20)),
    ]


def seq(n, start=0):
    return bytes((start + i) & 0xFF for i in range(n))


REQUIRED = {
    "version": 1,
    "ssl_version": 0x0303,
    "cipher": b"\xc0\x2f",
    "session_id": seq(32, 0x10),
    "master_key": seq(48, 0x80),
}
# What the encoder always writes besides the required fields.
MINIMAL = dict(REQUIRED, time=1700000000, timeout=7200, session_id_context=b"", kex_group=0)


def full():
    cert = x509.Certificate.load(open(CERT, "rb").read())
    return dict(
        REQUIRED,
        ssl_version=0x0304,
        time=1700000000,
        timeout=7200,
        peer=cert,
        session_id_context=b"quorix test",
        verify_result=18,
        tlsext_hostname=b"server.example",
        psk_identity_hint=b"hint",
        psk_identity=b"client one",
        tlsext_tick_lifetime_hint=86400,
        tlsext_tick=seq(80, 0x40),
        comp_id=b"\x01",
        srp_username=b"srp user",
        flags=1,
        tlsext_tick_age_add=0x89ABCDEF,
        max_early_data=16384,
        alpn_selected=b"h2",
        tlsext_max_fragment_len_mode=2,
        ticket_appdata=b"app data",
        kex_group=29,
        peer_rpk=cert["tbs_certificate"]["subject_public_key_info"].dump(),
    )


def der(fields):
    return Session(fields).dump(force=True)


def cases():
    minimal = der(MINIMAL)
    yield "every field", der(full()), None, "same"
    yield "the fields always written", minimal, None, "same"
    yield "the required fields alone", der(REQUIRED), None, None
    yield "key_arg is read and dropped", der(dict(MINIMAL, key_arg=b"\x00" * 8)), None, minimal.hex()
    yield "DTLS 1.2", der(dict(MINIMAL, ssl_version=0xFEFD)), None, "same"
    yield "DTLS 0.9 style 0x0100", der(dict(MINIMAL, ssl_version=0x0100)), None, "same"
    yield "empty id and master key", der(dict(MINIMAL, session_id=b"", master_key=b"")), None, "same"
    yield "32-byte id", der(dict(MINIMAL, session_id=seq(32))), None, "same"
    yield "512-byte master key", der(dict(MINIMAL, master_key=seq(512))), None, "same"
    yield "32-byte id context", der(dict(MINIMAL, session_id_context=seq(32))), None, "same"
    yield "timeout of 2^62 seconds", der(dict(MINIMAL, timeout=1 << 62)), None, None
    yield "layout version 2", der(dict(MINIMAL, version=2)), 254, None
    yield "protocol 0x0200", der(dict(MINIMAL, ssl_version=0x0200)), 259, None
    yield "3-byte cipher", der(dict(MINIMAL, cipher=b"\x00\xc0\x2f")), 137, None
    yield "33-byte id", der(dict(MINIMAL, session_id=seq(33))), 0, None
    yield "513-byte master key", der(dict(MINIMAL, master_key=seq(513))), 0, None
    yield "33-byte id context", der(dict(MINIMAL, session_id_context=seq(33))), 0, None
    yield "two-byte comp_id", der(dict(MINIMAL, comp_id=b"\x01\x01")), 271, None
    yield "unknown cipher", der(dict(MINIMAL, cipher=b"\xee\xee")), 0, None
    yield "peer_rpk not a key", der(dict(MINIMAL, peer_rpk=b"\x30\x03\x02\x01\x00")), 0, None


def main():
    out = [
        "# Session encodings made by make_sessions.py (asn1crypto) from the field",
        "# table. Error: the SSL reason a decoding fails with, 0 for a failure",
        "# without a reason of its own. Reencode: the encoding of the decoded",
        "# session (same: the input).",
    ]
    for name, data, error, reencode in cases():
        out.append("")
        out.append("Name = " + name)
        out.append("Der = " + data.hex())
        if error is not None:
            out.append("Error = %d" % error)
        if reencode is not None:
            out.append("Reencode = " + reencode)
    with open(os.path.join(HERE, "sessions.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
