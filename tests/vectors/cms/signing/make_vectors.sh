#!/bin/sh
# Makes the signer fixtures with GnuTLS's certtool: a P-256 signer, a DSA
# signer, an RSA-2048 signer, an RSA-PSS signer (SHA-256, 32-byte salt),
# and a version 1 P-256 certificate, which has no subject key identifier.
# Run in this folder; the outputs are kept, so the tests never run the
# tools.
set -e
cat > signer.tmpl <<T
cn = "CMS Signer"
serial = 5001
expiration_days = 4000
signing_key
T
cat > dsa.tmpl <<T
cn = "CMS DSA Signer"
serial = 5002
expiration_days = 4000
signing_key
T
cat > nokeyid.tmpl <<T
cn = "CMS Signer Without Key Identifier"
serial = 5003
expiration_days = 4000
T
cat > rsa.tmpl <<T
cn = "CMS RSA Signer"
serial = 5005
expiration_days = 4000
signing_key
T
cat > rsapss.tmpl <<T
cn = "CMS RSA-PSS Signer"
serial = 5004
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile p256_key.pem
certtool --generate-self-signed --load-privkey p256_key.pem --template signer.tmpl --outfile p256_cert.pem
certtool --generate-privkey --key-type dsa --bits 2048 --outfile dsa_key.pem
certtool --generate-self-signed --load-privkey dsa_key.pem --template dsa.tmpl --outfile dsa_cert.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile nokeyid_key.pem
certtool --generate-self-signed --v1 --load-privkey nokeyid_key.pem --template nokeyid.tmpl --outfile nokeyid_cert.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile rsa_key.pem
certtool --generate-self-signed --load-privkey rsa_key.pem --template rsa.tmpl --outfile rsa_cert.pem
certtool --generate-privkey --key-type rsa-pss --bits 2048 --hash sha256 --salt-size 32 --outfile rsapss_key.pem
certtool --generate-self-signed --load-privkey rsapss_key.pem --template rsapss.tmpl --outfile rsapss_cert.pem
# The tests read DER; certtool reads the PEM forms back.
for n in p256 dsa nokeyid rsa rsapss; do
  certtool -k --infile ${n}_key.pem --outder --outfile ${n}_key.der
  certtool -i --infile ${n}_cert.pem --outder --outfile ${n}_cert.der
done
printf 'content to be signed, line one\nline two\n' > content.txt
rm -f signer.tmpl dsa.tmpl nokeyid.tmpl rsa.tmpl rsapss.tmpl
rm -f *_key.pem
