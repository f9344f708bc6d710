#!/usr/bin/python3
"""Writes the extension values of exts.txt: DER made by asn1crypto for the
policy extensions (and the CA profile) of the certificates the policy tests
build and sign at run time, one block per value."""
from asn1crypto import core, x509

A = "2.16.840.1.101.3.2.1.48.1"
B = "2.16.840.1.101.3.2.1.48.2"
C = "2.16.840.1.101.3.2.1.48.3"
ANY = "2.5.29.32.0"
# Policies of the chain that grows past the tree's node limit.
MANY = [f"2.16.840.1.101.3.2.1.48.{i}" for i in range(10, 22)]

NID_BASIC_CONSTRAINTS = 87
NID_KEY_USAGE = 83
NID_CERTIFICATE_POLICIES = 89
NID_POLICY_CONSTRAINTS = 401
NID_POLICY_MAPPINGS = 747
NID_INHIBIT_ANY_POLICY = 748


def cpols(*oids):
    return x509.CertificatePolicies([{"policy_identifier": o} for o in oids])


def pmaps(*pairs):
    return x509.PolicyMappings(
        [{"issuer_domain_policy": i, "subject_domain_policy": s} for i, s in pairs])


def pcons(require=None, inhibit=None):
    v = {}
    if require is not None:
        v["require_explicit_policy"] = require
    if inhibit is not None:
        v["inhibit_policy_mapping"] = inhibit
    return x509.PolicyConstraints(v)


EXTS = [
    ("ca", NID_BASIC_CONSTRAINTS, 1, x509.BasicConstraints({"ca": True})),
    ("ku_ca", NID_KEY_USAGE, 1, x509.KeyUsage({"key_cert_sign", "crl_sign"})),
    ("cpols_a", NID_CERTIFICATE_POLICIES, 0, cpols(A)),
    ("cpols_b", NID_CERTIFICATE_POLICIES, 0, cpols(B)),
    ("cpols_any", NID_CERTIFICATE_POLICIES, 0, cpols(ANY)),
    ("cpols_a_dup", NID_CERTIFICATE_POLICIES, 0, cpols(A, B, A)),
    ("cpols_any_cps", NID_CERTIFICATE_POLICIES, 0, x509.CertificatePolicies([{
        "policy_identifier": ANY,
        "policy_qualifiers": [{"policy_qualifier_id": "certification_practice_statement",
                               "qualifier": "http://cps.example/"}]}])),
    ("cpols_many", NID_CERTIFICATE_POLICIES, 0, cpols(*MANY)),
    ("pmap_a_b", NID_POLICY_MAPPINGS, 0, pmaps((A, B))),
    ("pmap_a_any", NID_POLICY_MAPPINGS, 0, pmaps((A, ANY))),
    ("pmap_any_a", NID_POLICY_MAPPINGS, 0, pmaps((ANY, A))),
    ("pmap_many", NID_POLICY_MAPPINGS, 0, pmaps(*[(i, s) for i in MANY for s in MANY])),
    ("pcons_require0", NID_POLICY_CONSTRAINTS, 1, pcons(require=0)),
    ("pcons_require1", NID_POLICY_CONSTRAINTS, 1, pcons(require=1)),
    ("pcons_require2", NID_POLICY_CONSTRAINTS, 1, pcons(require=2)),
    ("pcons_require3", NID_POLICY_CONSTRAINTS, 1, pcons(require=3)),
    ("pcons_inhibit0", NID_POLICY_CONSTRAINTS, 1, pcons(inhibit=0)),
    ("inhibit_any0", NID_INHIBIT_ANY_POLICY, 1, core.Integer(0)),
    ("inhibit_any1", NID_INHIBIT_ANY_POLICY, 1, core.Integer(1)),
]

print("# Extension values (DER, hex) by name: the extension's NID, whether it")
print("# is marked critical, and its value. Made by make_exts.py.")
for name, nid, crit, value in EXTS:
    print()
    print(f"Name = {name}")
    print(f"Nid = {nid}")
    print(f"Critical = {crit}")
    print(f"Der = {value.dump().hex()}")
