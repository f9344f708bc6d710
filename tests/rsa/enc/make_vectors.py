#!/usr/bin/python3
"""Writes the known-answer files of the RSA encoding tests with python3-asn1crypto,
an encoder independent of ours.

usage: make_vectors.py keys                 DER of tests/vectors/rsa/keys.txt
       make_vectors.py certtool FILE.der..   PKCS #1 keys written by certtool --to-rsa
       make_vectors.py pss                   RSASSA-PSS and RSAES-OAEP parameters
The output goes to standard output; the files under tests/vectors/rsa_enc/ are
its saved runs.
"""
import math
import sys
from pathlib import Path

from asn1crypto import algos, core, keys

ROOT = Path(__file__).resolve().parents[3]


def read_kat(text):
    """The blocks of a known-answer text as dictionaries."""
    cases, cur = [], None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            cur = None
            continue
        k, v = (x.strip() for x in line.split("=", 1))
        if cur is None:
            cur = {}
            cases.append(cur)
        cur[k] = v
    return cases


def private_der(c):
    h = lambda k: int(c[k], 16)
    extra = []
    i = 3
    while f"R{i}" in c:
        extra.append({"prime": h(f"R{i}"), "exponent": h(f"D{i}"), "coefficient": h(f"T{i}")})
        i += 1
    k = keys.RSAPrivateKey({
        "version": "multi" if extra else "two-prime",
        "modulus": h("N"), "public_exponent": h("E"), "private_exponent": h("D"),
        "prime1": h("P"), "prime2": h("Q"), "exponent1": h("DP"), "exponent2": h("DQ"),
        "coefficient": h("QInv"),
    })
    if extra:
        k["other_prime_infos"] = extra
    return k.dump()


def public_der(n, e):
    return keys.RSAPublicKey({"modulus": n, "public_exponent": e}).dump()


def keys_cmd():
    print("# RSAPublicKey and RSAPrivateKey DER of the keys in tests/vectors/rsa/keys.txt,")
    print("# written by python3-asn1crypto 1.5.1 (tests/rsa/enc/make_vectors.py keys).")
    for c in read_kat((ROOT / "tests/vectors/rsa/keys.txt").read_text()):
        print()
        print(f"Name = {c['Name']}")
        print(f"Public = {public_der(int(c['N'], 16), int(c['E'], 16)).hex()}")
        print(f"Private = {private_der(c).hex()}")


def certtool_cmd(files):
    print("# PKCS #1 RSA private keys made by GnuTLS certtool 3.7.9:")
    print("#   certtool --generate-privkey --key-type=rsa --bits=BITS --outfile k.pem")
    print("#   certtool --to-rsa --load-privkey k.pem --outder --outfile k.der")
    print("# N and Public (its RSAPublicKey) read and written by python3-asn1crypto.")
    print("# Sp800_56b: whether the key meets SP 800-56B's d < lcm(p - 1, q - 1); certtool")
    print("# may take d modulo (p - 1)(q - 1) instead.")
    for f in files:
        der = Path(f).read_bytes()
        k = keys.RSAPrivateKey.load(der)
        n = k["modulus"].native
        p, q, d = (k[f].native for f in ("prime1", "prime2", "private_exponent"))
        lcm = (p - 1) * (q - 1) // math.gcd(p - 1, q - 1)
        print()
        print(f"Name = certtool {n.bit_length()}")
        print(f"N = {n:x}")
        print(f"Private = {der.hex()}")
        print(f"Public = {public_der(n, k['public_exponent'].native).hex()}")
        print(f"Sp800_56b = {'pass' if d < lcm else 'fail'}")


# RFC 4055 lets a SHA-2 identifier carry a NULL parameter or none; the
# cases leave it out, as the toolkit writes them, except where named.
def digest_alg(name, null=False):
    return algos.DigestAlgorithm({"algorithm": name, "parameters": core.Null() if null else None})


def mgf1(name, null=False):
    return algos.MaskGenAlgorithm({"algorithm": "mgf1", "parameters": digest_alg(name, null)})


def pss_cmd():
    print("# RSASSA-PSS-params (RFC 8017, A.2.3) and RSAES-OAEP-params (A.2.1), written")
    print("# by python3-asn1crypto 1.5.1 (tests/rsa/enc/make_vectors.py pss). Each PSS")
    print("# case gives what the parameters read as, or the reason they are refused.")
    cases = [
        ("all defaults", {}, "sha1", "sha1", 20, 1, None),
        ("sha256 salt 32", {"hash_algorithm": digest_alg("sha256"), "mask_gen_algorithm": mgf1("sha256"),
                            "salt_length": 32}, "sha256", "sha256", 32, 1, None),
        ("sha256 NULL parameters", {"hash_algorithm": digest_alg("sha256", True),
                                    "mask_gen_algorithm": mgf1("sha256", True), "salt_length": 32},
         "sha256", "sha256", 32, 1, None),
        ("sha384 mgf1 sha1", {"hash_algorithm": digest_alg("sha384"), "salt_length": 48},
         "sha384", "sha1", 48, 1, None),
        ("sha512 salt 0", {"hash_algorithm": digest_alg("sha512"), "mask_gen_algorithm": mgf1("sha512"),
                           "salt_length": 0}, "sha512", "sha512", 0, 1, None),
        ("negative salt", {"salt_length": -1}, "sha1", "sha1", -1, 1, "invalid salt length"),
        ("trailer 2", {"trailer_field": 2}, "sha1", "sha1", 20, 2, "invalid trailer"),
    ]
    for name, fields, md, mgf, salt, trailer, reason in cases:
        der = algos.RSASSAPSSParams(fields).dump(force=True)
        print()
        print(f"Name = {name}")
        print(f"Params = {der.hex()}")
        print(f"Digest = {md}")
        print(f"Mgf1Digest = {mgf}")
        print(f"SaltLength = {salt}")
        print(f"Trailer = {trailer}")
        if reason:
            print(f"Refused = {reason}")
    # A mask generation other than MGF1 (pSpecified's identifier, one arc
    # further) has no digest to read and does not decode.
    der = algos.RSASSAPSSParams({"hash_algorithm": digest_alg("sha256"), "mask_gen_algorithm": mgf1("sha256")})
    der = der.dump(force=True).replace(bytes.fromhex("2a864886f70d010108"), bytes.fromhex("2a864886f70d010109"))
    print()
    print("Name = mask generation not MGF1")
    print(f"Params = {der.hex()}")
    print("Refused = not decoded")
    oaep = algos.RSAESOAEPParams({
        "hash_algorithm": digest_alg("sha256"), "mask_gen_algorithm": mgf1("sha256"),
        "p_source_algorithm": algos.PSourceAlgorithm({"algorithm": "p_specified",
                                                      "parameters": core.OctetString(b"label")}),
    })
    print()
    print("Name = oaep sha256 with label")
    print(f"OaepParams = {oaep.dump(force=True).hex()}")
    print("Digest = sha256")
    print("Mgf1Digest = sha256")


def main():
    cmd = sys.argv[1] if len(sys.argv) > 1 else ""
    if cmd == "keys":
        keys_cmd()
    elif cmd == "certtool":
        certtool_cmd(sys.argv[2:])
    elif cmd == "pss":
        pss_cmd()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
