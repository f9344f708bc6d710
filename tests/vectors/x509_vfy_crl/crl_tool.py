#!/usr/bin/python3
"""Builds the CRLs of this folder and the odd extensions certtool cannot
write, with asn1crypto for the structures and a plain RSA PKCS#1 v1.5
signature over SHA-256 (tests/support/builtin_hash.py and pow) with the certtool-made keys.

usage: crl_tool.py crldp-hex            (the cRLIssuer distribution point)
       crl_tool.py crls                 (every CRL of crls below)
"""
import base64
import os
import sys
from datetime import datetime, timezone

from asn1crypto import crl, keys, pem, x509, core

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

SHA256_PREFIX = bytes.fromhex("3031300d060960864801650304020105000420")


def load_cert(name):
    data = open(name + ".pem", "rb").read()
    _, _, der = pem.unarmor(data)
    return x509.Certificate.load(der)


def load_key(name):
    data = open(name + ".key", "rb").read()
    # certtool writes its key information first; the PEM block follows.
    start = data.index(b"-----BEGIN")
    kind, _, der = pem.unarmor(data[start:])
    if kind == "RSA PRIVATE KEY":
        return keys.RSAPrivateKey.load(der)
    return keys.PrivateKeyInfo.load(der)["private_key"].parsed


def rsa_sign(key, message):
    n = key["modulus"].native
    d = key["private_exponent"].native
    k = (n.bit_length() + 7) // 8
    t = SHA256_PREFIX + builtin_hash.new("sha256", message).digest()
    em = b"\x00\x01" + b"\xff" * (k - len(t) - 3) + b"\x00" + t
    return pow(int.from_bytes(em, "big"), d, n).to_bytes(k, "big")


def when(text):
    return datetime.strptime(text, "%Y-%m-%d").replace(tzinfo=timezone.utc)


def utc(text):
    return x509.Time(name="utc_time", value=when(text))


def uri_names(uri):
    return [x509.GeneralName(name="uniform_resource_identifier", value=uri)]


def crldp_hex():
    """The leaf of the indirect CRL: its CRLs come from the CRL signer."""
    signer = load_cert("signer")
    dp = x509.DistributionPoint({
        "distribution_point": x509.DistributionPointName(
            name="full_name", value=uri_names("http://crl.example/indirect.crl")),
        "crl_issuer": [x509.GeneralName(name="directory_name", value=signer.subject)],
    })
    print(x509.CRLDistributionPoints([dp]).dump().hex())


def ext(oid, value, critical=False):
    return {"extn_id": oid, "critical": critical, "extn_value": value}


def raw_ext(kind, oid, critical, value):
    """An extension whose value is given as bytes, even ones its OID's
    structure does not allow (asn1crypto keeps loaded bytes as they are)."""
    body = bytes.fromhex(oid) + (bytes.fromhex("0101ff") if critical else b"") + core.OctetString(value).dump()
    return kind.load(core.Sequence.load(b"\x30" + bytes([len(body)]) + body).dump())


# Values that do not decode: an INTEGER where an IssuingDistributionPoint
# belongs, and a SEQUENCE holding an INTEGER where GeneralNames belong.
IDP_OID, CERT_ISSUER_OID = "0603551d1c", "0603551d1d"
NOT_AN_IDP = bytes.fromhex("020105")
NOT_GENERAL_NAMES = bytes.fromhex("3003020105")


def build(out, issuer, key, this, nxt, number=None, base=None, revoked=(), idp=None, freshest=False,
          unknown_critical=False, akid_of=None, undecodable_idp=False):
    iss = load_cert(issuer)
    exts = []
    akid_cert = load_cert(akid_of or issuer)
    exts.append(ext("authority_key_identifier", x509.AuthorityKeyIdentifier(
        {"key_identifier": akid_cert.key_identifier})))
    if number is not None:
        exts.append(ext("crl_number", core.Integer(number)))
    if base is not None:
        exts.append(ext("delta_crl_indicator", core.Integer(base), True))
    if idp is not None:
        exts.append(ext("issuing_distribution_point", crl.IssuingDistributionPoint(idp), True))
    if freshest:
        exts.append(ext("freshest_crl", x509.CRLDistributionPoints([x509.DistributionPoint({
            "distribution_point": x509.DistributionPointName(
                name="full_name", value=uri_names("http://crl.example/delta.crl"))})])))
    if unknown_critical:
        exts.append({"extn_id": "1.3.6.1.4.1.55555.1", "critical": True, "extn_value": core.Null().dump()})
    if undecodable_idp:
        exts.append(raw_ext(crl.TBSCertListExtension, IDP_OID, True, NOT_AN_IDP))
    entries = []
    for serial, reason, cert_issuer in revoked:
        entry_exts = []
        if reason is not None:
            entry_exts.append({"extn_id": "crl_reason", "critical": False, "extn_value": crl.CRLReason(reason)})
        if cert_issuer == "malformed":
            entry_exts.append(raw_ext(crl.CRLEntryExtension, CERT_ISSUER_OID, True, NOT_GENERAL_NAMES))
        elif cert_issuer is not None:
            entry_exts.append({"extn_id": "certificate_issuer", "critical": True, "extn_value": x509.GeneralNames(
                [x509.GeneralName(name="directory_name", value=load_cert(cert_issuer).subject)])})
        e = {"user_certificate": serial, "revocation_date": utc(this)}
        if entry_exts:
            e["crl_entry_extensions"] = entry_exts
        entries.append(e)
    alg = {"algorithm": "sha256_rsa"}
    tbs = {"version": "v2", "signature": alg, "issuer": iss.subject, "this_update": utc(this),
           "next_update": utc(nxt), "crl_extensions": exts}
    if entries:
        tbs["revoked_certificates"] = entries
    tbs = crl.TbsCertList(tbs)
    sig = rsa_sign(load_key(key), tbs.dump())
    lst = crl.CertificateList({"tbs_cert_list": tbs, "signature_algorithm": alg, "signature": sig})
    open(out + ".pem", "wb").write(pem.armor("X509 CRL", lst.dump()))


def crls():
    Y0, Y1 = "2027-01-01", "2028-01-01"
    INT_DP = {"distribution_point": {"full_name": uri_names("http://crl.example/int.crl")}}
    build("int_full", "int", "int", Y0, Y1, 1, revoked=[(0x11, "key_compromise", None)])
    build("root_full", "root", "root", Y0, Y1, 1)
    build("root_revokes_int", "root", "root", Y0, Y1, 2, revoked=[(2, "ca_compromise", None)])
    build("root_revokes_signer", "root", "root", Y0, Y1, 3, revoked=[(3, "key_compromise", None)])
    build("int_expired", "int", "int", "2026-01-01", "2026-06-01", 2)
    build("int_future", "int", "int", "2028-01-01", "2029-01-01", 3)
    build("int_badsig", "int", "other_root", Y0, Y1, 4)
    build("int_critical", "int", "int", Y0, Y1, 5, unknown_critical=True)
    build("int_idp_match", "int", "int", Y0, Y1, 6, idp=INT_DP, revoked=[(0x11, None, None)])
    build("int_idp_other", "int", "int", Y0, Y1, 7,
          idp={"distribution_point": {"full_name": uri_names("http://crl.example/other.crl")}})
    build("int_idp_user_only", "int", "int", Y0, Y1, 8, idp={"only_contains_user_certs": True})
    build("int_reasons_some", "int", "int", Y0, Y1, 9,
          idp={"only_some_reasons": {"key_compromise", "ca_compromise"}})
    build("int_reasons_rest", "int", "int", Y0, Y1, 10,
          idp={"only_some_reasons": {"affiliation_changed", "superseded", "cessation_of_operation",
                                     "certificate_hold", "privilege_withdrawn", "aa_compromise"}})
    build("int_old", "int", "int", Y0, Y1, 11)
    build("int_new", "int", "int", "2027-02-01", Y1, 12, revoked=[(0x10, "superseded", None)])
    # int_critical's later twin, which revokes the leaf: equal scores
    # when critical extensions are ignored.
    build("int_critical_new", "int", "int", "2027-02-01", Y1, 13, unknown_critical=True,
          revoked=[(0x10, "superseded", None)])
    # Extensions that do not decode: the CRL is flagged invalid.
    build("int_idp_undecodable", "int", "int", Y0, Y1, 40, undecodable_idp=True)
    build("int_bad_cert_issuer", "int", "int", Y0, Y1, 41, revoked=[(0x30, "key_compromise", "malformed")])
    # A full CRL with a delta that lifts a hold and revokes the leaf.
    build("int_base", "int", "int", Y0, Y1, 20, freshest=True,
          revoked=[(0x11, "key_compromise", None), (0x12, "certificate_hold", None)])
    build("int_delta", "int", "int", "2027-03-01", Y1, 21, base=20,
          revoked=[(0x12, "remove_from_crl", None), (0x10, "key_compromise", None)])
    # A delta of int_base with an entry that does not decode.
    build("int_delta_flagged", "int", "int", "2027-03-01", Y1, 22, base=20,
          revoked=[(0x30, "key_compromise", "malformed")])
    # An expired full CRL whose delta is current.
    build("int_base_expired", "int", "int", Y0, "2027-03-01", 30, freshest=True)
    build("int_delta_current", "int", "int", "2027-05-01", Y1, 31, base=30)
    build("noku_full", "noku_int", "noku_int", Y0, Y1, 1)
    ind = {"distribution_point": {"full_name": uri_names("http://crl.example/indirect.crl")}, "indirect_crl": True}
    build("indirect", "signer", "signer", Y0, Y1, 1, idp=ind, revoked=[(0x13, "key_compromise", "int")])
    build("indirect_clean", "signer", "signer", Y0, Y1, 2, idp=ind)
    build("indirect_other", "other_signer", "other_signer", Y0, Y1, 1, idp=ind)


if __name__ == "__main__":
    {"crldp-hex": crldp_hex, "crls": crls}[sys.argv[1]]()
