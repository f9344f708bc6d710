#!/bin/sh
# Regenerates the policy-processing inputs of this folder: the chains
# GnuTLS's certtool can write (certificatePolicies only), certtool's
# verdict on each (certtool.txt), and the DER of the policy extensions
# certtool cannot write (exts.txt, by make_exts.py with asn1crypto).
# Run from this folder; keys are kept so that a rerun re-signs under them.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

A=2.16.840.1.101.3.2.1.48.1
B=2.16.840.1.101.3.2.1.48.2
ANY=2.5.29.32.0

for k in root sub; do
  [ -f "$k.key" ] || certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile "$k.key" 2>/dev/null
done

tmpl() {  # cn serial [template lines...]
  cn=$1 serial=$2
  shift 2
  {
    echo "cn = \"$cn\""
    echo "serial = $serial"
    echo "activation_date = \"2020-01-01 00:00:00 UTC\""
    echo "expiration_date = \"2049-12-31 23:59:59 UTC\""
    for l in "$@"; do echo "$l"; done
  } >"$W/t"
}

tmpl "Policy Root" 1 ca cert_signing_key crl_signing_key
certtool --generate-self-signed --load-privkey root.key --template "$W/t" --outfile root.pem 2>/dev/null

# name issuer serial [template lines...]: every certificate but the root
# carries the "sub" key, so built certificates can chain below any of them.
cert() {
  n=$1 iss=$2 serial=$3
  shift 3
  tmpl "$n" "$serial" "$@"
  ikey=sub.key
  [ "$iss" = root ] && ikey=root.key
  certtool --generate-certificate --load-privkey sub.key --load-ca-certificate "$iss.pem" \
    --load-ca-privkey "$ikey" --template "$W/t" --outfile "$n.pem" 2>/dev/null
}

CA="ca cert_signing_key crl_signing_key"
EE="tls_www_server signing_key"
cert ca_a root 2 $CA "policy1 = $A"
cert ca_nopol root 3 $CA
cert ca_any root 4 $CA "policy1 = $ANY"
cert leaf_a_under_a ca_a 5 $EE "policy1 = $A"
cert leaf_a_under_nopol ca_nopol 6 $EE "policy1 = $A"
cert leaf_b_under_any ca_any 7 $EE "policy1 = $B"
cert leaf_any_under_any ca_any 8 $EE "policy1 = $ANY"

: >certtool.txt
for c in a:leaf_a_under_a:ca_a nopol:leaf_a_under_nopol:ca_nopol any:leaf_b_under_any:ca_any \
         any_any:leaf_any_under_any:ca_any; do
  name=${c%%:*} rest=${c#*:}
  leaf=${rest%%:*} ca=${rest#*:}
  cat "$leaf.pem" "$ca.pem" >"$W/chain"
  if certtool --verify --load-ca-certificate root.pem --infile "$W/chain" >/dev/null 2>&1; then
    echo "$name = verified" >>certtool.txt
  else
    echo "$name = rejected" >>certtool.txt
  fi
done

/usr/bin/python3 make_exts.py >exts.txt
