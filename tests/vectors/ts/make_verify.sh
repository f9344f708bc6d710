#!/bin/sh
# Makes the verification and configuration fixtures with GnuTLS's certtool:
# a second P-256 root with an RSA-2048 time-stamping certificate it issues
# (critical time-stamping extended key usage, the DNS name
# tsa.example.test), and PEM forms of the first authority's certificate
# and key (plain and encrypted with the pass phrase "quorix"), of the
# certificate without time-stamping usage and of the first root. Run in
# this folder after make_tsa.sh; the outputs are kept.
set -e
cat > root2.tmpl <<T
cn = "TSA Root 2"
serial = 40
expiration_days = 4000
ca
cert_signing_key
T
cat > san.tmpl <<T
cn = "Quorix Named TSA"
serial = 50
expiration_days = 4000
dns_name = "tsa.example.test"
signing_key
add_critical_extension = "2.5.29.37 0x300a06082b06010505070308"
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile root2_key.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile san_key.pem
certtool --generate-self-signed --load-privkey root2_key.pem --template root2.tmpl --outfile root2.pem
certtool --generate-certificate --load-privkey san_key.pem --load-ca-certificate root2.pem \
  --load-ca-privkey root2_key.pem --template san.tmpl --outfile san.pem
certtool -i --infile root2.pem --outder --outfile root2.der
certtool -i --infile san.pem --outder --outfile tsa_san.der
certtool -k --infile san_key.pem --to-p8 --null-password --outder --outfile tsa_san_key.der
for c in tsa_rsa extra root; do
  certtool -i --inder --infile $c.der --no-text --outfile $c.pem
done
certtool -k --inder --infile tsa_rsa_key.der --no-text --outfile tsa_rsa_key.pem
certtool --to-p8 --load-privkey tsa_rsa_key.pem --password quorix --outfile tsa_rsa_key_enc.pem
rm -f root2.tmpl san.tmpl root2_key.pem san_key.pem root2.pem san.pem
