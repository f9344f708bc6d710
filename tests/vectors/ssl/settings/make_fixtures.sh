#!/bin/sh
# Makes the 512-bit DH parameters of this folder with GnuTLS's certtool:
# a temporary DH key too small for security level 1. Run from this folder.
set -eu
cd "$(dirname "$0")"
certtool --generate-dh-params --bits 512 --outfile dh512.tmp 2>/dev/null
awk '/BEGIN DH PARAMETERS/,/END DH PARAMETERS/' dh512.tmp >dh512.pem
rm -f dh512.tmp
