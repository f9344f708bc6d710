#!/bin/sh
# Makes the further credentials of the verification tests with GnuTLS's
# certtool, beside those of make_vectors.sh (which it leaves alone). Issued
# by the CA: a delegated responder without the OCSPSigning usage (nosign),
# one with OCSPSigning and the noCheck extension (nocheck), a second CA
# (ca2), an RSA-2048 delegated responder with OCSPSigning (responder_rsa)
# and an Ed25519 one (responder_ed). Issued by ca2: its leaf (leaf2) and
# its delegated responder with OCSPSigning (responder2). All but
# responder_rsa and responder_ed are on P-256. Run in this folder.
set -e
tmpl() {
  file="$1.tmpl"
  printf 'cn = "%s"\nserial = %s\nexpiration_days = 4000\n' "$2" "$3" > "$file"
  shift 3
  for line in "$@"; do printf '%s\n' "$line" >> "$file"; done
}
tmpl nosign "OCSP Responder Without Usage" 4100 signing_key
tmpl nocheck "OCSP Responder No Check" 4101 signing_key ocsp_signing_key \
  'add_extension = "1.3.6.1.5.5.7.48.1.5 0x0500"'
tmpl ca2 "OCSP Second CA" 2 ca cert_signing_key crl_signing_key
tmpl leaf2 "OCSP Second Leaf" 8193 signing_key
tmpl responder2 "OCSP Second Responder" 8194 signing_key ocsp_signing_key
tmpl responder_rsa "OCSP RSA Responder" 4102 signing_key ocsp_signing_key
tmpl responder_ed "OCSP Ed25519 Responder" 4103 signing_key ocsp_signing_key
# issue NAME ISSUER [KEY OPTIONS]
issue() {
  if [ $# -gt 2 ]; then
    certtool --generate-privkey $3 --outfile "$1_key.pem"
  else
    certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile "$1_key.pem"
  fi
  certtool --generate-certificate --load-privkey "$1_key.pem" --load-ca-certificate "$2_cert.pem" \
    --load-ca-privkey "$2_key.pem" --template "$1.tmpl" --outfile "$1_cert.pem"
  certtool -k --infile "$1_key.pem" --outder --outfile "$1_key.der"
  certtool -i --infile "$1_cert.pem" --outder --outfile "$1_cert.der"
}
issue nosign ca
issue nocheck ca
issue ca2 ca
issue leaf2 ca2
issue responder2 ca2
issue responder_rsa ca "--key-type rsa --bits 2048"
issue responder_ed ca "--key-type ed25519"
rm -f nosign.tmpl nocheck.tmpl ca2.tmpl leaf2.tmpl responder2.tmpl responder_rsa.tmpl responder_ed.tmpl
