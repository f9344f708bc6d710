#!/usr/bin/python3
"""Turns NIST's ACVP cases of the SP 800-56C rev. 2 two-step derivation with
HMAC (KDA-HKDF-Sp800-56Cr2, JSON) into a known-answer file of our own:

    acvp_kda_hkdf.py KDA-HKDF-Sp800-56Cr2.json > tests/vectors/kdfs/hkdf_two_step_acvp.txt
    acvp_kda_hkdf.py --check KDA-HKDF-Sp800-56Cr2.json tests/vectors/kdfs/hkdf_two_step_acvp.txt

Each case becomes one block: Digest, Z, Salt, then Expansions = n and for
each expansion i FixedInfo<i> and DKM<i> (a single-expansion case has one,
its FixedInfo assembled from the parties' fields as its pattern says), and
Valid = 1, or 0 where a validation case expects the given keys to be wrong.
"""
import contextlib
import io
import json
import sys


def fixed_info(p, u, v):
    parts = {
        "uPartyInfo": u["partyId"] + u.get("ephemeralData", ""),
        "vPartyInfo": v["partyId"] + v.get("ephemeralData", ""),
        "t": p.get("t", ""),
        "l": "%08X" % p["l"],
    }
    if p["fixedInputEncoding"] != "concatenation":
        sys.exit("unknown fixed-info encoding " + p["fixedInputEncoding"])
    out = ""
    for name in p["fixedInfoPattern"].split("||"):
        if name not in parts:
            sys.exit("unknown fixed-info field " + name)
        out += parts[name]
    return out


def main(path):
    with open(path) as f:
        doc = json.load(f)
    print("# SP 800-56C rev. 2 two-step key derivation with HMAC (extract, then")
    print("# expand as HKDF does) known answers of the NIST ACVP server")
    print("# (KDA-HKDF-Sp800-56Cr2, public domain), converted by")
    print("# scripts/gen/acvp_kda_hkdf.py. One case per block: the digest, Z, the")
    print("# salt, and one or more expansions of the same extracted key, each with")
    print("# its FixedInfo (single expansions: assembled from the parties' fields")
    print("# by the case's pattern) and the keying material DKM. Valid = 0: the")
    print("# given keys are wrong and must not be what the derivation gives.")
    for group in doc["testGroups"]:
        for case in group["tests"]:
            if "kdfParameter" in case:
                p = case["kdfParameter"]
                infos = [fixed_info(p, case["fixedInfoPartyU"], case["fixedInfoPartyV"])]
                dkms = [case["dkm"]]
                lengths = [p["l"]]
            else:
                p = case["kdfMultiExpansionParameter"]
                infos = [it["fixedInfo"] for it in p["iterationParameters"]]
                lengths = [it["l"] for it in p["iterationParameters"]]
                dkms = case["dkms"]
            for l, dkm in zip(lengths, dkms):
                if l % 8 != 0 or len(dkm) != l // 4:
                    sys.exit("case %d: %d bits in %d hex digits" % (case["tcId"], l, len(dkm)))
            print()
            print("# tcId %d" % case["tcId"])
            print("Digest = %s" % p["hmacAlg"])
            print("Z = %s" % p["z"].lower())
            print("Salt = %s" % p["salt"].lower())
            print("Expansions = %d" % len(infos))
            for i, (info, dkm) in enumerate(zip(infos, dkms), 1):
                print("FixedInfo%d = %s" % (i, info.lower()))
                print("DKM%d = %s" % (i, dkm.lower()))
            print("Valid = %d" % (1 if case.get("testPassed", True) else 0))


def check(path, made):
    """The published cases are not in the tree, so the output they make is
    compared with the file named beside them."""
    buf = io.StringIO()
    with contextlib.redirect_stdout(buf):
        main(path)
    with open(made) as f:
        if f.read() != buf.getvalue():
            print(f"{made} is not what scripts/gen/acvp_kda_hkdf.py makes", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
