#!/bin/sh
# Writes gnutls_list.txt: the cipher suites GnuTLS knows, as its command-line
# client lists them (name, two code bytes, lowest protocol version), one
# block a suite. GnuTLS names a suite without "WITH_", calls SHA-1 "SHA1",
# and spells some suites its own way; the test normalises our names.
set -e
cd "$(dirname "$0")"
{
  echo "# Made by make_gnutls_list.sh from: $(gnutls-cli --version | head -n 1)"
  echo
  gnutls-cli --list | awk -F'\t' '/^TLS_/ {
    gsub(/ +$/, "", $1); code = $2; gsub(/0x|, /, "", code)
    printf "Name = %s\nCode = 0x%s\nVersion = %s\n\n", $1, toupper(code), $3 }'
} > gnutls_list.txt
