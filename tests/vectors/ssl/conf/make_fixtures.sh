#!/bin/sh
# Makes the configuration-command fixtures of this folder with GnuTLS's
# certtool: the 2048-bit finite-field group of RFC 7919 as PEM "DH
# PARAMETERS", alone and behind a certificate block (the reader must pass
# over the certificate to find them). The certificates and keys the tests
# load are the certtool-made ones of ../../x509_verify. Run from this folder.
set -eu
cd "$(dirname "$0")"
certtool --get-dh-params --bits 2048 2>/dev/null | sed -n '/-----BEGIN/,/-----END/p' >ffdhe2048.pem
{ sed -n '/-----BEGIN/,/-----END/p' ../../x509_verify/rsa_root.pem; cat ffdhe2048.pem; } >cert_then_dh.pem
# A certificate and its key in one file, as the finish step reads the key
# from the file the certificate came from; the certificate alone.
{ sed -n '/-----BEGIN/,/-----END/p' ../../x509_verify/rsa_leaf.pem; sed -n '/-----BEGIN/,/-----END/p' ../../x509_verify/rsa_leaf.key; } >rsa_leaf_with_key.pem
