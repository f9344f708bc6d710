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
printf 'alice-password\n' | srptool -i 3 -u alice -p cmp_srp_tpasswd -v cmp_srp_tpasswd.conf >/dev/null 2>&1
# srptool drops leading zero digits, so that its texts may have a length of
# 1 modulo 4, which our verifier files do not take: write the salt and the
# verifier again, each a big-endian number in as many digits as its bytes
# need, after checking v = g^x mod N with x = SHA1(s | SHA1(user ":" pw)).
/usr/bin/python3 - alice alice-password <<'PY'
import hashlib, sys
A = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./"
def num(t):
    v = 0
    for c in t:
        v = v * 64 + A.index(c)
    return v
def text(v, nbytes):
    digits = (nbytes * 8 + 5) // 6
    return "".join(A[(v >> (6 * i)) & 63] for i in reversed(range(digits)))
user, pw = sys.argv[1], sys.argv[2]
name, vt, st, index = open("cmp_srp_tpasswd").read().strip().split(":")
groups = {}
for line in open("cmp_srp_tpasswd.conf"):
    if line.strip():
        i, n, g = line.strip().split(":")
        groups[i] = (num(n), num(g))
N, g = groups[index]
assert name == user and index == "3" and N.bit_length() == 2048
s, v = num(st), num(vt)
sb = s.to_bytes((s.bit_length() + 7) // 8, "big")
x = int.from_bytes(hashlib.sha1(sb + hashlib.sha1((user + ":" + pw).encode()).digest()).digest(), "big")
assert pow(g, x, N) == v, "srptool's verifier"
vtext = text(v, (v.bit_length() + 7) // 8)
stext = text(s, len(sb))
open("cmp_srp_vbase.txt", "w").write("V\t%s\t%s\t%s\t2048\tmade by srptool\n" % (vtext, stext, user))
PY

# The RSA leaf and its intermediate of ../../x509_verify (certtool-made) in
# one file, the chain a server sends.
V=../../x509_verify
pem() { sed -n '/-----BEGIN/,/-----END/p' "$1"; }
{ pem $V/rsa_leaf.pem; pem $V/rsa_int.pem; } >cmp_rsa_chain.pem
