#!/bin/sh
# The interop tests' fixtures that the other folders lack, made with
# GnuTLS's certtool: a self-signed Ed25519 server certificate for
# server.test, self-signed RSA and Ed25519 client certificates, the
# SubjectPublicKeyInfo of the RSA server key for the raw
# public key rows, and the PSK file of the PSK rows. Run from this folder;
# the keys are kept so that a rerun re-signs without new keys.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

[ -f ed25519_key.pem ] || certtool --generate-privkey --key-type ed25519 --no-text --outfile ed25519_key.pem 2>/dev/null
cat >"$W/t" <<'T'
cn = "server.test"
dns_name = "server.test"
serial = 25519
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2039-12-31 23:59:59 UTC"
tls_www_server
signing_key
T
certtool --generate-self-signed --load-privkey ed25519_key.pem --template "$W/t" --no-text --outfile ed25519_cert.pem 2>/dev/null

# Self-signed client certificates, RSA-2048 and Ed25519, which the server
# is given as their own trust anchors; their keys kept like the one above.
for kind in rsa ed25519; do
  if [ ! -f client_${kind}_key.pem ]; then
    case $kind in
      rsa) certtool --generate-privkey --key-type rsa --bits 2048 --no-text --outfile client_rsa_key.pem 2>/dev/null ;;
      *) certtool --generate-privkey --key-type ed25519 --no-text --outfile client_ed25519_key.pem 2>/dev/null ;;
    esac
  fi
  cat >"$W/c" <<T
cn = "client-$kind.test"
serial = 2$(printf %s $kind | wc -c)
activation_date = "2020-01-01 00:00:00 UTC"
expiration_date = "2039-12-31 23:59:59 UTC"
ca
tls_www_client
signing_key
cert_signing_key
T
  certtool --generate-self-signed --load-privkey client_${kind}_key.pem --template "$W/c" --no-text \
    --outfile client_${kind}_cert.pem 2>/dev/null
done

# The RSA server key's public half, as the raw public key the server sends.
certtool --pubkey-info --load-privkey ../clnt_kex/rsa_key.pem --no-text --outfile rsa_pub.pem 2>/dev/null

# gnutls-serv's PSK file: identity, then the key in hex.
printf 'client.psk:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n' >psk.txt

# A 2048-bit Diffie-Hellman group for the server that is given one rather
# than agreeing a named group.
certtool --get-dh-params --bits 2048 --no-text --outfile dh2048.pem 2>/dev/null
