#!/bin/sh
# Makes the authority fixtures with GnuTLS's certtool: a P-256 root and two
# time-stamping certificates it issues, one RSA-2048 and one P-256, each
# with the time-stamping extended key usage marked critical (certtool
# leaves its own form of it not critical), with their keys (PKCS #8 DER)
# and a second root-issued certificate to include in tokens. Run in this
# folder; the outputs are kept, so the tests never run the tools.
set -e
cat > root.tmpl <<T
cn = "TSA Root"
serial = 10
expiration_days = 4000
ca
cert_signing_key
T
cat > tsa.tmpl <<T
cn = "Quorix Test TSA"
country = "DE"
serial = 20
expiration_days = 4000
signing_key
add_critical_extension = "2.5.29.37 0x300a06082b06010505070308"
T
cat > extra.tmpl <<T
cn = "TSA Extra"
serial = 30
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile root_key.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile tsa_rsa_key.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile tsa_ec_key.pem
certtool --generate-self-signed --load-privkey root_key.pem --template root.tmpl --outfile root.pem
for k in rsa ec; do
  certtool --generate-certificate --load-privkey tsa_${k}_key.pem --load-ca-certificate root.pem \
    --load-ca-privkey root_key.pem --template tsa.tmpl --outfile tsa_$k.pem
  certtool -i --infile tsa_$k.pem --outder --outfile tsa_$k.der
  certtool -k --infile tsa_${k}_key.pem --to-p8 --null-password --outder --outfile tsa_${k}_key.der
done
certtool --generate-certificate --load-privkey root_key.pem --load-ca-certificate root.pem \
  --load-ca-privkey root_key.pem --template extra.tmpl --outfile extra.pem
certtool -i --infile root.pem --outder --outfile root.der
certtool -i --infile extra.pem --outder --outfile extra.der
rm -f root.tmpl tsa.tmpl extra.tmpl *.pem
