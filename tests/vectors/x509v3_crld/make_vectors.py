#!/usr/bin/python3
"""Writes crld.txt: the extensions crld.cnf's [exts] section must build, as
python3-asn1crypto encodes the RFC 5280 structures, each with the text its
printer must write (written by hand from the printing rules, not from the
code under test); and dpname.txt: relative point names completed against
an issuer name, as asn1crypto encodes the full names."""
from asn1crypto import core, crl, x509


def uri(u):
    return x509.GeneralName(name="uniform_resource_identifier", value=u)


def ext(oid, value, critical=False, kind=x509.Extension):
    return kind({"extn_id": oid, "critical": critical, "extn_value": value}).dump()


def atv(kind, text):
    return x509.NameTypeAndValue({"type": kind, "value": x509.DirectoryString(name="utf8_string", value=text)})


RDN = x509.RelativeDistinguishedName([atv("common_name", "ab"), atv("organizational_unit_name", "ab")])
ONE = x509.RelativeDistinguishedName([atv("common_name", "ab")])
ISSUER_RDNS = [
    x509.RelativeDistinguishedName([x509.NameTypeAndValue({"type": "organization_name",
        "value": x509.DirectoryString(name="printable_string", value="Quorix Tests")})]),
    x509.RelativeDistinguishedName([x509.NameTypeAndValue({"type": "common_name",
        "value": x509.DirectoryString(name="printable_string", value="Quorix Test CRL Issuer")})]),
]

points = crl.CRLDistributionPoints([
    {"distribution_point": {"full_name": [uri("http://c.example/x.crl")]},
     "reasons": crl.ReasonFlags({"key_compromise", "ca_compromise"}),
     "crl_issuer": [uri("http://issuer.example/")]},
    {"distribution_point": crl.DistributionPointName(name="name_relative_to_crl_issuer", value=RDN)},
    {"distribution_point": {"full_name": [uri("http://b.example/2.crl")]}},
])
freshest = crl.CRLDistributionPoints([{"distribution_point": {"full_name": [uri("http://delta.example/d.crl")]}}])
idp = crl.IssuingDistributionPoint({
    "distribution_point": {"full_name": [uri("http://crl.example/idp.crl")]},
    "only_contains_user_certs": True,
    "indirect_crl": True,
    "only_some_reasons": crl.ReasonFlags({"key_compromise"}),
})

CASES = [
    ("2.5.29.31", ext("crl_distribution_points", points),
     "Full Name:\n  URI:http://c.example/x.crl\nReasons:\n  Key Compromise, CA Compromise\n"
     "CRL Issuer:\n  URI:http://issuer.example/\nRelative Name:\n  CN = ab + OU = ab\n\n"
     "Full Name:\n  URI:http://b.example/2.crl\n"),
    ("2.5.29.46", ext("freshest_crl", freshest), "Full Name:\n  URI:http://delta.example/d.crl\n"),
    ("2.5.29.28", ext("issuing_distribution_point", idp, True, crl.TBSCertListExtension),
     "Full Name:\n  URI:http://crl.example/idp.crl\nOnly User Certificates\nIndirect CRL\n"
     "Only Some Reasons:\n  Key Compromise\n"),
]


def esc(text):
    return text.replace("\n", "\\n")


def main():
    out = ["# Made by make_vectors.py; see README.md.", ""]
    for oid, der, printed in CASES:
        out += [f"Oid = {oid}", f"Der = {der.hex()}", f"Print = {esc(printed)}", ""]
    open("crld.txt", "w").write("\n".join(out))
    issuer = x509.Name(name="", value=x509.RDNSequence(ISSUER_RDNS))
    out = ["# Made by make_vectors.py; see README.md.", ""]
    for label, rdn in (("two attributes", RDN), ("one attribute", ONE)):
        name = crl.DistributionPointName(name="name_relative_to_crl_issuer", value=rdn)
        full = x509.Name(name="", value=x509.RDNSequence(ISSUER_RDNS + [rdn]))
        out += [f"Name = {label}", f"Issuer = {issuer.dump().hex()}", f"Dpn = {name.dump().hex()}",
                f"Full = {full.dump().hex()}", ""]
    open("dpname.txt", "w").write("\n".join(out))


if __name__ == "__main__":
    main()
