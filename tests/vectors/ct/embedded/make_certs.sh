#!/bin/sh
# GnuTLS certtool: a P-256 CA and, issued by it, a precertificate of a P-256
# leaf carrying the critical poison extension. Run in this folder; then
# make_embedded.py.
set -e
certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --outfile ca_key.pem
certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --outfile leaf_key.pem
cat > ca.tmpl <<'T'
cn = "Transparency Test CA"
serial = 1
activation_date = "2026-01-01 00:00:00"
expiration_date = "2036-01-01 00:00:00"
ca
cert_signing_key
T
cat > precert.tmpl <<'T'
cn = "leaf.example"
dns_name = "leaf.example"
serial = 4097
activation_date = "2026-01-01 00:00:00"
expiration_date = "2028-01-01 00:00:00"
signing_key
tls_www_server
add_critical_extension = "1.3.6.1.4.1.11129.2.4.3 0x0500"
T
certtool --generate-self-signed --load-privkey ca_key.pem --template ca.tmpl --outfile ca_cert.pem
certtool --generate-certificate --load-privkey leaf_key.pem --load-ca-certificate ca_cert.pem \
  --load-ca-privkey ca_key.pem --template precert.tmpl --outfile precert.pem
rm -f ca.tmpl precert.tmpl
certtool --certificate-info --infile ca_cert.pem --outder --outfile ca_cert.der
certtool --certificate-info --infile precert.pem --outder --outfile precert.der
rm -f ca_cert.pem precert.pem
