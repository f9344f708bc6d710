#!/bin/sh
# Makes the status-message fixtures with GnuTLS's certtool and ocsptool and
# python3-asn1crypto. Run in this folder; the outputs are kept, so the tests
# that run on PowerPC never need the tools.
set -e
cat > ca.tmpl <<T
cn = "OCSP Test CA"
serial = 1
expiration_days = 4000
ca
cert_signing_key
crl_signing_key
T
cat > leaf.tmpl <<T
cn = "OCSP Test Leaf"
serial = 4097
expiration_days = 4000
signing_key
T
cat > other.tmpl <<T
cn = "OCSP Other Leaf"
serial = 4099
expiration_days = 4000
signing_key
T
cat > responder.tmpl <<T
cn = "OCSP Test Responder"
serial = 4098
expiration_days = 4000
signing_key
ocsp_signing_key
T
certtool --generate-privkey --key-type rsa --bits 2048 --outfile ca_key.pem
certtool --generate-self-signed --load-privkey ca_key.pem --template ca.tmpl --outfile ca_cert.pem
for n in leaf other responder; do
  certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ${n}_key.pem
  certtool --generate-certificate --load-privkey ${n}_key.pem --load-ca-certificate ca_cert.pem \
    --load-ca-privkey ca_key.pem --template ${n}.tmpl --outfile ${n}_cert.pem
done
# The tests read DER only.
for n in ca leaf other responder; do
  certtool -k --infile ${n}_key.pem --outder --outfile ${n}_key.der
  certtool -i --infile ${n}_cert.pem --outder --outfile ${n}_cert.der
done
# ocsptool 3.7.9 writes no nonce into a generated request, --nonce or not.
ocsptool --generate-request --load-issuer ca_cert.pem --load-cert leaf_cert.pem --outfile ocsptool_request.der
/usr/bin/python3 make_structures.py
rm -f ca.tmpl leaf.tmpl other.tmpl responder.tmpl
