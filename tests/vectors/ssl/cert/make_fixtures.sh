#!/bin/sh
# Makes the certificate-loading fixtures of this folder with GnuTLS's
# certtool (and Python for the PEM framing of server-info blocks). The
# RSA, RSA-PSS, P-256 and Ed25519 certificates, keys and the three-level
# chain are the certtool-made ones of ../../x509_verify; this script adds
# the Ed448 pair, the DER forms, the chain files, the CA-name files and the
# server-info files. Run from this folder; the Ed448 key is kept so that a
# rerun re-signs without a new key.
set -eu
cd "$(dirname "$0")"
V=../../x509_verify
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

[ -f ed448.key ] || certtool --generate-privkey --key-type ed448 --outfile ed448.key 2>/dev/null
cat >"$W/t" <<'T'
cn = "Loading Ed448"
serial = 7
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2039-12-31 23:59:59 UTC"
signing_key
T
certtool --generate-self-signed --load-privkey ed448.key --template "$W/t" --outfile ed448.pem 2>/dev/null

# DER forms of the RSA leaf: the certificate and its PKCS#1 key.
certtool --certificate-info --infile $V/rsa_leaf.pem --outder --outfile rsa_leaf.der 2>/dev/null
certtool --key-info --load-privkey $V/rsa_leaf.key --outder --outfile rsa_leaf_key.der 2>/dev/null

# Leaf, intermediate and root in one PEM file; the same with the second
# block's DER cut in half.
pem() { sed -n '/-----BEGIN/,/-----END/p' "$1"; }
{ pem $V/rsa_leaf.pem; pem $V/rsa_int.pem; pem $V/rsa_root.pem; } >chain3.pem
/usr/bin/python3 - $V/rsa_leaf.pem $V/rsa_int.pem chain_bad2.pem <<'PY'
import base64, sys
def der(path):
    t = open(path).read()
    b = t.split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
    return base64.b64decode("".join(b.split()))
def block(name, data):
    b = base64.b64encode(data).decode()
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (name, "\n".join(b[i:i + 64] for i in range(0, len(b), 64)), name)
cut = der(sys.argv[2])
open(sys.argv[3], "w").write(block("CERTIFICATE", der(sys.argv[1])) + block("CERTIFICATE", cut[:len(cut) // 2]))
PY

# CA names: the RSA root twice and the P-256 root (two names); a file
# without certificates.
{ pem $V/rsa_root.pem; pem $V/ec_root.pem; pem $V/rsa_root.pem; } >ca_dup.pem
echo "no certificates here" >no_certs.pem

# Server-info: one version-1 record (type 0xFF02, 4 bytes); a block whose
# name is too short; one of an unknown prefix; a version-2 record whose
# length field says 5 for 3 bytes of data.
/usr/bin/python3 - <<'PY'
import base64
def block(name, data):
    b = base64.b64encode(data).decode()
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (name, b, name)
open("serverinfo_v1.pem", "w").write(block("SERVERINFO FOR example", bytes.fromhex("ff02000401020304")))
open("serverinfo_short.pem", "w").write(block("SERVERINFO", bytes.fromhex("ff01000401020304")))
open("serverinfo_badprefix.pem", "w").write(block("SERVERINFOV3 FOR example", bytes.fromhex("000001d0ff01000401020304")))
open("serverinfo_v2_badlen.pem", "w").write(block("SERVERINFOV2 FOR example", bytes.fromhex("000001d0ff01000501020304")[:11]))
PY
