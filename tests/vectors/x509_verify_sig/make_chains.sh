#!/bin/sh
# Makes the chains of the signature and validity-time tests with GnuTLS's
# certtool (Debian gnutls-bin); run in this folder. Then run strip.py with
# /usr/bin/python3 (asn1crypto).
set -e
tmpl() { printf '%s\n' "$@" > t.tmpl; }
key() { certtool --generate-privkey "$@" 2>/dev/null; }
key --key-type rsa --bits 2048 --outfile root_key.pem
key --key-type rsa --bits 2048 --outfile inter_key.pem
key --key-type ecdsa --curve secp256r1 --outfile leaf_key.pem
key --key-type dsa --bits 2048 --outfile dsa_key.pem
tmpl 'cn = "Sig Root"' 'serial = 1' ca cert_signing_key \
  'activation_date = "2020-01-01 00:00:00"' 'expiration_date = "2060-01-01 00:00:00"'
certtool --generate-self-signed --load-privkey root_key.pem --template t.tmpl --outfile root.pem 2>/dev/null
inter() { # file serial key-usage...
  f=$1; s=$2; shift 2
  tmpl 'cn = "Sig Intermediate"' "serial = $s" ca "$@" \
    'activation_date = "2021-01-01 00:00:00"' 'expiration_date = "2040-01-01 00:00:00"'
  certtool --generate-certificate --load-privkey inter_key.pem --load-ca-certificate root.pem \
    --load-ca-privkey root_key.pem --template t.tmpl --outfile "$f" 2>/dev/null
}
inter inter.pem 2 cert_signing_key
inter inter_nosign.pem 3 signing_key
tmpl 'cn = "Sig Leaf"' 'serial = 4' signing_key \
  'activation_date = "2022-01-01 00:00:00"' 'expiration_date = "2030-01-01 00:00:00"'
certtool --generate-certificate --load-privkey leaf_key.pem --load-ca-certificate inter.pem \
  --load-ca-privkey inter_key.pem --template t.tmpl --outfile leaf.pem 2>/dev/null
# A DSA CA, and a leaf under it that carries the CA's own key; strip.py
# removes the leaf's domain parameters.
tmpl 'cn = "Sig DSA CA"' 'serial = 5' ca cert_signing_key \
  'activation_date = "2020-01-01 00:00:00"' 'expiration_date = "2060-01-01 00:00:00"'
certtool --generate-self-signed --load-privkey dsa_key.pem --template t.tmpl --outfile dsa_ca.pem 2>/dev/null
tmpl 'cn = "Sig DSA Leaf"' 'serial = 6' signing_key \
  'activation_date = "2022-01-01 00:00:00"' 'expiration_date = "2030-01-01 00:00:00"'
certtool --generate-certificate --load-privkey dsa_key.pem --load-ca-certificate dsa_ca.pem \
  --load-ca-privkey dsa_key.pem --template t.tmpl --outfile dsa_leaf_full.pem 2>/dev/null
rm -f t.tmpl
