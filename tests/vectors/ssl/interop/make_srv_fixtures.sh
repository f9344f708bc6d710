#!/bin/sh
# The fixtures of the server interop tests that the other folders do not
# already hold: a self-signed Ed25519 server certificate for server.test
# (certtool, valid for twenty years) and a raw public key for the client.
set -e
cd "$(dirname "$0")"
certtool --generate-privkey --key-type=ed25519 --no-text --outfile srv_ed25519_key.pem
cat > srv.tmpl <<T
cn = "server.test"
dns_name = "server.test"
tls_www_server
signing_key
expiration_days = 7300
T
certtool --generate-self-signed --load-privkey srv_ed25519_key.pem --template srv.tmpl --outfile srv_ed25519_cert.pem
rm -f srv.tmpl
# The raw public key that gnutls-cli presents as a client: the public half
# of the whole-handshake tests' P-256 client key.
certtool --load-privkey ../handshake/client_key.pem --pubkey-info --no-text --outfile srv_client_rpk.pem
