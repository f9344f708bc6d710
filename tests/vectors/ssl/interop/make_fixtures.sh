#!/bin/sh
# The interop tests' fixtures that the other folders lack, made with
# GnuTLS's certtool: a self-signed Ed25519 server certificate for
# server.test, the SubjectPublicKeyInfo of the RSA server key for the raw
# public key rows, and the PSK file of the PSK rows. Run from this folder;
# the Ed25519 key is kept so that a rerun re-signs without a new key.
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

# The RSA server key's public half, as the raw public key the server sends.
certtool --pubkey-info --load-privkey ../clnt_kex/rsa_key.pem --no-text --outfile rsa_pub.pem 2>/dev/null

# gnutls-serv's PSK file: identity, then the key in hex.
printf 'client.psk:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n' >psk.txt

# A 2048-bit Diffie-Hellman group for the server that is given one rather
# than agreeing a named group.
certtool --get-dh-params --bits 2048 --no-text --outfile dh2048.pem 2>/dev/null
