#!/bin/sh
# Makes the further certificates of the validation tests with GnuTLS's
# certtool, beside those of make_pki.sh (whose CA key it reuses): a CA that
# expired in 2021 with an RA it issued then, a P-256 signer of the CA
# without digitalSignature usage, and a self-issued Ed25519 root in the
# style 3GPP enrolment uses, with a P-256 server and an enrolled end entity
# it issues. The outputs are kept, so the tests never run the tools. Run in
# this folder after make_pki.sh.
set -e
certtool -k --infile ca_key.der --inder --outfile ca_key.pem
certtool -i --infile ca_cert.der --inder --outfile ca_cert.pem
for k in old_ca old_ra nods gpp_srv gpp_ee; do
  certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ${k}_key.pem
done
certtool --generate-privkey --key-type ed25519 --outfile gpp_root_key.pem
cat > t.tmpl <<T
cn = "Expired Test CA"
serial = 10
activation_date = "2019-01-01 00:00:00"
expiration_date = "2021-01-01 00:00:00"
ca
cert_signing_key
T
certtool --generate-self-signed --load-privkey old_ca_key.pem --template t.tmpl --outfile old_ca_cert.pem
cat > t.tmpl <<T
cn = "Expired CA's RA"
serial = 11
expiration_days = 4000
signing_key
T
certtool --generate-certificate --load-privkey old_ra_key.pem --load-ca-privkey old_ca_key.pem \
  --load-ca-certificate old_ca_cert.pem --template t.tmpl --outfile old_ra_cert.pem
cat > t.tmpl <<T
cn = "Message Test Non-Signer"
serial = 12
expiration_days = 4000
key_agreement
T
certtool --generate-certificate --load-privkey nods_key.pem --load-ca-privkey ca_key.pem \
  --load-ca-certificate ca_cert.pem --template t.tmpl --outfile nods_cert.pem
cat > t.tmpl <<T
cn = "3GPP Test Root"
serial = 20
expiration_days = 4000
ca
cert_signing_key
T
certtool --generate-self-signed --load-privkey gpp_root_key.pem --template t.tmpl --outfile gpp_root_cert.pem
for k in gpp_srv gpp_ee; do
  cat > t.tmpl <<T
cn = "3GPP Test $k"
serial = $([ $k = gpp_srv ] && echo 21 || echo 22)
expiration_days = 4000
signing_key
T
  certtool --generate-certificate --load-privkey ${k}_key.pem --load-ca-privkey gpp_root_key.pem \
    --load-ca-certificate gpp_root_cert.pem --template t.tmpl --outfile ${k}_cert.pem
done
rm -f t.tmpl ca_key.pem ca_cert.pem
for k in old_ca old_ra nods gpp_root gpp_srv gpp_ee; do
  certtool -k --infile ${k}_key.pem --outder --outfile ${k}_key.der
  certtool -i --infile ${k}_cert.pem --outder --outfile ${k}_cert.der
done
rm -f *.pem
