#!/usr/bin/python3
"""Writes ac.txt: RFC 5755 targeting information and attribute lists, the
admission syntax of the German signature profile and the IETF attribute
syntax, built with python3-asn1crypto (its own classes where it has them,
classes written here from the ASN.1 modules where it has none), each with
the text its printer must write at the indent given. The printed texts are
written by hand from the printing rules, not taken from the code under
test."""
from asn1crypto import algos, cms, core, x509


def dns(name):
    return x509.GeneralName(name="dns_name", value=name)


def uri(u):
    return x509.GeneralName(name="uniform_resource_identifier", value=u)


# ---- RFC 5755 section 4.3.2 ----
class DigestedObjectType(core.Enumerated):
    _map = {0: "public_key", 1: "public_key_cert", 2: "other_object_types", 3: "unknown"}


class ObjectDigestInfo(core.Sequence):
    _fields = [("digested_object_type", DigestedObjectType),
               ("other_object_type_id", core.ObjectIdentifier, {"optional": True}),
               ("digest_algorithm", algos.DigestAlgorithm),
               ("object_digest", core.OctetBitString)]


class TargetCert(core.Sequence):
    _fields = [("target_certificate", cms.IssuerSerial),
               ("target_name", x509.GeneralName, {"optional": True}),
               ("cert_digest_info", ObjectDigestInfo, {"optional": True})]


class Target(core.Choice):
    _alternatives = [("target_name", x509.GeneralName, {"explicit": 0}),
                     ("target_group", x509.GeneralName, {"explicit": 1}),
                     ("target_cert", TargetCert, {"implicit": 2})]


class Targets(core.SequenceOf):
    _child_spec = Target


class SequenceOfTargets(core.SequenceOf):
    _child_spec = Targets


# ---- admission syntax (ISIS-MTT / Common PKI) ----
class NamingAuthority(core.Sequence):
    _fields = [("id", core.ObjectIdentifier, {"optional": True}),
               ("url", core.IA5String, {"optional": True}),
               ("text", x509.DirectoryString, {"optional": True})]


class DirectoryStrings(core.SequenceOf):
    _child_spec = x509.DirectoryString


class Oids(core.SequenceOf):
    _child_spec = core.ObjectIdentifier


class ProfessionInfo(core.Sequence):
    _fields = [("naming_authority", NamingAuthority, {"explicit": 0, "optional": True}),
               ("profession_items", DirectoryStrings),
               ("profession_oids", Oids, {"optional": True}),
               ("registration_number", core.PrintableString, {"optional": True}),
               ("add_profession_info", core.OctetString, {"optional": True})]


class ProfessionInfos(core.SequenceOf):
    _child_spec = ProfessionInfo


class Admissions(core.Sequence):
    _fields = [("admission_authority", x509.GeneralName, {"explicit": 0, "optional": True}),
               ("naming_authority", NamingAuthority, {"explicit": 1, "optional": True}),
               ("profession_infos", ProfessionInfos)]


class AdmissionsList(core.SequenceOf):
    _child_spec = Admissions


class AdmissionSyntax(core.Sequence):
    _fields = [("admission_authority", x509.GeneralName, {"optional": True}),
               ("contents_of_admissions", AdmissionsList)]


def utf8(text):
    return x509.DirectoryString(name="utf8_string", value=text)


def sha256():
    return algos.DigestAlgorithm({"algorithm": "sha256"})


targets = SequenceOfTargets([
    Targets([Target(name="target_name", value=dns("name.example")),
             Target(name="target_group", value=dns("group.example"))]),
    Targets([Target(name="target_cert", value=TargetCert({
        "target_certificate": {"issuer": [uri("http://ca.example/")], "serial": 0x1234,
                               "issuer_uid": b"\xa5"},
        "target_name": dns("t.example"),
        "cert_digest_info": {"digested_object_type": "unknown", "other_object_type_id": "1.2.3.4",
                             "digest_algorithm": sha256(), "object_digest": b"\x01\x03"}}))]),
    Targets([Target(name="target_cert", value=TargetCert({
        "target_certificate": {"issuer": [dns("ca.example")], "serial": 5},
        "cert_digest_info": {"digested_object_type": "public_key_cert", "digest_algorithm": sha256(),
                             "object_digest": b"\xff"}}))]),
])

TARGETS_TEXT = (
    "Targets:\n  Target:\n    Target Name: DNS:name.example\n  Target:\n    Target Group: DNS:group.example\n"
    "Targets:\n  Target:\n    Target Cert:\n      Target Certificate:\n        Issuer Names:\n"
    "          URI:http://ca.example/\n        Issuer Serial: 1234\n        Issuer UID: A5\n"
    "      Target Name: DNS:t.example\n      Certificate Digest Info:\n"
    "        Digest Type Identifier: 1.2.3.4\n        Signature Algorithm: sha256\n\n"
    "        Signature Value: \n            01:03\n\n"
    "Targets:\n  Target:\n    Target Cert:\n      Target Certificate:\n        Issuer Names:\n"
    "          DNS:ca.example\n        Issuer Serial: 05\n      Certificate Digest Info:\n"
    "        Digest Type: Public Key Certificate\n        Signature Algorithm: sha256\n\n"
    "        Signature Value: \n            ff\n\n")

ATTRIBUTES = b"".join([
    core.Sequence(contents=core.ObjectIdentifier("2.5.4.3").dump() +
                  core.SetOf(contents=core.UTF8String("x").dump()).dump()).dump(),
    core.Sequence(contents=core.ObjectIdentifier("1.2.3.4").dump() +
                  core.SetOf(contents=core.Integer(300).dump()).dump()).dump(),
    core.Sequence(contents=core.ObjectIdentifier("2.5.4.10").dump() + core.SetOf(contents=b"").dump()).dump(),
])
ATTRIBUTES_DER = core.Sequence(contents=ATTRIBUTES).dump()
ATTRIBUTES_TEXT = "    commonName:\n        x\n    1.2.3.4:\n        300\n    organizationName:\n        <No Values>\n"

admission = AdmissionSyntax({
    "admission_authority": dns("auth.example"),
    "contents_of_admissions": [
        {"naming_authority": {"id": "2.5.4.3", "url": "http://na.example/", "text": utf8("Chamber")},
         "profession_infos": [
             {"profession_items": [utf8("Arzt"), utf8("Doctor")], "profession_oids": ["1.2.3.4.5", "2.5.4.10"],
              "registration_number": "12345", "add_profession_info": b"\x00"},
             {"naming_authority": {"url": "http://pi.example/"}, "profession_items": [utf8("B")]}]},
        {"admission_authority": uri("http://x/"), "profession_infos": [{"profession_items": [utf8("C")]}]},
    ]})
ADMISSION_TEXT = (
    "  admissionAuthority:\n    DNS:auth.example\n"
    "  Entry 1:\n    namingAuthority:\n      namingAuthorityId: commonName (2.5.4.3)\n"
    "      namingAuthorityText: Chamber\n      namingAuthorityUrl: http://na.example/\n"
    "    Profession Info Entry 1:\n      registrationNumber: 12345\n      Info Entries:\n        Arzt\n"
    "        Doctor\n      Profession OIDs:\n        undefined (1.2.3.4.5)\n        organizationName (2.5.4.10)\n"
    "    Profession Info Entry 2:\n      namingAuthority:\n        namingAuthorityUrl: http://pi.example/\n"
    "      Info Entries:\n        B\n"
    "  Entry 2:\n    admissionAuthority:\n      URI:http://x/\n    Profession Info Entry 1:\n"
    "      Info Entries:\n        C\n")
# A naming authority with none of its fields ends the printing at once.
empty_authority = AdmissionSyntax({"contents_of_admissions": [
    {"naming_authority": NamingAuthority(contents=b""), "profession_infos": [{"profession_items": [utf8("C")]}]}]})

# The record the accessor test builds field by field.
small_admission = AdmissionSyntax({
    "admission_authority": dns("auth.example"),
    "contents_of_admissions": [{"naming_authority": {"url": "http://na.example/"},
                                "profession_infos": [{"profession_items": [utf8("C")],
                                                      "registration_number": "7"}]}]})

ietf_oids = cms.IetfAttrSyntax({"policy_authority": [uri("http://pa.example/")],
                                "values": [cms.IetfAttrValue(name="oid", value="2.5.4.3"),
                                           cms.IetfAttrValue(name="oid", value="1.2.3.4")]})
ietf_strings = cms.IetfAttrSyntax({"values": [cms.IetfAttrValue(name="string", value="admin"),
                                              cms.IetfAttrValue(name="string", value="ops")]})
ietf_mixed = cms.IetfAttrSyntax({"values": [cms.IetfAttrValue(name="oid", value="2.5.4.3"),
                                            cms.IetfAttrValue(name="string", value="ops")]})

CASES = [
    ("targeting information", "targets", 0, targets.dump(), TARGETS_TEXT, "1"),
    ("attribute list", "attributes", 4, ATTRIBUTES_DER, ATTRIBUTES_TEXT, "1"),
    ("empty attribute list", "attributes", 4, core.Sequence(contents=b"").dump(), "<Empty Attributes>\n", "1"),
    ("admission", "admission", 2, admission.dump(), ADMISSION_TEXT, "1"),
    ("admission with an empty naming authority", "admission", 2, empty_authority.dump(), "  Entry 1:\n", "0"),
    ("admission built by the accessors", "admission", 0, small_admission.dump(),
     "admissionAuthority:\n  DNS:auth.example\nEntry 1:\n  namingAuthority:\n"
     "    namingAuthorityUrl: http://na.example/\n  Profession Info Entry 1:\n    registrationNumber: 7\n"
     "    Info Entries:\n      C\n", "1"),
    ("object identifiers at indent 0", "ietf", 0, ietf_oids.dump(),
     "URI:http://pa.example/\ncommonName1.2.3.4\n", "1"),
    ("object identifiers at indent 2", "ietf", 2, ietf_oids.dump(),
     "  URI:http://pa.example/\n  commonName  1.2.3.4\n", "1"),
    ("strings", "ietf", 0, ietf_strings.dump(), "adminops\n", "1"),
    ("mixed kinds", "ietf", 0, ietf_mixed.dump(), None, "refused"),
]


def main():
    out = ["# Made by make_vectors.py; see README.md.", ""]
    for name, kind, indent, der, text, result in CASES:
        out += [f"Name = {name}", f"Kind = {kind}", f"Indent = {indent}", f"Der = {der.hex()}"]
        if text is not None:
            # Quoted, as the vector reader trims the blanks a value begins with.
            out.append('Print = "' + text.replace("\n", "\\n") + '"')
        out += [f"Result = {result}", ""]
    open("ac.txt", "w").write("\n".join(out))


if __name__ == "__main__":
    main()
