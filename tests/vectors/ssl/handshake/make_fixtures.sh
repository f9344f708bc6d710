#!/bin/sh
# The client certificate of the whole-handshake tests: a CA of its own and
# a P-256 client leaf it signs (certtool, valid for twenty years).
set -e
cd "$(dirname "$0")"
certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --no-text --outfile client_ca_key.pem
cat > ca.tmpl <<T
cn = "Client CA"
ca
cert_signing_key
expiration_days = 7300
T
certtool --generate-self-signed --load-privkey client_ca_key.pem --template ca.tmpl --outfile client_ca.pem
certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --no-text --outfile client_key.pem
cat > leaf.tmpl <<T
cn = "client.test"
tls_www_client
signing_key
expiration_days = 7300
T
certtool --generate-certificate --load-privkey client_key.pem --load-ca-certificate client_ca.pem \
  --load-ca-privkey client_ca_key.pem --template leaf.tmpl --outfile client_cert.pem
rm -f ca.tmpl leaf.tmpl client_ca_key.pem
