#!/bin/sh
# The certificates and keys of the TLS and CMS examples, made with GnuTLS's
# certtool: a CA, a server certificate for server.test signed by it, the
# same name on a certificate that expired in 2021, a second CA that
# nothing trusts with a server certificate of its own, a client
# certificate, and a signer for CMS. All keys are ECDSA P-256. Run from
# anywhere; the keys are kept, so a rerun re-signs without new keys.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

key() {
  [ -f "$1" ] || certtool --generate-privkey --key-type ecdsa --curve secp256r1 --no-text --outfile "$1" 2>/dev/null
}

# A CA: name, serial, key file, certificate file.
ca() {
  key "$3"
  cat >"$W/ca" <<T
cn = "$1"
serial = $2
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2049-12-31 23:59:59 UTC"
ca
cert_signing_key
crl_signing_key
T
  certtool --generate-self-signed --load-privkey "$3" --template "$W/ca" --no-text --outfile "$4" 2>/dev/null
}

# A certificate signed by a CA: template lines, serial, key, certificate,
# CA key, CA certificate, first and last day.
leaf() {
  key "$3"
  printf '%s\nserial = %s\nactivation_date = "%s"\nexpiration_date = "%s"\nsigning_key\n' \
    "$1" "$2" "$7" "$8" >"$W/leaf"
  certtool --generate-certificate --load-privkey "$3" --load-ca-privkey "$5" --load-ca-certificate "$6" \
    --template "$W/leaf" --no-text --outfile "$4" 2>/dev/null
}

ca "Example CA" 1 ca_key.pem ca_cert.pem
ca "Other CA" 2 other_ca_key.pem other_ca_cert.pem
server='cn = "server.test"
dns_name = "server.test"
tls_www_server'
leaf "$server" 10 server_key.pem server_cert.pem ca_key.pem ca_cert.pem \
  "2020-01-01 00:00:00 UTC" "2049-12-31 23:59:59 UTC"
leaf "$server" 11 server_key.pem expired_cert.pem ca_key.pem ca_cert.pem \
  "2020-01-01 00:00:00 UTC" "2021-01-01 00:00:00 UTC"
leaf "$server" 12 other_server_key.pem other_server_cert.pem other_ca_key.pem other_ca_cert.pem \
  "2020-01-01 00:00:00 UTC" "2049-12-31 23:59:59 UTC"
leaf 'cn = "client.test"
tls_www_client' 20 client_key.pem client_cert.pem ca_key.pem ca_cert.pem \
  "2020-01-01 00:00:00 UTC" "2049-12-31 23:59:59 UTC"
leaf 'cn = "Example Signer"
email = "signer@example.test"
email_protection_key' 30 signer_key.pem signer_cert.pem ca_key.pem ca_cert.pem \
  "2020-01-01 00:00:00 UTC" "2049-12-31 23:59:59 UTC"
