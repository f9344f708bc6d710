#!/bin/sh
# Makes bundle150.pem, 150 self-signed CAs "CN=Bench CA <n>" under one P-256
# key (other_key.pem), with GnuTLS's certtool; for the store benchmark.
set -e
: > bundle150.pem
n=1
while [ $n -le 150 ]; do
  printf '%s\n' "cn = \"Bench CA $n\"" "serial = $((1000 + n))" ca cert_signing_key \
    'activation_date = "2020-01-01 00:00:00"' 'expiration_date = "2099-01-01 00:00:00"' > b.tmpl
  certtool --generate-self-signed --load-privkey other_key.pem --template b.tmpl 2>/dev/null |
    sed -n '/-----BEGIN/,/-----END/p' >> bundle150.pem
  n=$((n + 1))
done
rm -f b.tmpl
