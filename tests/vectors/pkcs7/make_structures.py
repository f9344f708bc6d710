#!/usr/bin/python3
"""Writes structures.txt: content-info records built by python3-asn1crypto,
one block per case (Name, Type: the content type's object-table number,
Der). Run in this folder."""
import os
import sys

from asn1crypto import cms, core

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

def block(name, nid, value):
    return f"Name = {name}\nType = {nid}\nDer = {value.dump(force=True).hex()}\n"

data = cms.ContentInfo({"content_type": "data", "content": core.OctetString(b"hi")})
digested = cms.ContentInfo({"content_type": "digested_data", "content": cms.DigestedData({
    "version": "v0",
    "digest_algorithm": {"algorithm": "sha256", "parameters": core.Null()},
    "encap_content_info": {"content_type": "data", "content": core.ParsableOctetString(b"hello")},
    "digest": builtin_hash.new("sha256", b"hello").digest()})})
encrypted = cms.ContentInfo({"content_type": "encrypted_data", "content": cms.EncryptedData({
    "version": "v0",
    "encrypted_content_info": {
        "content_type": "data",
        "content_encryption_algorithm": {"algorithm": "aes128_cbc", "parameters": core.OctetString(bytes(range(16)))},
        "encrypted_content": bytes(range(32))}})})
# A content type of no one's body: its [0] value is kept as it came.
other_octets = core.Sequence.load(bytes.fromhex("300e") + core.ObjectIdentifier("1.2.3.4").dump()
                                  + bytes.fromhex("a0070405") + b"other")
other_int = core.Sequence.load(bytes.fromhex("300a") + core.ObjectIdentifier("1.2.3.4").dump()
                               + bytes.fromhex("a003020105"))
with open("structures.txt", "w") as f:
    f.write("# Made by make_structures.py with python3-asn1crypto.\n\n")
    f.write(block("data", 21, data) + "\n")
    f.write(block("digested", 25, digested) + "\n")
    f.write(block("encrypted", 26, encrypted) + "\n")
    f.write(block("other-octets", 0, other_octets) + "\n")
    f.write(block("other-integer", 0, other_int))
