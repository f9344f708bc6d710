#!/bin/sh
# Makes the key-agreement fixtures: EC recipients (P-256, P-384 and a second
# P-256 holder a message is not for) with GnuTLS's certtool, and an X9.42 DH
# recipient by make_dh_cert.py over a certtool DSA key, whose p, q and g
# are domain parameters of the same form. Run in this folder; the tests
# read the stored files and never run the tools.
set -e
mk() { # name cn serial keyargs
  cat > t.tmpl <<T
cn = "$2"
serial = $3
expiration_days = 4000
encryption_key
T
  certtool --generate-privkey $4 --outfile $1_key.pem
  certtool --generate-self-signed --load-privkey $1_key.pem --template t.tmpl --outfile $1_cert.pem
  certtool -k --infile $1_key.pem --outder --outfile $1_key.der
  certtool -i --infile $1_cert.pem --outder --outfile $1_cert.der
  rm -f $1_key.pem $1_cert.pem
}
mk p256 "P-256 Recipient" 8001 "--key-type ecdsa --curve secp256r1"
mk p384 "P-384 Recipient" 8002 "--key-type ecdsa --curve secp384r1"
mk p256b "Other P-256 Recipient" 8003 "--key-type ecdsa --curve secp256r1"
certtool --generate-privkey --key-type dsa --bits 2048 --outder --outfile dsa_params.der
/usr/bin/python3 make_dh_cert.py dsa_params.der p256_key.der
rm -f dsa_params.der t.tmpl
# Messages of the independent peer, which the tests open.
printf 'made by the independent peer\n' > peer_content.txt
/usr/bin/python3 kari_peer.py make p256_cert.der sha256 peer_content.txt python_ecdh_p256.der
/usr/bin/python3 kari_peer.py make p384_cert.der sha1 peer_content.txt python_ecdh_p384.der
/usr/bin/python3 kari_peer.py make dh_cert.der sha1 peer_content.txt python_dh.der
