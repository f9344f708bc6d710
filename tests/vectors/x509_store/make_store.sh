#!/bin/sh
# Makes the certificates and lists of the store tests with GnuTLS's certtool
# (Debian gnutls-bin); run in this folder. Then run make_hashed.py.
set -e
tmpl() { printf '%s\n' "$@" > t.tmpl; }
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile ca_key.pem 2>/dev/null
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile other_key.pem 2>/dev/null
ca() { # file serial activation expiration
  tmpl 'cn = "Store CA"' 'organization = "Quorix Tests"' "serial = $2" ca cert_signing_key crl_signing_key \
    "activation_date = \"$3\"" "expiration_date = \"$4\""
  certtool --generate-self-signed --load-privkey ca_key.pem --template t.tmpl --outfile "$1" 2>/dev/null
}
ca ca_valid.pem 1 "2020-01-01 00:00:00" "2099-12-31 00:00:00"
ca ca_old.pem 2 "2001-01-01 00:00:00" "2011-06-30 00:00:00"
ca ca_older.pem 3 "2001-01-01 00:00:00" "2010-06-30 00:00:00"
tmpl 'cn = "Store Leaf"' 'serial = 16' 'activation_date = "2021-01-01 00:00:00"' 'expiration_date = "2098-01-01 00:00:00"'
certtool --generate-certificate --load-privkey other_key.pem --load-ca-certificate ca_valid.pem \
  --load-ca-privkey ca_key.pem --template t.tmpl --outfile leaf.pem 2>/dev/null
other() { # file serial
  tmpl 'cn = "Other CA"' "serial = $2" ca cert_signing_key 'activation_date = "2020-01-01 00:00:00"' \
    'expiration_date = "2099-01-01 00:00:00"'
  certtool --generate-self-signed --load-privkey other_key.pem --template t.tmpl --outfile "$1" 2>/dev/null
}
other other_a.pem 32
other other_b.pem 33
crl() { # file number
  tmpl "crl_number = $2" 'crl_this_update_date = "2024-0'"$2"'-01 00:00:00"' 'crl_next_update_date = "2099-01-01 00:00:00"'
  certtool --generate-crl --load-ca-privkey ca_key.pem --load-ca-certificate ca_valid.pem --template t.tmpl \
    --outfile "$1" 2>/dev/null
}
crl crl1.pem 1
crl crl2.pem 2
crl crl3.pem 3
rm -f t.tmpl
# Three certificates and text without blocks after them.
{ cat ca_valid.pem leaf.pem other_a.pem; printf 'Trailing notes, no block here.\n'; } > three.pem
# The second block's body is damaged.
{ cat leaf.pem; printf -- '-----BEGIN CERTIFICATE-----\nMIIB!!notbase64@@\n-----END CERTIFICATE-----\n'; } > damaged.pem
# A bundle of two certificates and a list.
cat ca_valid.pem other_a.pem crl1.pem > bundle.pem
# Two certificates as DER, one after the other, for the store-URI lookup.
for f in other_a ca_valid; do certtool --certificate-info --infile $f.pem --outder --outfile $f.der.tmp 2>/dev/null; done
cat other_a.der.tmp ca_valid.der.tmp > two.der
rm -f other_a.der.tmp ca_valid.der.tmp
