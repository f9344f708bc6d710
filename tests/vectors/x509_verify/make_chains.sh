#!/bin/sh
# Regenerates the path-validation chains of this folder with GnuTLS's
# certtool, and certtool's own verdict on each chain that cases.txt
# compares against (certtool.txt). Run from this folder; keys are kept
# beside the certificates so that a rerun can re-sign without new keys.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

key() {  # name type
  [ -f "$1.key" ] && return 0
  case $2 in
    rsa) certtool --generate-privkey --key-type rsa --bits 2048 --outfile "$1.key" ;;
    rsa1024) certtool --generate-privkey --key-type rsa --bits 1024 --outfile "$1.key" ;;
    pss) certtool --generate-privkey --key-type rsa-pss --bits 2048 --outfile "$1.key" ;;
    ec) certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile "$1.key" ;;
    ed) certtool --generate-privkey --key-type ed25519 --outfile "$1.key" ;;
  esac 2>/dev/null
}

tmpl() {  # cn serial from until [extra template lines...]
  cn=$1 serial=$2 from=$3 until=$4
  shift 4
  {
    echo "cn = \"$cn\""
    echo "serial = $serial"
    echo "activation_date = \"$from\""
    echo "expiration_date = \"$until\""
    for l in "$@"; do echo "$l"; done
  } >"$W/t"
}

root() {  # name type cn [template lines...]
  n=$1 t=$2 cn=$3
  shift 3
  key "$n" "$t"
  tmpl "$cn" 1 "2020-01-01 00:00:00 UTC" "2060-12-31 23:59:59 UTC" ca cert_signing_key crl_signing_key "$@"
  certtool --generate-self-signed --load-privkey "$n.key" --template "$W/t" --outfile "$n.pem" 2>/dev/null
}

# name type cn serial issuer from until [template lines...]; SIGN_OPTS may
# add certtool options (--v1, --sign-params).
cert() {
  n=$1 t=$2 cn=$3 serial=$4 iss=$5 from=$6 until=$7
  shift 7
  key "$n" "$t"
  tmpl "$cn" "$serial" "$from" "$until" "$@"
  certtool --generate-certificate --load-privkey "$n.key" --load-ca-certificate "$iss.pem" \
    --load-ca-privkey "$iss.key" --template "$W/t" ${SIGN_OPTS:-} --outfile "$n.pem" 2>/dev/null
}

# A copy of a certificate with the last byte of its signature changed.
corrupt() {  # in out
  /usr/bin/python3 - "$1.pem" "$2.pem" <<'PY'
import base64, sys
text = open(sys.argv[1]).read()
body = text.split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
der = bytearray(base64.b64decode("".join(body.split())))
der[-1] ^= 0x01
b64 = base64.b64encode(bytes(der)).decode()
lines = [b64[i:i + 64] for i in range(0, len(b64), 64)]
open(sys.argv[2], "w").write("-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) + "\n-----END CERTIFICATE-----\n")
PY
}

FROM="2020-01-01 00:00:00 UTC"
UNTIL="2039-12-31 23:59:59 UTC"
CA_UNTIL="2059-12-31 23:59:59 UTC"
CA="ca"
LEAF="tls_www_server"

for t in rsa pss ec ed; do
  root "${t}_root" "$t" "Verify $t Root"
  cert "${t}_int" "$t" "Verify $t Intermediate" 2 "${t}_root" "$FROM" "$CA_UNTIL" $CA cert_signing_key crl_signing_key
  cert "${t}_leaf" "$t" "Verify $t Leaf" 3 "${t}_int" "$FROM" "$UNTIL" $LEAF signing_key encryption_key
  corrupt "${t}_leaf" "${t}_leaf_badsig"
  corrupt "${t}_int" "${t}_int_badsig"
done

# Validity periods: UTCTime before 2050, GeneralizedTime from 2050 on.
cert expired_leaf rsa "Verify expired" 10 rsa_int "2020-01-01 00:00:00 UTC" "2025-06-30 12:00:00 UTC" $LEAF
cert future_leaf rsa "Verify future" 11 rsa_int "2045-01-01 00:00:00 UTC" "2046-01-01 00:00:00 UTC" $LEAF
cert gentime_leaf rsa "Verify generalized" 12 rsa_int "2020-01-01 00:00:00 UTC" "2051-01-01 00:00:00 UTC" $LEAF
cert gentime_future_leaf rsa "Verify generalized future" 13 rsa_int "2050-06-01 00:00:00 UTC" "2051-01-01 00:00:00 UTC" $LEAF

# Name chaining: a leaf whose issuer name is another CA's is not linked
# to the intermediate it is presented with.
root other_root rsa "Verify Unrelated Root"
cert misnamed_leaf rsa "Verify misnamed" 20 other_root "$FROM" "$UNTIL" $LEAF

# Self-issued intermediate (key rollover): same name as the intermediate,
# new key, issued by the old one; the root allows one intermediate only.
root pl1_root rsa "Verify PathLen1 Root" "path_len = 1"
cert pl1_int rsa "Verify PathLen1 Intermediate" 30 pl1_root "$FROM" "$CA_UNTIL" $CA cert_signing_key crl_signing_key
cert pl1_int_new rsa "Verify PathLen1 Intermediate" 31 pl1_int "$FROM" "$CA_UNTIL" $CA cert_signing_key crl_signing_key
cert pl1_leaf rsa "Verify PathLen1 Leaf" 32 pl1_int_new "$FROM" "$UNTIL" $LEAF

# Basic constraints: path length 0 at the root with one intermediate
# below it; an intermediate that is no CA; a version 1 intermediate.
root pl0_root rsa "Verify PathLen0 Root" "path_len = 0"
cert pl0_int rsa "Verify PathLen0 Intermediate" 40 pl0_root "$FROM" "$CA_UNTIL" $CA cert_signing_key
cert pl0_int2 rsa "Verify PathLen0 Second" 41 pl0_int "$FROM" "$CA_UNTIL" $CA cert_signing_key
cert pl0_leaf rsa "Verify PathLen0 Leaf" 42 pl0_int2 "$FROM" "$UNTIL" $LEAF
cert noca_int rsa "Verify NotCA Intermediate" 43 rsa_root "$FROM" "$UNTIL" cert_signing_key
cert noca_leaf rsa "Verify NotCA Leaf" 44 noca_int "$FROM" "$UNTIL" $LEAF
SIGN_OPTS=--v1 cert v1_int rsa "Verify V1 Intermediate" 45 rsa_root "$FROM" "$UNTIL"
cert v1_leaf rsa "Verify V1 Leaf" 46 v1_int "$FROM" "$UNTIL" $LEAF

# Key usage: a CA whose key usage lacks keyCertSign.
cert noku_int rsa "Verify NoCertSign Intermediate" 50 rsa_root "$FROM" "$CA_UNTIL" $CA crl_signing_key
cert noku_leaf rsa "Verify NoCertSign Leaf" 51 noku_int "$FROM" "$UNTIL" $LEAF

# A cross-signed intermediate: the intermediate's key under the unrelated
# root, for the untrusted-first retries.
[ -f cross_int.key ] || cp rsa_int.key cross_int.key
cert cross_int rsa "Verify rsa Intermediate" 70 other_root "$FROM" "$CA_UNTIL" $CA cert_signing_key crl_signing_key

# Two expired copies of the intermediate; the later one is the better.
[ -f exp_int_early.key ] || cp rsa_int.key exp_int_early.key
[ -f exp_int_late.key ] || cp rsa_int.key exp_int_late.key
cert exp_int_early rsa "Verify rsa Intermediate" 71 rsa_root "2020-01-01 00:00:00 UTC" "2024-01-01 00:00:00 UTC" $CA cert_signing_key
cert exp_int_late rsa "Verify rsa Intermediate" 72 rsa_root "2020-01-01 00:00:00 UTC" "2025-01-01 00:00:00 UTC" $CA cert_signing_key

# A self-signed look-alike of a trust anchor: same name, other key.
root lookalike_root rsa "Verify rsa Root"
corrupt rsa_root rsa_root_badsig

# A self-signed leaf, and a weak target key for the security levels.
root selfsigned_leaf rsa "Verify Self-signed"
cert weak_leaf rsa1024 "Verify weak" 60 rsa_int "$FROM" "$UNTIL" $LEAF

# certtool's verdicts on the chains that it can judge at its own time.
: >certtool.txt
verdict() {  # case trusted chain...
  c=$1 ta=$2
  shift 2
  cat "$@" >"$W/chain.pem"
  if certtool --verify --load-ca-certificate "$ta.pem" --infile "$W/chain.pem" >/dev/null 2>&1; then
    echo "$c = accept" >>certtool.txt
  else
    echo "$c = reject" >>certtool.txt
  fi
}
for t in rsa pss ec ed; do
  verdict "${t}_valid" "${t}_root" "${t}_leaf.pem" "${t}_int.pem"
  verdict "${t}_leaf_badsig" "${t}_root" "${t}_leaf_badsig.pem" "${t}_int.pem"
  verdict "${t}_int_badsig" "${t}_root" "${t}_leaf.pem" "${t}_int_badsig.pem"
done
verdict expired rsa_root expired_leaf.pem rsa_int.pem
verdict future rsa_root future_leaf.pem rsa_int.pem
verdict gentime rsa_root gentime_leaf.pem rsa_int.pem
verdict gentime_future rsa_root gentime_future_leaf.pem rsa_int.pem
verdict misnamed rsa_root misnamed_leaf.pem rsa_int.pem
verdict self_issued pl1_root pl1_leaf.pem pl1_int_new.pem pl1_int.pem
verdict pathlen0 pl0_root pl0_leaf.pem pl0_int2.pem pl0_int.pem
verdict not_ca rsa_root noca_leaf.pem noca_int.pem
verdict v1_int rsa_root v1_leaf.pem v1_int.pem
verdict no_certsign rsa_root noku_leaf.pem noku_int.pem
verdict self_signed_leaf rsa_root selfsigned_leaf.pem
