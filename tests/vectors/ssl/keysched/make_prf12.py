#!/usr/bin/python3
"""Writes prf12.txt from NIST ACVP's TLS key derivation vectors, given the
folder holding kdf-components-tls-1.0.json and TLS-v1.2-KDF-RFC7627.json:
the first case of every group whose PRF digest a TLS suite uses (the
SHA-512 groups are left out). Values are copied unchanged, in lower case.
    make_prf12.py /path/to/acvp > prf12.txt"""
import json
import os
import sys

DIGEST = {"SHA-1": "MD5-SHA1", "SHA2-256": "SHA256", "SHA2-384": "SHA384"}


def main(folder):
    print("# Made by make_prf12.py from NIST ACVP (kdf-components-tls-1.0 and")
    print("# TLS-v1.2-KDF-RFC7627, first case of each group); do not edit.")
    print("# MasterSecret = PRF(Premaster, \"master secret\", ClientHelloRandom ServerHelloRandom)")
    print("# or, with SessionHash, PRF(Premaster, \"extended master secret\", SessionHash);")
    print("# KeyBlock = PRF(MasterSecret, \"key expansion\", ServerRandom ClientRandom).")
    for name in ("kdf-components-tls-1.0.json", "TLS-v1.2-KDF-RFC7627.json"):
        data = json.load(open(os.path.join(folder, name)))
        for g in data["testGroups"]:
            if g["hashAlg"] not in DIGEST:
                continue
            t = g["tests"][0]
            print()
            print(f"Name = {name} group {g['tgId']} case {t['tcId']} ({g['tlsVersion']}, {g['hashAlg']})")
            print(f"Digest = {DIGEST[g['hashAlg']]}")
            for k in ("preMasterSecret", "clientHelloRandom", "serverHelloRandom", "sessionHash", "clientRandom",
                      "serverRandom", "masterSecret", "keyBlock"):
                if k in t:
                    print(f"{k[0].upper() + k[1:]} = {t[k].lower()}")


main(sys.argv[1])
