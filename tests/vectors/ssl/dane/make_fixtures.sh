#!/bin/sh
# Makes the DANE fixtures of this folder with GnuTLS's certtool: a TLS
# server leaf named dane.example under the certtool-made RSA intermediate
# of ../../x509_verify (whose root is the trust anchor), in PEM and DER.
# Run from this folder; the leaf key is kept so that a rerun re-signs
# without a new key.
set -eu
cd "$(dirname "$0")"
V=../../x509_verify
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

[ -f dane_leaf.key ] || certtool --generate-privkey --key-type rsa --bits 2048 --outfile dane_leaf.key 2>/dev/null
cat >"$W/t" <<'T'
cn = "dane.example"
dns_name = "dane.example"
serial = 31
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2039-12-31 23:59:59 UTC"
tls_www_server
signing_key
encryption_key
T
certtool --generate-certificate --load-privkey dane_leaf.key --load-ca-certificate $V/rsa_int.pem \
  --load-ca-privkey $V/rsa_int.key --template "$W/t" --outfile dane_leaf.pem 2>/dev/null
certtool --certificate-info --infile dane_leaf.pem --outder --outfile dane_leaf.der 2>/dev/null

# TLSA records the chain dane_leaf.pem <- rsa_int.pem matches, their digests
# by certtool and coreutils: DANE-EE over the leaf's key, DANE-TA over the
# intermediate certificate, and the depth each one is found at.
spki=$(certtool --pubkey-info --load-certificate dane_leaf.pem --outder 2>/dev/null | sha256sum | cut -d' ' -f1)
ta=$(certtool --certificate-info --infile $V/rsa_int.pem --outder 2>/dev/null | sha256sum | cut -d' ' -f1)
cat >records.txt <<R
# TLSA records matched by the chain dane_leaf.pem <- rsa_int.pem (made by make_fixtures.sh).

Usage = 3
Selector = 1
Mtype = 1
Data = $spki
Depth = 0

Usage = 2
Selector = 0
Mtype = 1
Data = $ta
Depth = 1
R
