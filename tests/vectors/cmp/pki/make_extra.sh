#!/bin/sh
# Makes the further certificates of the message tests with GnuTLS's
# certtool, beside those of make_pki.sh (whose CA key it reuses): a CA that
# expired in 2021 with an RA it issued then; a P-256 signer of the CA
# without digitalSignature usage (a sub-CA: certtool gives every end entity
# that usage); a self-issued Ed25519 root in the style 3GPP enrolment uses,
# with a P-256 server and an enrolled end entity it issues; and an end
# entity of the CA with a subject alternative name. make_noski.py makes the
# RA's twin with another key identifier. The outputs are kept, so the tests
# never run the tools. Run in this folder after make_pki.sh.
set -e
# issue NAME "CN" SERIAL ISSUER USAGE...: a certificate for NAME's key,
# issued by ISSUER (self: self-signed), with the template lines USAGE.
issue() {
  name=$1 cn=$2 serial=$3 issuer=$4
  shift 4
  { echo "cn = \"$cn\""; echo "serial = $serial"; echo "expiration_days = 4000"; for u in "$@"; do echo "$u"; done; } \
    > t.tmpl
  if [ "$issuer" = self ]; then
    certtool --generate-self-signed --load-privkey ${name}_key.pem --template t.tmpl --outfile ${name}_cert.pem
  else
    certtool --generate-certificate --load-privkey ${name}_key.pem --load-ca-privkey ${issuer}_key.pem \
      --load-ca-certificate ${issuer}_cert.pem --template t.tmpl --outfile ${name}_cert.pem
  fi
}
certtool -k --infile ca_key.der --inder --outfile ca_key.pem
certtool -i --infile ca_cert.der --inder --outfile ca_cert.pem
for k in old_ca old_ra nods gpp_srv gpp_ee san; do
  certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ${k}_key.pem
done
certtool --generate-privkey --key-type ed25519 --outfile gpp_root_key.pem
# The validity lines come last and win over expiration_days.
issue old_ca "Expired Test CA" 10 self ca cert_signing_key 'activation_date = "2019-01-01 00:00:00"' \
  'expiration_date = "2021-01-01 00:00:00"'
issue old_ra "Expired CA's RA" 11 old_ca signing_key
issue nods "Message Test Non-Signer" 12 ca ca cert_signing_key
issue gpp_root "3GPP Test Root" 20 self ca cert_signing_key
issue gpp_srv "3GPP Test gpp_srv" 21 gpp_root signing_key
issue gpp_ee "3GPP Test gpp_ee" 22 gpp_root signing_key
issue san "Message Test SAN" 14 ca signing_key 'dns_name = "san.example"'
rm -f t.tmpl ca_key.pem ca_cert.pem
for k in old_ca old_ra nods gpp_root gpp_srv gpp_ee san; do
  certtool -k --infile ${k}_key.pem --outder --outfile ${k}_key.der
  certtool -i --infile ${k}_cert.pem --outder --outfile ${k}_cert.der
done
rm -f *.pem
