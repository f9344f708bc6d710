#!/usr/bin/python3
"""Writes section.txt: the extensions that section.cnf's [v3] section must
build for leaf.der with the subject address ops@example.org, issued by
ca.der, each as the DER of the whole Extension that python3-asn1crypto
encodes from the structure the line describes (see README.md)."""
import os
import sys

from asn1crypto import core, x509

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

leaf = x509.Certificate.load(open('leaf.der', 'rb').read())
ca = x509.Certificate.load(open('ca.der', 'rb').read())
key_bits = leaf['tbs_certificate']['subject_public_key_info']['public_key'].contents[1:]
ca_skid = [e for e in ca['tbs_certificate']['extensions'] if e['extn_id'].native == 'key_identifier'][0]
ca_skid = ca_skid['extn_value'].parsed.native


def gn(kind, value):
    return x509.GeneralName(name=kind, value=value)


exts = [
    ('basic_constraints', True, x509.BasicConstraints({'ca': True, 'path_len_constraint': 1})),
    ('key_usage', True, x509.KeyUsage({'digital_signature', 'key_cert_sign', 'crl_sign'})),
    ('extended_key_usage', False, x509.ExtKeyUsageSyntax(['server_auth', 'client_auth'])),
    ('subject_alt_name', False, x509.GeneralNames([
        gn('dns_name', 'a.example.org'), gn('dns_name', 'b.example.org'), gn('ip_address', '192.0.2.1'),
        gn('rfc822_name', 'ops@example.org'),
        gn('other_name', {'type_id': '1.3.6.1.4.1.311.20.2.3',
                          'value': core.UTF8String('ops@example.org', explicit=0)})])),
    ('key_identifier', False, core.OctetString(builtin_hash.new("sha1", key_bits).digest())),
    ('authority_key_identifier', False, x509.AuthorityKeyIdentifier({'key_identifier': ca_skid})),
    ('authority_information_access', False, x509.AuthorityInfoAccessSyntax([
        {'access_method': 'ocsp', 'access_location': gn('uniform_resource_identifier', 'http://ocsp.example.org/')}])),
]

with open('section.txt', 'w') as f:
    f.write("# Made by make_section.py: the extensions of section.cnf in the order built.\n")
    for oid, crit, value in exts:
        e = x509.Extension({'extn_id': oid, 'critical': crit, 'extn_value': value})
        f.write(f"\nDer = {e.dump().hex()}\n")
