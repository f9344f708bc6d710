#!/bin/sh
# Makes the keys and certificates of the message tests with GnuTLS's
# certtool: a CA (RSA, self-signed), an RA (P-256) and two end entities
# (RSA and Ed25519) it issues; then make_noski.py copies the Ed25519 one
# without subject key identifier. The outputs are kept, so the tests never
# run the tools. Run in this folder; make_extra.sh adds the validation
# tests' certificates.
set -e
certtool --generate-privkey --key-type rsa --bits 2048 --outfile ca_key.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ra_key.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile ee_key.pem
certtool --generate-privkey --key-type ed25519 --outfile ed_key.pem
cat > ca.tmpl <<T
cn = "Message Test CA"
organization = "Quorix Tests"
serial = 1
expiration_days = 4000
ca
cert_signing_key
T
certtool --generate-self-signed --load-privkey ca_key.pem --template ca.tmpl --outfile ca_cert.pem
cat > ra.tmpl <<T
cn = "Message Test RA"
organization = "Quorix Tests"
serial = 2
expiration_days = 4000
signing_key
T
certtool --generate-certificate --load-privkey ra_key.pem --load-ca-privkey ca_key.pem \
  --load-ca-certificate ca_cert.pem --template ra.tmpl --outfile ra_cert.pem
cat > ee.tmpl <<T
cn = "Message Test End Entity"
serial = 3
expiration_days = 4000
signing_key
T
certtool --generate-certificate --load-privkey ee_key.pem --load-ca-privkey ra_key.pem \
  --load-ca-certificate ra_cert.pem --template ee.tmpl --outfile ee_cert.pem
cat > ed.tmpl <<T
cn = "Message Test Ed25519"
serial = 4
expiration_days = 4000
signing_key
T
certtool --generate-certificate --load-privkey ed_key.pem --load-ca-privkey ca_key.pem \
  --load-ca-certificate ca_cert.pem --template ed.tmpl --outfile ed_cert.pem
rm -f ca.tmpl ra.tmpl ee.tmpl ed.tmpl
# The tests read DER only.
for k in ca_key ra_key ee_key ed_key; do
  certtool -k --infile $k.pem --outder --outfile $k.der
done
for c in ca_cert ra_cert ee_cert ed_cert; do
  certtool -i --infile $c.pem --outder --outfile $c.der
done
rm -f *.pem
/usr/bin/python3 make_noski.py
