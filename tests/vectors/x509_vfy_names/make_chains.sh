#!/bin/sh
# Regenerates the chains of this folder with GnuTLS's certtool, the TLSA
# record data over them with python3's hashlib (tlsa.txt) and certtool's
# own verdict on the chains it can judge (certtool.txt). Run from this
# folder; keys are kept so that a rerun re-signs under the same keys.
set -eu
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
PY=/usr/bin/python3

FROM="2020-01-01 00:00:00 UTC"
UNTIL="2059-12-31 23:59:59 UTC"

# name subject serial issuer(- for self-signed) [template lines...]; a
# subject with "=" in it is a whole DN, else a common name.
cert() {
  n=$1 subj=$2 serial=$3 iss=$4
  shift 4
  [ -f "$n.key" ] || certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile "$n.key" 2>/dev/null
  {
    case $subj in
      *=*) echo "dn = \"$subj\"" ;;
      *) echo "cn = \"$subj\"" ;;
    esac
    echo "serial = $serial"
    echo "activation_date = \"$FROM\""
    echo "expiration_date = \"$UNTIL\""
    for l in "$@"; do echo "$l"; done
  } >"$W/t"
  if [ "$iss" = - ]; then
    certtool --generate-self-signed --load-privkey "$n.key" --template "$W/t" --outfile "$n.pem" 2>/dev/null
  else
    certtool --generate-certificate --load-privkey "$n.key" --load-ca-certificate "$iss.pem" \
      --load-ca-privkey "$iss.key" --template "$W/t" --outfile "$n.pem" 2>/dev/null
  fi
}
CA="ca cert_signing_key crl_signing_key"
LEAF="tls_www_server signing_key"
# certtool leaves an e-mail address out of a TLS server certificate.
MAIL="email_protection_key signing_key"

# A NameConstraints extension with directory names, DER in hex, for
# certtool's add_critical_extension (its own options know no DNs).
dn_constraints() {
  $PY - <<'PY'
from asn1crypto import x509
def tree(attrs):
    return {'base': x509.GeneralName(name='directory_name', value=x509.Name.build(attrs))}
nc = x509.NameConstraints({
    'permitted_subtrees': [tree({'organization_name': 'Permitted Org'})],
    'excluded_subtrees': [tree({'organization_name': 'Permitted Org', 'organizational_unit_name': 'Banned'})],
})
print(nc.dump().hex())
PY
}

cert nc_root "NC Root" 1 - $CA

# DNS: permitted, excluded, the common-name fallback, a sub-CA whose
# common name reads like an outside host, and a self-issued CA (same
# name, new key) with an outside DNS name of its own.
cert permit_dns_ca "NC Permit DNS CA" 10 nc_root $CA "nc_permit_dns = example.com"
cert dns_ok "NC DNS ok" 11 permit_dns_ca $LEAF "dns_name = www.example.com"
cert dns_bad "NC DNS bad" 12 permit_dns_ca $LEAF "dns_name = www.other.org"
cert cn_bad "www.other.org" 13 permit_dns_ca $LEAF
cert cn_ok "www.example.com" 14 permit_dns_ca $LEAF
cert cn_bad_san_ok "www.other.org" 15 permit_dns_ca $LEAF "dns_name = www.example.com"
cert host_cn_ca "ca.other.org" 16 permit_dns_ca $CA
cert below_host_cn dns_below 17 host_cn_ca $LEAF "dns_name = www.example.com"
cert self_issued_ca "NC Permit DNS CA" 18 permit_dns_ca $CA "dns_name = ca.other.org"
cert below_self_issued "NC below self-issued" 19 self_issued_ca $LEAF "dns_name = www.example.com"
cert exclude_dns_ca "NC Exclude DNS CA" 20 nc_root $CA "nc_exclude_dns = bad.example.com"
cert ex_dns_bad "NC excluded DNS" 21 exclude_dns_ca $LEAF "dns_name = host.bad.example.com"
cert ex_dns_ok "NC not excluded DNS" 22 exclude_dns_ca $LEAF "dns_name = www.example.com"
cert ex_dns_wild "NC excluded by wildcard" 23 exclude_dns_ca $LEAF "dns_name = *.example.com"

# E-mail: permitted host, excluded host.
cert permit_email_ca "NC Permit Email CA" 30 nc_root $CA "nc_permit_email = example.com"
cert email_ok "NC email ok" 31 permit_email_ca $MAIL "email = \"user@example.com\""
cert email_bad "NC email bad" 32 permit_email_ca $MAIL "email = \"user@other.org\""
cert exclude_email_ca "NC Exclude Email CA" 33 nc_root $CA "nc_exclude_email = example.com"
cert ex_email_bad "NC excluded email" 34 exclude_email_ca $MAIL "email = \"user@example.com\""

# IP: a permitted range with an excluded range inside it.
cert ip_ca "NC IP CA" 40 nc_root $CA "nc_permit_ip = 192.168.0.0/16" "nc_exclude_ip = 192.168.7.0/24"
cert ip_ok "NC IP ok" 41 ip_ca $LEAF "ip_address = 192.168.1.1"
cert ip_out "NC IP outside" 42 ip_ca $LEAF "ip_address = 10.0.0.1"
cert ip_ex "NC IP excluded" 43 ip_ca $LEAF "ip_address = 192.168.7.5"

# Directory names: O=Permitted Org permitted, its OU=Banned excluded.
cert dn_ca "NC DN CA" 50 nc_root $CA "add_critical_extension = \"2.5.29.30 0x$(dn_constraints)\""
cert dn_ok "CN=NC DN ok,O=Permitted Org" 51 dn_ca $LEAF
cert dn_bad "CN=NC DN bad,O=Other Org" 52 dn_ca $LEAF
cert dn_ex "CN=NC DN banned,OU=Banned,O=Permitted Org" 53 dn_ca $LEAF

# Peer identity and DANE: a plain chain under nc_root, one CA deeper for
# the four-certificate DANE chain, and proxies of the peer: one that
# adds a commonName to its issuer's name, one that adds another entry.
cert plain_ca "NC Plain CA" 60 nc_root $CA
cert peer "NC Peer" 61 plain_ca $MAIL "dns_name = www.example.com" "email = \"user@example.com\"" \
  "ip_address = 192.168.1.1"
cert deep_ca "NC Deep CA" 62 plain_ca $CA
cert deep_leaf "NC Deep Leaf" 63 deep_ca $LEAF "dns_name = www.example.com"
PCI="add_critical_extension = \"1.3.6.1.5.5.7.1.14 0x300c300a06082b06010505071501\""
cert proxy_ok "CN=proxy,CN=NC Peer" 64 peer "$PCI" signing_key
cert proxy_bad "OU=proxy,CN=NC Peer" 65 peer "$PCI" signing_key

# The plain CA's key under another root, with that root: a chain that
# ends there is cut back and retried against the store.
cert other_root "NC Other Root" 2 - $CA
[ -f cross_ca.key ] || cp plain_ca.key cross_ca.key
cert cross_ca "NC Plain CA" 66 other_root $CA

# TLSA data: the whole certificate and its SubjectPublicKeyInfo, each
# plain, under SHA-256 and under SHA-512.
$PY - nc_root plain_ca deep_ca deep_leaf peer other_root >tlsa.txt <<'PY'
import base64, hashlib, sys
from asn1crypto import x509
print("# name selector: full sha256 sha512 (hex), made by make_chains.sh")
for name in sys.argv[1:]:
    text = open(name + ".pem").read()
    body = text.split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
    der = base64.b64decode("".join(body.split()))
    spki = x509.Certificate.load(der)['tbs_certificate']['subject_public_key_info'].dump()
    for sel, data in (("cert", der), ("spki", spki)):
        print("%s %s = %s %s %s" % (name, sel, data.hex(), hashlib.sha256(data).hexdigest(),
                                    hashlib.sha512(data).hexdigest()))
PY

: >certtool.txt
verdict() {  # case chain...
  c=$1
  shift
  cat "$@" >"$W/chain.pem"
  if certtool --verify --load-ca-certificate nc_root.pem --infile "$W/chain.pem" >/dev/null 2>&1; then
    echo "$c = accept" >>certtool.txt
  else
    echo "$c = reject" >>certtool.txt
  fi
}
verdict dns_ok dns_ok.pem permit_dns_ca.pem
verdict dns_bad dns_bad.pem permit_dns_ca.pem
verdict cn_bad cn_bad.pem permit_dns_ca.pem
verdict cn_ok cn_ok.pem permit_dns_ca.pem
verdict below_host_cn below_host_cn.pem host_cn_ca.pem permit_dns_ca.pem
verdict below_self_issued below_self_issued.pem self_issued_ca.pem permit_dns_ca.pem
verdict ex_dns_bad ex_dns_bad.pem exclude_dns_ca.pem
verdict ex_dns_ok ex_dns_ok.pem exclude_dns_ca.pem
verdict ex_dns_wild ex_dns_wild.pem exclude_dns_ca.pem
verdict email_ok email_ok.pem permit_email_ca.pem
verdict email_bad email_bad.pem permit_email_ca.pem
verdict ex_email_bad ex_email_bad.pem exclude_email_ca.pem
verdict ip_ok ip_ok.pem ip_ca.pem
verdict ip_out ip_out.pem ip_ca.pem
verdict ip_ex ip_ex.pem ip_ca.pem
verdict dn_ok dn_ok.pem dn_ca.pem
verdict dn_bad dn_bad.pem dn_ca.pem
verdict dn_ex dn_ex.pem dn_ca.pem
verdict peer peer.pem plain_ca.pem
