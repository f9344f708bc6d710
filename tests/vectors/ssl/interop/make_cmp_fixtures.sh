#!/bin/sh
# The SRP files of the negotiated-value tests, made with GnuTLS's srptool:
# its group file, a password file with one user ("alice", password
# "alice-password", the 2048-bit group, index 3) and the same user's salt
# and verifier rewritten as a verifier file of our own format (tab-separated
# "V" line, group by its name "2048"), so that both servers hold the
# verifier srptool made.
set -eu
cd "$(dirname "$0")"
rm -f cmp_srp_tpasswd cmp_srp_tpasswd.conf
srptool --create-conf cmp_srp_tpasswd.conf >/dev/null
printf 'alice-password\n' | srptool -i 3 -u alice -p cmp_srp_tpasswd -v cmp_srp_tpasswd.conf >/dev/null
# alice:verifier:salt:index
IFS=: read -r user verifier salt index <cmp_srp_tpasswd
[ "$index" = 3 ]
printf 'V\t%s\t%s\t%s\t2048\tmade by srptool\n' "$verifier" "$salt" "$user" >cmp_srp_vbase.txt

# The RSA leaf and its intermediate of ../../x509_verify (certtool-made) in
# one file, the chain a server sends.
V=../../x509_verify
pem() { sed -n '/-----BEGIN/,/-----END/p' "$1"; }
{ pem $V/rsa_leaf.pem; pem $V/rsa_int.pem; } >cmp_rsa_chain.pem
