#!/bin/sh
# Makes a three-certificate chain with GnuTLS's certtool for verifying
# signers through an intermediate CA: a root CA, an intermediate CA it
# issues (RSA-2048), and a P-256 signer the intermediate issues
# (chained_*), and certtool's message from that signer. Run in this folder
# after make_vectors.sh (it signs its content.txt); the outputs are kept,
# so the tests never run the tools.
set -e
cat > root.tmpl <<T
cn = "CMS Chain Root CA"
serial = 5101
expiration_days = 4000
ca
cert_signing_key
crl_signing_key
T
cat > inter.tmpl <<T
cn = "CMS Chain Intermediate CA"
serial = 5102
expiration_days = 4000
ca
path_len = 0
cert_signing_key
crl_signing_key
T
cat > leaf.tmpl <<T
cn = "CMS Chained Signer"
serial = 5103
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile chain_root_key.pem
certtool --generate-self-signed --load-privkey chain_root_key.pem --template root.tmpl --outfile chain_root_cert.pem
certtool --generate-privkey --key-type rsa --bits 2048 --outfile chain_ca_key.pem
certtool --generate-certificate --load-privkey chain_ca_key.pem --load-ca-privkey chain_root_key.pem \
  --load-ca-certificate chain_root_cert.pem --template inter.tmpl --outfile chain_ca_cert.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile chained_key.pem
certtool --generate-certificate --load-privkey chained_key.pem --load-ca-privkey chain_ca_key.pem \
  --load-ca-certificate chain_ca_cert.pem --template leaf.tmpl --outfile chained_cert.pem
# certtool's own message from the chained signer over content.txt, with
# signed attributes and the intermediate among its certificates.
cat chained_cert.pem chain_ca_cert.pem > chain.pem
certtool --p7-sign --p7-time --p7-include-cert --load-privkey chained_key.pem --load-certificate chain.pem \
  --infile content.txt --outder --outfile certtool_chained.der
# The tests read DER; certtool reads the PEM certificates back. Only the
# signer's key is kept.
certtool -k --infile chained_key.pem --outder --outfile chained_key.der
for n in chain_root chain_ca chained; do
  certtool -i --infile ${n}_cert.pem --outder --outfile ${n}_cert.der
done
rm -f chain.pem root.tmpl inter.tmpl leaf.tmpl chain_root_key.pem chain_ca_key.pem chained_key.pem
