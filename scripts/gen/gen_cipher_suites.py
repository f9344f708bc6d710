#!/usr/bin/env python3
"""Makes the cipher-suite rows of the TLS layer (ssl/ssl_cipher_table.cc)
from ssl/ssl_cipher_suites.txt. Most rows are given there by code, name,
standard name, version class and strength; their algorithm columns follow
from the standard name, so that a row cannot say one thing in its name and
another in its masks.

usage: gen_cipher_suites.py [--check]
"""
import sys
from pathlib import Path

from gen_output import Outputs, take_check

ROOT = Path(__file__).resolve().parent.parent.parent
DATA = ROOT / "ssl" / "ssl_cipher_suites.txt"
OUT = ROOT / "ssl" / "ssl_cipher_table.cc"

MKEY = {0x001: "SSL_kRSA", 0x002: "SSL_kDHE", 0x004: "SSL_kECDHE", 0x008: "SSL_kPSK", 0x010: "SSL_kGOST",
        0x020: "SSL_kSRP", 0x040: "SSL_kRSAPSK", 0x080: "SSL_kECDHEPSK", 0x100: "SSL_kDHEPSK",
        0x200: "SSL_kGOST18"}
AUTH = {0x01: "SSL_aRSA", 0x02: "SSL_aDSS", 0x04: "SSL_aNULL", 0x08: "SSL_aECDSA", 0x10: "SSL_aPSK",
        0x20: "SSL_aGOST01", 0x40: "SSL_aSRP", 0x80: "SSL_aGOST12"}
ENC = {0x01: "SSL_DES", 0x02: "SSL_3DES", 0x04: "SSL_RC4", 0x08: "SSL_RC2", 0x10: "SSL_IDEA",
       0x20: "SSL_eNULL", 0x40: "SSL_AES128", 0x80: "SSL_AES256", 0x100: "SSL_CAMELLIA128",
       0x200: "SSL_CAMELLIA256", 0x400: "SSL_eGOST2814789CNT", 0x800: "SSL_SEED", 0x1000: "SSL_AES128GCM",
       0x2000: "SSL_AES256GCM", 0x4000: "SSL_AES128CCM", 0x8000: "SSL_AES256CCM",
       0x10000: "SSL_AES128CCM8", 0x20000: "SSL_AES256CCM8", 0x40000: "SSL_eGOST2814789CNT12",
       0x80000: "SSL_CHACHA20POLY1305", 0x100000: "SSL_ARIA128GCM", 0x200000: "SSL_ARIA256GCM",
       0x400000: "SSL_MAGMA", 0x800000: "SSL_KUZNYECHIK"}
MAC = {0x001: "SSL_MD5", 0x002: "SSL_SHA1", 0x004: "SSL_GOST94", 0x008: "SSL_GOST89MAC", 0x010: "SSL_SHA256",
       0x020: "SSL_SHA384", 0x040: "SSL_AEAD", 0x080: "SSL_GOST12_256", 0x100: "SSL_GOST89MAC12",
       0x200: "SSL_GOST12_512", 0x400: "SSL_MAGMAOMAC", 0x800: "SSL_KUZNYECHIKOMAC"}

# What stands between "TLS_" and "_WITH_": key exchange, authentication.
KX_AUTH = {"RSA": (0x001, 0x01), "DHE_DSS": (0x002, 0x02), "DHE_RSA": (0x002, 0x01), "DH_anon": (0x002, 0x04),
           "ECDHE_ECDSA": (0x004, 0x08), "ECDHE_RSA": (0x004, 0x01), "ECDH_anon": (0x004, 0x04),
           "PSK": (0x008, 0x10), "DHE_PSK": (0x100, 0x10), "PSK_DHE": (0x100, 0x10), "RSA_PSK": (0x040, 0x01),
           "ECDHE_PSK": (0x080, 0x10), "SRP_SHA": (0x020, 0x40), "SRP_SHA_RSA": (0x020, 0x01),
           "SRP_SHA_DSS": (0x020, 0x02)}
# The cipher after "_WITH_": encryption bit, strength bits, key bits, AEAD.
CIPHERS = {"NULL": (0x20, 0, 0, False), "AES_128_CBC": (0x40, 128, 128, False),
           "AES_256_CBC": (0x80, 256, 256, False), "AES_128_GCM": (0x1000, 128, 128, True),
           "AES_256_GCM": (0x2000, 256, 256, True), "AES_128_CCM": (0x4000, 128, 128, True),
           "AES_256_CCM": (0x8000, 256, 256, True), "AES_128_CCM_8": (0x10000, 64, 128, True),
           "AES_256_CCM_8": (0x20000, 64, 256, True), "CHACHA20_POLY1305": (0x80000, 256, 256, True),
           "CAMELLIA_128_CBC": (0x100, 128, 128, False), "CAMELLIA_256_CBC": (0x200, 256, 256, False),
           "ARIA_128_GCM": (0x100000, 128, 128, True), "ARIA_256_GCM": (0x200000, 256, 256, True),
           "SEED_CBC": (0x800, 128, 128, False), "IDEA_CBC": (0x10, 128, 128, False)}
DIGESTS = {"MD5": 0x001, "SHA": 0x002, "SHA256": 0x010, "SHA384": 0x020}
CLASSES = {"A": (0x0300, 0x0303, 0x0100, 0xFEFD), "B": (0x0301, 0x0303, 0x0100, 0xFEFD),
           "C": (0x0303, 0x0303, 0xFEFD, 0xFEFD), "D": (0x0300, 0x0302, 0x0100, 0xFEFF),
           "E": (0x0301, 0x0303, 0, 0), "F": (0x0303, 0x0303, 0, 0)}
CAMELLIA = (0x100, 0x200)


def derive(code, name, std, cls, strength):
    """The whole row of a suite whose standard name carries its algorithms."""
    kxpart, _, rest = std[len("TLS_"):].partition("_WITH_")
    mkey, auth = KX_AUTH[kxpart]
    cipher = max((c for c in CIPHERS if rest == c or rest.startswith(c + "_")), key=len)
    enc, sbits, abits, aead = CIPHERS[cipher]
    tail = rest[len(cipher) + 1:]
    if aead:
        mac = 0x040
    else:
        mac = DIGESTS[tail]
    if std.endswith("SHA384"):
        alg2 = 0x0505
    elif mac == 0x040 or (mac == 0x010 and (mkey == 0x004 or (enc in CAMELLIA and mkey in (0x001, 0x002)))):
        alg2 = 0x0404
    else:
        alg2 = 0x0909
    return dict(valid=1, code=code, name=name, std=std, mkey=mkey, auth=auth, enc=enc, mac=mac,
                versions=CLASSES[cls], strength=strength, alg2=alg2, bits=(sbits, abits))


def num(s):
    return int(s, 0)


def read_rows():
    tables = {"tls13": [], "main": [], "scsv": []}
    for line in DATA.read_text(encoding="ascii").splitlines():
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        kind, code, name = f[0], num(f[1]), f[2]
        if kind == "tls13":
            enc, mac, strength, alg2, sb, ab = map(num, f[3:9])
            tables["tls13"].append(dict(valid=1, code=code, name=name, std=name, mkey=0, auth=0, enc=enc, mac=mac,
                                        versions=(0x0304, 0x0304, 0, 0), strength=strength, alg2=alg2,
                                        bits=(sb, ab)))
        elif kind == "scsv":
            tables["scsv"].append(dict(valid=0, code=code, name=name, std=name, mkey=0, auth=0, enc=0, mac=0,
                                       versions=(0, 0, 0, 0), strength=0, alg2=0, bits=(0, 0)))
        elif kind == "suite":
            tables["main"].append(derive(code, name, f[3], f[4], num(f[5])))
        elif kind == "gost":
            mkey, auth, enc, mac, mn, mx, strength, alg2, sb, ab = map(num, f[4:14])
            tables["main"].append(dict(valid=1, code=code, name=name, std=None if f[3] == "-" else f[3],
                                       mkey=mkey, auth=auth, enc=enc, mac=mac, versions=(mn, mx, 0, 0),
                                       strength=strength, alg2=alg2, bits=(sb, ab)))
        else:
            raise SystemExit(f"{DATA}: unknown row kind {kind}")
    for rows in tables.values():
        rows.sort(key=lambda r: r["code"])
        codes = [r["code"] for r in rows]
        assert len(set(codes)) == len(codes), "a code given twice"
    assert [len(tables[t]) for t in ("tls13", "main", "scsv")] == [7, 167, 2]
    return tables


def bits(value, names):
    if value == 0:
        return "0"
    parts = [names[b] for b in sorted(names) if value & b]
    assert sum(b for b in names if value & b) == value, f"unnamed bits in {value:#x}"
    return " | ".join(parts)


def text(s):
    return "nullptr" if s is None else f'"{s}"'


def row(r):
    mn, mx, dmn, dmx = r["versions"]
    return (f"        {{{r['valid']}, {text(r['name'])}, {text(r['std'])}, 0x0300{r['code']:04X}u, "
            f"{bits(r['mkey'], MKEY)}, {bits(r['auth'], AUTH)}, {bits(r['enc'], ENC)}, {bits(r['mac'], MAC)}, "
            f"0x{mn:04X}, 0x{mx:04X}, 0x{dmn:04X}, 0x{dmx:04X}, 0x{r['strength']:02X}u, 0x{r['alg2']:05X}u, "
            f"{r['bits'][0]}, {r['bits'][1]}}},")


def main():
    check = take_check(sys.argv)
    tables = read_rows()
    body = []
    for field, rows in (("tls13", tables["tls13"]), ("main", tables["main"]), ("scsv", tables["scsv"])):
        body.append("    {\n" + "\n".join(row(r) for r in rows) + f"\n    }},  // {field}")
    src = ("// The cipher-suite rows, in identifier order within each table.\n"
           "// Generated by scripts/gen/gen_cipher_suites.py from ssl/ssl_cipher_suites.txt.\n"
           "#include \"ssl/ssl_ciphers.h\"\n\n"
           "// clang-format off\n"
           "KRVN_GLOBAL(, krvn_cipher_tables, krvn_ssl_cipher_tables, {\n"
           + "\n".join(body) + "\n});\n"
           "// clang-format on\n")
    outputs = Outputs("scripts/gen/gen_cipher_suites.py")
    outputs.add(OUT, src)
    return outputs.finish(check)


if __name__ == "__main__":
    sys.exit(main())
