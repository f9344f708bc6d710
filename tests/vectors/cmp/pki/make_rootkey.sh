#!/bin/sh
# Makes the general-message tests' certificates with GnuTLS's certtool: a
# root whose key is replaced, as a root CA key update hands it out
# (oldWithOld and newWithNew self-signed under one name, newWithOld the new
# key signed by the old one, oldWithNew the old key signed by the new one),
# and two CRLs of the test CA. The outputs are kept, so the tests never run
# the tools. Run in this folder after make_pki.sh.
set -e
certtool -k --infile ca_key.der --inder --outfile ca_key.pem
certtool -i --infile ca_cert.der --inder --outfile ca_cert.pem
for k in root_old root_new; do
  certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ${k}_key.pem
done
tmpl() {
  { echo 'cn = "Root Key Update Test CA"'; echo "serial = $1"; echo "expiration_days = 4000"; echo ca
    echo cert_signing_key; } > t.tmpl
}
tmpl 30
certtool --generate-self-signed --load-privkey root_old_key.pem --template t.tmpl --outfile root_old_with_old.pem
tmpl 31
certtool --generate-self-signed --load-privkey root_new_key.pem --template t.tmpl --outfile root_new_with_new.pem
tmpl 32
certtool --generate-certificate --load-privkey root_new_key.pem --load-ca-privkey root_old_key.pem \
  --load-ca-certificate root_old_with_old.pem --template t.tmpl --outfile root_new_with_old.pem
tmpl 33
certtool --generate-certificate --load-privkey root_old_key.pem --load-ca-privkey root_new_key.pem \
  --load-ca-certificate root_new_with_new.pem --template t.tmpl --outfile root_old_with_new.pem
for n in 1 2; do
  { echo "crl_number = $n"; echo "crl_next_update = 4000"; } > t.tmpl
  certtool --generate-crl --load-ca-privkey ca_key.pem --load-ca-certificate ca_cert.pem --template t.tmpl \
    --outfile ca_crl$n.pem
done
rm -f t.tmpl ca_key.pem ca_cert.pem root_old_key.pem root_new_key.pem
for c in root_old_with_old root_new_with_new root_new_with_old root_old_with_new; do
  certtool -i --infile $c.pem --outder --outfile ${c}_cert.der
done
for n in 1 2; do
  certtool --crl-info --infile ca_crl$n.pem --outder --outfile ca_crl$n.der
done
rm -f *.pem
