#!/bin/sh
# Regenerates the certificates (GnuTLS's certtool), the CRLs (crl_tool.py:
# asn1crypto and a plain RSA signature) and certtool's verdicts
# (certtool.txt). Run from this folder; keys are kept so that a rerun
# re-signs under the same keys.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

key() {
  [ -f "$1.key" ] || certtool --generate-privkey --key-type rsa --bits 2048 --outfile "$1.key" 2>/dev/null
}

tmpl() {  # cn serial until [extra lines...]
  cn=$1 serial=$2 until=$3
  shift 3
  {
    echo "cn = \"$cn\""
    echo "serial = $serial"
    echo "activation_date = \"2020-01-01 00:00:00 UTC\""
    echo "expiration_date = \"$until\""
    for l in "$@"; do echo "$l"; done
  } >"$W/t"
}

root() {  # name cn
  key "$1"
  tmpl "$2" 1 "2059-12-31 23:59:59 UTC" ca cert_signing_key crl_signing_key
  certtool --generate-self-signed --load-privkey "$1.key" --template "$W/t" --outfile "$1.pem" 2>/dev/null
}

cert() {  # name cn serial issuer [template lines...]
  n=$1 cn=$2 serial=$3 iss=$4
  shift 4
  key "$n"
  tmpl "$cn" "$serial" "2039-12-31 23:59:59 UTC" "$@"
  certtool --generate-certificate --load-privkey "$n.key" --load-ca-certificate "$iss.pem" \
    --load-ca-privkey "$iss.key" --template "$W/t" --outfile "$n.pem" 2>/dev/null
}

LEAF="tls_www_server signing_key encryption_key"
DP='crl_dist_points = "http://crl.example/int.crl"'
root root "Rev Root"
root other_root "Rev Other Root"
cert int "Rev Intermediate" 2 root ca cert_signing_key crl_signing_key
cert noku_int "Rev No CRL Sign Intermediate" 4 root ca cert_signing_key
cert signer "Rev CRL Signer" 3 root crl_signing_key
cert other_signer "Rev CRL Signer" 5 other_root crl_signing_key
cert leaf "Rev Leaf" 16 int $LEAF "$DP"
cert leaf_revoked "Rev Revoked Leaf" 17 int $LEAF "$DP"
cert leaf_hold "Rev Held Leaf" 18 int $LEAF "$DP"
CRLDP=$(/usr/bin/python3 crl_tool.py crldp-hex)
cert leaf_indirect "Rev Indirect Leaf" 19 int $LEAF "dns_name = indirect.example" "add_extension = \"2.5.29.31 0x$CRLDP\""
cert leaf_noku "Rev Leaf Under No CRL Sign" 20 noku_int $LEAF
/usr/bin/python3 crl_tool.py crls

# certtool's verdict on the chains it judges the same way: name = status.
verdict() {  # name crls... (chain leaf int, trusted root)
  n=$1 leaf=$2
  shift 2
  cat "$leaf.pem" int.pem >"$W/chain.pem"
  opts=""
  for c in "$@"; do cat "$c.pem"; done >"$W/crls.pem"
  [ $# -gt 0 ] && opts="--load-crl $W/crls.pem"
  out=$(certtool --verify --load-ca-certificate root.pem $opts --infile "$W/chain.pem" \
    --verify-profile low 2>&1 || true)
  echo "$n = $(echo "$out" | sed -n 's/^Chain verification output: //p' | tail -1)"
}
{
  verdict leaf_not_revoked leaf int_full root_full
  verdict leaf_revoked leaf_revoked int_full root_full
  verdict int_revoked leaf int_full root_revokes_int
  verdict crl_bad_signature leaf int_badsig root_full
} >certtool.txt
