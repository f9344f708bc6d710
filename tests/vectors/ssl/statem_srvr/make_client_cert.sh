#!/bin/sh
# Makes the client certificate of the server-side Certificate tests with
# GnuTLS's certtool: an ECDSA P-256 leaf for TLS client authentication
# under the RSA intermediate of ../../x509_verify. The key is kept so that
# a rerun re-signs under it.
set -eu
cd "$(dirname "$0")"
V=../../x509_verify
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
[ -f client_leaf.key ] || certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile client_leaf.key 2>/dev/null
cat >"$W/t" <<'T'
cn = "Server test client"
serial = 11
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2039-12-31 23:59:59 UTC"
tls_www_client
signing_key
T
certtool --generate-certificate --load-privkey client_leaf.key --load-ca-certificate $V/rsa_int.pem \
  --load-ca-privkey $V/rsa_int.key --template "$W/t" --outfile client_leaf.pem 2>/dev/null
