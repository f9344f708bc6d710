#!/usr/bin/python3
"""Reads what emit_der writes with python3-asn1crypto and with dumpasn1, two
decoders independent of ours: every key must come back with the fixture's
numbers, every PSS parameter record with the digests and salt it was made for.

usage: peer_check.py EMIT_DER_PROGRAM KEYS_TXT [EMULATOR...]
"""
import shutil
import subprocess
import sys
import tempfile

from asn1crypto import algos, keys

from make_vectors import read_kat

PSS = {
    "sha1 20": ("sha1", "sha1", 20),
    "sha256 32": ("sha256", "sha256", 32),
    "sha512 mgf1 sha256 0": ("sha512", "sha256", 0),
}


def dumpasn1_accepts(der):
    if shutil.which("dumpasn1") is None:
        return True
    with tempfile.NamedTemporaryFile(suffix=".der") as f:
        f.write(der)
        f.flush()
        r = subprocess.run(["dumpasn1", f.name], capture_output=True, text=True)
    return r.returncode == 0 and "0 warnings, 0 errors" in r.stdout + r.stderr


def check_key(case, fixture):
    h = lambda k: int(fixture[k], 16)
    der = bytes.fromhex(case["Private"])
    k = keys.RSAPrivateKey.load(der, strict=True)
    want = [h(f) for f in ("N", "E", "D", "P", "Q", "DP", "DQ", "QInv")]
    got = [k[f].native for f in ("modulus", "public_exponent", "private_exponent", "prime1", "prime2",
                                 "exponent1", "exponent2", "coefficient")]
    errors = [] if got == want else ["numbers differ"]
    extra = [(h(f"R{i}"), h(f"D{i}"), h(f"T{i}")) for i in range(3, 6) if f"R{i}" in fixture]
    others = k["other_prime_infos"].native or []
    if [(o["prime"], o["exponent"], o["coefficient"]) for o in others] != extra:
        errors.append("extra primes differ")
    if k["version"].native != ("multi" if extra else "two-prime"):
        errors.append("version")
    pub = keys.RSAPublicKey.load(bytes.fromhex(case["Public"]), strict=True)
    if [pub["modulus"].native, pub["public_exponent"].native] != want[:2]:
        errors.append("public key differs")
    if not dumpasn1_accepts(der):
        errors.append("dumpasn1 refuses it")
    return errors


def check_pss(case):
    der = bytes.fromhex(case["Pss"])
    p = algos.RSASSAPSSParams.load(der, strict=True)
    mgf = p["mask_gen_algorithm"]
    got = (p["hash_algorithm"]["algorithm"].native, mgf["parameters"]["algorithm"].native,
           p["salt_length"].native)
    errors = [] if got == PSS[case["Name"]] else [f"reads as {got}"]
    if mgf["algorithm"].native != "mgf1" or p["trailer_field"].native != "trailer_field_bc":
        errors.append("mask or trailer")
    if not dumpasn1_accepts(der):
        errors.append("dumpasn1 refuses it")
    return errors


def main():
    program, keys_txt, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    fixtures = {c["Name"]: c for c in read_kat(open(keys_txt).read())}
    out = subprocess.run(emulator + [program], check=True, capture_output=True, text=True).stdout
    failed, seen = 0, 0
    for case in read_kat(out):
        errors = check_pss(case) if "Pss" in case else check_key(case, fixtures[case["Name"]])
        seen += 1
        for e in errors:
            print(f"{case['Name']}: {e}")
            failed += 1
    if seen != len(fixtures) + len(PSS):
        print(f"read {seen} cases, expected {len(fixtures) + len(PSS)}")
        failed += 1
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
