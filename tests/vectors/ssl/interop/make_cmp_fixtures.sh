#!/bin/sh
# The SRP files of the negotiated-value tests, made with GnuTLS's srptool:
# its group file, a password file with two users ("alice", password
# "alice-password", in the 2048-bit group, index 3; "bob", password
# "bob-password", in the 3072-bit group with generator 5, index 4) and the
# same users' salts and verifiers rewritten as a verifier file of our own
# format (tab-separated "V" lines, groups by their names "2048" and "3072"),
# so that both servers hold the verifiers srptool made.
set -eu
cd "$(dirname "$0")"
rm -f cmp_srp_tpasswd cmp_srp_tpasswd.conf
srptool --create-conf cmp_srp_tpasswd.conf >/dev/null
printf 'alice-password\n' | srptool -i 3 -u alice -p cmp_srp_tpasswd -v cmp_srp_tpasswd.conf >/dev/null 2>&1
printf 'bob-password\n' | srptool -i 4 -u bob -p cmp_srp_tpasswd -v cmp_srp_tpasswd.conf >/dev/null 2>&1
# srptool drops leading zero digits, so that its texts may have a length of
# 1 modulo 4, which our verifier files do not take: write the salt and the
# verifier again, each a big-endian number in as many digits as its bytes
# need, after checking v = g^x mod N with x = SHA1(s | SHA1(user ":" pw)).
/usr/bin/python3 - alice:alice-password:2048 bob:bob-password:3072 <<'PY'
import sys
sys.path.insert(0, "../../../support")
import builtin_hash
A = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./"
def num(t):
    v = 0
    for c in t:
        v = v * 64 + A.index(c)
    return v
def text(v, nbytes):
    digits = (nbytes * 8 + 5) // 6
    return "".join(A[(v >> (6 * i)) & 63] for i in reversed(range(digits)))
groups = {}
for line in open("cmp_srp_tpasswd.conf"):
    if line.strip():
        i, n, g = line.strip().split(":")
        groups[i] = (num(n), num(g))
users = dict(line.strip().split(":", 1) for line in open("cmp_srp_tpasswd") if line.strip())
out = ""
for arg in sys.argv[1:]:
    user, pw, bits = arg.split(":")
    vt, st, index = users[user].split(":")
    N, g = groups[index]
    assert N.bit_length() == int(bits)
    s, v = num(st), num(vt)
    sb = s.to_bytes((s.bit_length() + 7) // 8, "big")
    inner = builtin_hash.new("sha1", (user + ":" + pw).encode()).digest()
    x = int.from_bytes(builtin_hash.new("sha1", sb + inner).digest(), "big")
    assert pow(g, x, N) == v, "srptool's verifier of " + user
    out += "V\t%s\t%s\t%s\t%s\tmade by srptool\n" % (text(v, (v.bit_length() + 7) // 8), text(s, len(sb)), user, bits)
open("cmp_srp_vbase.txt", "w").write(out)
PY

# The RSA leaf and its intermediate of ../../x509_verify (certtool-made) in
# one file, the chain a server sends.
V=../../x509_verify
pem() { sed -n '/-----BEGIN/,/-----END/p' "$1"; }
{ pem $V/rsa_leaf.pem; pem $V/rsa_int.pem; } >cmp_rsa_chain.pem
