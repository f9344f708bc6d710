#!/bin/sh
# Makes the keys, certificates and CRL of the request-message tests with
# GnuTLS's certtool, then the requests and encrypted values Python makes
# from them (make_popo.py). Run in this folder; the outputs are kept, so
# the tests never run the tools.
set -e
certtool --generate-privkey --key-type rsa --bits 2048 --outfile rsa_key.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile other_rsa_key.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile p256_key.pem
certtool --generate-privkey --key-type ed25519 --outfile ed25519_key.pem
cat > ca.tmpl <<T
cn = "Request Test CA"
organization = "Quorix Tests"
serial = 1
expiration_days = 4000
ca
cert_signing_key
crl_signing_key
T
certtool --generate-self-signed --load-privkey rsa_key.pem --template ca.tmpl --outfile ca_cert.pem
cat > leaf.tmpl <<T
cn = "Request Test Leaf"
serial = 2
expiration_days = 4000
signing_key
crl_dist_points = "http://crl.example.org/ca.crl"
T
certtool --generate-certificate --load-privkey p256_key.pem --load-ca-privkey rsa_key.pem \
  --load-ca-certificate ca_cert.pem --template leaf.tmpl --outfile leaf_cert.pem
cat > crl.tmpl <<T
crl_next_update = 4000
crl_number = 7
T
certtool --generate-crl --load-ca-privkey rsa_key.pem --load-ca-certificate ca_cert.pem \
  --template crl.tmpl --outfile ca_crl.pem
rm -f ca.tmpl leaf.tmpl crl.tmpl
# The tests read DER only.
for k in rsa_key other_rsa_key p256_key ed25519_key; do
  certtool -k --infile $k.pem --outder --outfile $k.der
done
for c in ca_cert leaf_cert; do
  certtool -i --infile $c.pem --outder --outfile $c.der
done
certtool --crl-info --infile ca_crl.pem --outder --outfile ca_crl.der
rm -f *.pem
/usr/bin/python3 make_popo.py make
