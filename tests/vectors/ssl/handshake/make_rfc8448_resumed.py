#!/usr/bin/python3
"""Writes rfc8448_resumed.txt, the resumed ClientHello of RFC 8448 section 4
as a server of ours can take it, given the trace folder:

    make_rfc8448_resumed.py /path/to/tls13-rfc8448 > rfc8448_resumed.txt

A server of ours cannot open the trace's ticket, which another server
sealed; it can find a session in its cache by a 32-byte id. So the
pre_shared_key identity of the trace's ClientHello becomes such an id (the
lengths before it follow), its obfuscated age stays, and then the binder
and the early data record are made again over the changed message, all
from the RFC's values: the section 3 resumption PSK, the "res binder" and
"c e traffic" labels of RFC 8446 section 7.1, the early data "ABCDEF" at
sequence 0 under TLS_AES_128_GCM_SHA256. HKDF over tests/support/
builtin_hash.py, AES-128-GCM by Nettle (through ctypes). Before it changes
anything the script works out the trace's own binder and early record the
same way and stops unless both come out as the RFC prints them."""
import ctypes
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
import builtin_hash  # noqa: E402

# The trace reader and HKDF of the key-schedule generator.
_SPEC = importlib.util.spec_from_file_location("keysched_rfc8448", os.path.join(HERE, "..", "keysched", "make_rfc8448.py"))
keysched = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(keysched)

nettle = ctypes.CDLL("libnettle.so.8")

IDENTITY = bytes(range(0xA0, 0xC0))
PSK_EXTENSION = 41


def sha256(data):
    return builtin_hash.new("sha256", data).digest()


def derive_secret(secret, label, messages):
    return keysched.expand_label(secret, label, sha256(messages), 32)


def binder(psk, truncated):
    early = keysched.hkdf_extract(b"\x00" * 32, psk)
    key = keysched.expand_label(derive_secret(early, b"res binder", b""), b"finished", b"", 32)
    return builtin_hash.hmac("sha256", key, sha256(truncated))


def early_record(psk, hello, content, inner_type):
    early = keysched.hkdf_extract(b"\x00" * 32, psk)
    secret = derive_secret(early, b"c e traffic", hello)
    key = keysched.expand_label(secret, b"key", b"", 16)
    iv = keysched.expand_label(secret, b"iv", b"", 12)
    plain = content + bytes([inner_type])
    header = bytes([23, 3, 3]) + (len(plain) + 16).to_bytes(2, "big")
    ctx = ctypes.create_string_buffer(16384)
    nettle.nettle_gcm_aes128_set_key(ctx, key)
    nettle.nettle_gcm_aes128_set_iv(ctx, ctypes.c_size_t(12), iv)  # sequence 0: the IV itself
    nettle.nettle_gcm_aes128_update(ctx, ctypes.c_size_t(len(header)), header)
    out = ctypes.create_string_buffer(len(plain))
    nettle.nettle_gcm_aes128_encrypt(ctx, ctypes.c_size_t(len(plain)), out, plain)
    tag = ctypes.create_string_buffer(16)
    nettle.nettle_gcm_aes128_digest(ctx, ctypes.c_size_t(16), tag)
    return header + out.raw + tag.raw


def u16(v):
    return v.to_bytes(2, "big")


def split_psk(hello):
    """The offsets of the pre_shared_key extension, the last one: where its
    body starts, and the parts of the body."""
    at = 4 + 2 + 32
    at += 1 + hello[at]  # session id
    at += 2 + int.from_bytes(hello[at:at + 2], "big")  # suites
    at += 1 + hello[at]  # compression
    ext_start = at + 2
    at = ext_start
    while True:
        typ = int.from_bytes(hello[at:at + 2], "big")
        n = int.from_bytes(hello[at + 2:at + 4], "big")
        if typ == PSK_EXTENSION:
            assert at + 4 + n == len(hello), "pre_shared_key is not the last extension"
            return ext_start, at
        at += 4 + n


def with_identity(hello, identity, binder_value):
    ext_start, psk_at = split_psk(hello)
    body = hello[psk_at + 4:]
    ids_len = int.from_bytes(body[0:2], "big")
    ids = body[2:2 + ids_len]
    old_len = int.from_bytes(ids[0:2], "big")
    assert 2 + old_len + 4 == ids_len, "more than one identity"
    age = ids[2 + old_len:]
    new_ids = u16(len(identity)) + identity + age
    binders = bytes([len(binder_value)]) + binder_value
    new_body = u16(len(new_ids)) + new_ids + u16(len(binders)) + binders
    exts = hello[ext_start:psk_at] + u16(PSK_EXTENSION) + u16(len(new_body)) + new_body
    msg = hello[4:ext_start - 2] + u16(len(exts)) + exts
    return bytes([1]) + len(msg).to_bytes(3, "big") + msg, age


def truncated(hello):
    # The message up to the binders list, which starts after its 2-byte length.
    binders_len = 2 + 1 + 32
    return hello[:len(hello) - binders_len]


def main(folder):
    trace = keysched.sections(os.path.join(folder, "transcripts.vec"))
    ks = keysched.pairs(os.path.join(folder, "section3-key-schedule.txt"))
    s4 = trace["Resumed_0RTT_Handshake"]
    psk = bytes.fromhex(ks["resumption_psk"])
    hello = bytes.fromhex(s4["Record_ClientHello_1"][10:])
    early_data = bytes.fromhex(s4["Client_EarlyAppData"])

    # The derivation first reproduces the trace.
    assert binder(psk, truncated(hello)) == hello[-32:], "the trace's binder"
    assert early_record(psk, hello, early_data, 23).hex() == s4["Record_Client_EarlyAppData"], "the trace's record"

    ours, age = with_identity(hello, IDENTITY, bytes(32))
    ours, _ = with_identity(ours, IDENTITY, binder(psk, truncated(ours)))
    print("# Made by make_rfc8448_resumed.py from the RFC 8448 trace; do not edit.")
    print("# RFC 8448 section 4's ClientHello with a cached session's id for its")
    print("# ticket, the binder and the early data record made again over it.")
    print()
    print("Psk = " + psk.hex())
    print("Identity = " + IDENTITY.hex())
    print("ObfuscatedAge = " + age.hex())
    print("TicketAgeAdd = fad6aac5")
    print("ClientHello = " + ours.hex())
    print("Binder = " + ours[-32:].hex())
    print("EarlyData = " + early_data.hex())
    print("EarlyRecord = " + early_record(psk, ours, early_data, 23).hex())


if __name__ == "__main__":
    main(sys.argv[1])
