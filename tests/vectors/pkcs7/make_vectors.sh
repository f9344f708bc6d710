#!/bin/sh
# Makes the message fixtures with GnuTLS's certtool (and python3-asn1crypto
# for what certtool does not write). Run in this folder; the outputs are
# kept, so the tests never run the tools.
set -e
cat > ca.tmpl <<T
cn = "Test Signer"
serial = 4660
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type rsa --bits 2048 --outfile signer_key.pem
certtool --generate-self-signed --load-privkey signer_key.pem --template ca.tmpl --outfile signer_cert.pem
printf 'hello, signed world\n' > content.txt
certtool --p7-sign --p7-time --load-privkey signer_key.pem --load-certificate signer_cert.pem \
  --infile content.txt --outder --outfile certtool_attached.der
certtool --p7-detached-sign --load-privkey signer_key.pem --load-certificate signer_cert.pem \
  --infile content.txt --outder --outfile certtool_detached.der
# The tests read DER only.
certtool -k --infile signer_key.pem --outder --outfile signer_key.der
certtool -i --infile signer_cert.pem --outder --outfile signer_cert.der
# A second signer (EC P-256) and a second RSA holder, the recipient who is
# not the one a message was made for.
cat > ec.tmpl <<T
cn = "Second Signer"
serial = 4661
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile second_key.pem
certtool --generate-self-signed --load-privkey second_key.pem --template ec.tmpl --outfile second_cert.pem
certtool --p7-sign --p7-time --load-privkey second_key.pem --load-certificate second_cert.pem \
  --infile content.txt --outder --outfile certtool_p256_attached.der
certtool --p7-detached-sign --load-privkey second_key.pem --load-certificate second_cert.pem \
  --infile content.txt --outder --outfile certtool_p256_detached.der
cat > other.tmpl <<T
cn = "Other Recipient"
serial = 4662
expiration_days = 4000
encryption_key
T
certtool --generate-privkey --key-type rsa --bits 2048 --outfile other_key.pem
certtool --generate-self-signed --load-privkey other_key.pem --template other.tmpl --outfile other_cert.pem
for n in second other; do
  certtool -k --infile ${n}_key.pem --outder --outfile ${n}_key.der
  certtool -i --infile ${n}_cert.pem --outder --outfile ${n}_cert.der
done
rm -f ca.tmpl ec.tmpl other.tmpl
