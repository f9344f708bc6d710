#!/usr/bin/env python3
"""Writes name_hashes.txt: names with their DER (Der), the hash of their
canonical encoding (Hash: SHA-1, first four bytes read little-endian) and
the older hash (OldHash: MD5 of the DER, the same way) and the SHA-256
of the DER (DerSha256). The names and
canonical encodings of ../x509_name/names.txt come first; then two names
written here byte by byte that differ in DER but share one canonical
encoding (Same names the name whose canonical encoding equals this one's).
The digests are the interpreter's built-in ones (tests/support/builtin_hash.py).
usage: /usr/bin/python3 make_hashes.py > name_hashes.txt"""
import os
import sys
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

HERE = Path(__file__).resolve().parent


def header(tag, n):
    assert n < 0x80
    return bytes([tag, n])


def tlv(tag, body):
    return header(tag, len(body)) + body


CN = bytes.fromhex("0603550403")
O = bytes.fromhex("060355040a")


def name(*rdns):
    return tlv(0x30, b"".join(tlv(0x31, tlv(0x30, oid + tlv(tag, text))) for oid, tag, text in rdns))


def canon(*rdns):
    return b"".join(tlv(0x31, tlv(0x30, oid + tlv(0x0C, text))) for oid, text in rdns)


def le32(digest):
    return "%08x" % int.from_bytes(digest[:4], "little")


def emit(label, der, canonical, same=None):
    print()
    print("Name = " + label)
    print("Der = " + der.hex())
    print("Hash = " + le32(builtin_hash.new("sha1", canonical).digest()))
    print("OldHash = " + le32(builtin_hash.new("md5", der).digest()))
    print("DerSha256 = " + builtin_hash.new("sha256", der).hexdigest())
    if same:
        print("Same = " + same)


def main():
    print("# Made by make_hashes.py.")
    block = {}
    for line in (HERE.parent / "x509_name" / "names.txt").read_text().splitlines() + [""]:
        if " = " in line and not line.startswith("#"):
            k, v = line.split(" = ", 1)
            block[k] = v
        elif not line and block:
            emit(block["Certificate"], bytes.fromhex(block["Der"]), bytes.fromhex(block["Canonical"]))
            block = {}
    # PrintableString with runs of spaces and capitals, and UTF8String
    # already in canonical form.
    spelled = name((O, 0x13, b"  Quorix   Tests "), (CN, 0x13, b"Foo\tBAR"))
    plain = name((O, 0x0C, b"quorix tests"), (CN, 0x0C, b"foo bar"))
    c = canon((O, b"quorix tests"), (CN, b"foo bar"))
    emit("spelled", spelled, c)
    emit("plain", plain, c, same="spelled")
    emit("empty", bytes.fromhex("3000"), b"")


if __name__ == "__main__":
    sys.exit(main())
