#!/usr/bin/env python3
"""Lays out hashed/: each certificate or list named from the canonical hash
of its subject (certificates) or issuer (lists), worked out from the DER
alone: the canonical encoding of ../x509_name/make_names.py, its SHA-1 by
the interpreter's built-in digest module (tests/support/builtin_hash.py), the first four bytes read as a
little-endian number, printed as eight hex digits. Files:
  <Store CA>.0 ca_valid.pem, <Store CA>.r0 crl1.pem, <Store CA>.r1 crl2.pem
  <Other CA>.0 other_a.pem, <Other CA>.2 other_b.pem (no .1)
and hashes.txt with the two hashes (crl3.pem is published by the test).
usage: make_hashed.py (in this folder, after make_store.sh)"""
import base64
import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "x509_name"))
sys.path.insert(0, str(HERE.parents[1] / "support"))
import builtin_hash  # noqa: E402
from make_names import canon, children, subject, tlv  # noqa: E402


def der(pem):
    body = "".join(l for l in pem.read_text().splitlines() if l and not l.startswith("-----"))
    return base64.b64decode(body)


def crl_issuer(crl):
    _, s, _ = tlv(crl, 0)
    _, ts, te = tlv(crl, s)
    fields = children(crl, ts, te)
    if fields[0][0] == 0x02:
        fields = fields[1:]
    _, i, _, e = fields[1]
    return crl[i:e]


def name_hash(name):
    d = builtin_hash.new("sha1", canon(name)).digest()
    return "%08x" % int.from_bytes(d[:4], "little")


def main():
    out = HERE / "hashed"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    ca = name_hash(subject(der(HERE / "ca_valid.pem")))
    other = name_hash(subject(der(HERE / "other_a.pem")))
    for f in ("crl1.pem", "crl2.pem", "crl3.pem"):
        assert name_hash(crl_issuer(der(HERE / f))) == ca
    for src, dst in (("ca_valid.pem", ca + ".0"), ("crl1.pem", ca + ".r0"), ("crl2.pem", ca + ".r1"),
                     ("other_a.pem", other + ".0"), ("other_b.pem", other + ".2")):
        shutil.copy(HERE / src, out / dst)
    (HERE / "hashes.txt").write_text(f"StoreCA = {ca}\nOtherCA = {other}\n")


main()
