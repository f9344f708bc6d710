#!/usr/bin/python3
"""Writes structures.txt: message-syntax values built by python3-asn1crypto,
one block per case (Name, Item: the descriptor that reads it, Der). The
receipt types, which asn1crypto lacks, are declared here from RFC 2634's
module with asn1crypto's own types. Run in this folder."""
import sys

from asn1crypto import algos, cms, core, tsp, x509

sys.path.insert(0, "../../support")
import builtin_hash  # noqa: E402

cert = x509.Certificate.load(open("../pkcs7/signer_cert.der", "rb").read())
ias = cms.IssuerAndSerialNumber({"issuer": cert.issuer, "serial_number": cert.serial_number})
sha256 = {"algorithm": "sha256"}
content = b"hello, signed world\n"


def attr(kind, values):
    return cms.CMSAttribute({"type": kind, "values": values})


signed_attrs = cms.CMSAttributes([
    attr("content_type", ["data"]),
    attr("message_digest", [builtin_hash.new("sha256", content).digest()]),
    attr("signing_time", [cms.Time({"utc_time": core.UTCTime("251230120000Z")})]),
])
signer = cms.SignerInfo({
    "version": "v1", "sid": cms.SignerIdentifier({"issuer_and_serial_number": ias}),
    "digest_algorithm": sha256, "signed_attrs": signed_attrs,
    "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"}, "signature": bytes(range(64)),
    "unsigned_attrs": cms.CMSAttributes([attr("1.2.3.9", [core.Integer(7)])]),
})
skid_signer = cms.SignerInfo({
    "version": "v3", "sid": cms.SignerIdentifier({"subject_key_identifier": b"\x01\x02\x03\x04"}),
    "digest_algorithm": sha256, "signature_algorithm": {"algorithm": "sha256_ecdsa"}, "signature": b"\x30\x00",
})
signed = cms.SignedData({
    "version": "v3", "digest_algorithms": [sha256],
    "encap_content_info": {"content_type": "data", "content": content},
    "certificates": [cms.CertificateChoices({"certificate": cert}),
                     cms.CertificateChoices({"other": {"other_cert_format": "1.2.3.5", "other_cert": core.Null()}})],
    "crls": [cms.RevocationInfoChoice({"other": {"other_rev_info_format": "1.2.3.6", "other_rev_info": core.Null()}})],
    "signer_infos": [signer, skid_signer],
})
# Detached: no eContent at all.
detached = cms.SignedData({
    "version": "v1", "digest_algorithms": [sha256],
    "encap_content_info": {"content_type": "data"}, "signer_infos": [signer]})

aes_wrap = {"algorithm": "aes128_wrap"}
ktri = cms.RecipientInfo({"ktri": {
    "version": "v0", "rid": cms.RecipientIdentifier({"issuer_and_serial_number": ias}),
    "key_encryption_algorithm": {"algorithm": "rsaes_pkcs1v15"}, "encrypted_key": bytes(range(32))}})
kari = cms.RecipientInfo({"kari": {
    "version": "v3",
    "originator": cms.OriginatorIdentifierOrKey({"originator_key": cert.public_key}),
    "ukm": b"user keying material",
    "key_encryption_algorithm": {"algorithm": "1.3.132.1.11.1",
                                 "parameters": core.Sequence.load(bytes.fromhex("300b0609608648016503040105"))},
    "recipient_encrypted_keys": [
        {"rid": cms.KeyAgreementRecipientIdentifier({"issuer_and_serial_number": ias}), "encrypted_key": bytes(24)},
        {"rid": cms.KeyAgreementRecipientIdentifier({"r_key_id": {
            "subject_key_identifier": b"\x05\x06", "date": core.GeneralizedTime("20251230120000Z"),
            "other": {"key_attr_id": "1.2.3.7", "key_attr": core.Null()}}}), "encrypted_key": bytes(24)}]}})
kekri = cms.RecipientInfo({"kekri": {
    "version": "v4", "kekid": {"key_identifier": b"kek-1", "date": core.GeneralizedTime("20251230120000Z")},
    "key_encryption_algorithm": aes_wrap, "encrypted_key": bytes(24)}})
pwri = cms.RecipientInfo({"pwri": {
    "version": "v0",
    "key_derivation_algorithm": {"algorithm": "pbkdf2", "parameters": {
        "salt": algos.Pbkdf2Salt({"specified": bytes(8)}), "iteration_count": 2048}},
    "key_encryption_algorithm": {"algorithm": "1.2.840.113549.1.9.16.3.9",
                                 "parameters": core.Sequence.load(bytes.fromhex("301d0609608648016503040102041000112233445566778899aabbccddeeff"))},
    "encrypted_key": bytes(32)}})
ori = cms.RecipientInfo({"ori": {"ori_type": "1.2.3.8", "ori_value": core.OctetString(b"other")}})
enc_content = {"content_type": "data",
               "content_encryption_algorithm": {"algorithm": "aes128_cbc", "parameters": bytes(range(16))},
               "encrypted_content": bytes(range(32))}
enveloped = cms.EnvelopedData({
    "version": "v2", "originator_info": {"certs": [cms.CertificateChoices({"certificate": cert})]},
    "recipient_infos": [ktri, kari, kekri, pwri, ori], "encrypted_content_info": enc_content,
    "unprotected_attrs": cms.CMSAttributes([attr("1.2.3.9", [core.Integer(1)])])})
digested = cms.DigestedData({
    "version": "v0", "digest_algorithm": sha256,
    "encap_content_info": {"content_type": "data", "content": content},
    "digest": builtin_hash.new("sha256", content).digest()})
encrypted = cms.EncryptedData({"version": "v0", "encrypted_content_info": enc_content})
gcm = {"algorithm": "aes128_gcm", "parameters": core.Sequence.load(bytes.fromhex("3011040c000000000000000000000000020110"))}
auth_enveloped = cms.AuthEnvelopedData({
    "version": "v0", "recipient_infos": [kekri],
    "auth_encrypted_content_info": {"content_type": "data", "content_encryption_algorithm": gcm,
                                    "encrypted_content": bytes(20)},
    "auth_attrs": cms.CMSAttributes([attr("content_type", ["data"])]), "mac": bytes(16)})
authenticated = cms.AuthenticatedData({
    "version": "v0", "recipient_infos": [kekri], "mac_algorithm": {"algorithm": "sha256"},
    "digest_algorithm": sha256, "encap_content_info": {"content_type": "data", "content": content},
    "auth_attrs": signed_attrs, "mac": bytes(32)})
compressed = cms.CompressedData({
    "version": "v0", "compression_algorithm": {"algorithm": "zlib"},
    "encap_content_info": {"content_type": "data", "content": b"x\x9c\x03\x00\x00\x00\x00\x01"}})


def info(kind, body):
    return cms.ContentInfo({"content_type": kind, "content": body})


# ESS receipt types (RFC 2634 section 5.4 and 5.7).
class ReceiptsFrom(core.Choice):
    _alternatives = [("all_or_first_tier", core.Integer, {"implicit": 0}),
                     ("receipt_list", core.SequenceOf, {"implicit": 1})]


class GeneralNamesList(core.SequenceOf):
    _child_spec = x509.GeneralNames


class ReceiptRequest(core.Sequence):
    _fields = [("signed_content_identifier", core.OctetString), ("receipts_from", ReceiptsFrom),
               ("receipts_to", GeneralNamesList)]


class Receipt(core.Sequence):
    _fields = [("version", core.Integer), ("content_type", core.ObjectIdentifier),
               ("signed_content_identifier", core.OctetString),
               ("originator_signature_value", core.OctetString)]


mail = x509.GeneralNames([x509.GeneralName({"rfc822_name": "signer@example.org"})])
dirname = x509.GeneralNames([x509.GeneralName({"directory_name": cert.issuer})])
rr_tier = ReceiptRequest({"signed_content_identifier": b"content-id-1",
                          "receipts_from": ReceiptsFrom({"all_or_first_tier": 1}), "receipts_to": [mail]})
rr_list = ReceiptRequest({
    "signed_content_identifier": b"content-id-2",
    "receipts_from": ReceiptsFrom({"receipt_list": GeneralNamesList([mail, dirname])}),
    "receipts_to": [mail, dirname]})
receipt = Receipt({"version": 1, "content_type": "1.2.840.113549.1.7.1",
                   "signed_content_identifier": b"content-id-1", "originator_signature_value": bytes(range(16))})
cid = tsp.ESSCertID({"cert_hash": builtin_hash.new("sha1", cert.dump()).digest(), "issuer_serial": {
    "issuer": dirname, "serial_number": cert.serial_number}})
cid_v2 = tsp.ESSCertIDv2({"hash_algorithm": {"algorithm": "sha384"},
                          "cert_hash": builtin_hash.new("sha384", cert.dump()).digest()})
signing_cert = tsp.SigningCertificate({"certs": [cid], "policies": [{"policy_identifier": "1.2.3.10"}]})
signing_cert_v2 = tsp.SigningCertificateV2({"certs": [cid_v2, tsp.ESSCertIDv2({
    "cert_hash": builtin_hash.new("sha256", cert.dump()).digest()})]})


# RFC 5753 section 7.2 ECC-CMS-SharedInfo.
class SharedInfo(core.Sequence):
    _fields = [("key_info", algos.KeyEncryptionAlgorithm if hasattr(algos, "KeyEncryptionAlgorithm")
                 else cms.KeyEncryptionAlgorithm),
               ("entity_u_info", core.OctetString, {"explicit": 0, "optional": True}),
               ("supp_pub_info", core.OctetString, {"explicit": 2})]


shared = SharedInfo({"key_info": aes_wrap, "entity_u_info": b"user keying material",
                     "supp_pub_info": (16 * 8).to_bytes(4, "big")})
shared_no_ukm = SharedInfo({"key_info": {"algorithm": "aes256_wrap"}, "supp_pub_info": (32 * 8).to_bytes(4, "big")})
# An unknown content type carrying an INTEGER: kept as it came.
other_int = core.Sequence.load(bytes.fromhex("300a06032a0304a003020105"))

cases = [
    ("data", "CMS_ContentInfo", info("data", core.OctetString(b"hi"))),
    ("signed", "CMS_ContentInfo", info("signed_data", signed)),
    ("signed-detached", "CMS_ContentInfo", info("signed_data", detached)),
    ("enveloped", "CMS_ContentInfo", info("enveloped_data", enveloped)),
    ("digested", "CMS_ContentInfo", info("digested_data", digested)),
    ("encrypted", "CMS_ContentInfo", info("encrypted_data", encrypted)),
    ("auth-enveloped", "CMS_ContentInfo", info("authenticated_enveloped_data", auth_enveloped)),
    ("authenticated", "CMS_ContentInfo", info("authenticated_data", authenticated)),
    ("compressed", "CMS_ContentInfo", info("compressed_data", compressed)),
    ("other-integer", "CMS_ContentInfo", other_int),
    ("signer-info", "CMS_SignerInfo", signer),
    ("signer-info-keyid", "CMS_SignerInfo", skid_signer),
    ("ktri", "CMS_RecipientInfo", ktri),
    ("kari", "CMS_RecipientInfo", kari),
    ("kekri", "CMS_RecipientInfo", kekri),
    ("pwri", "CMS_RecipientInfo", pwri),
    ("ori", "CMS_RecipientInfo", ori),
    ("enveloped-data", "CMS_EnvelopedData", enveloped),
    ("receipt-request-tier", "CMS_ReceiptRequest", rr_tier),
    ("receipt-request-list", "CMS_ReceiptRequest", rr_list),
    ("receipt", "CMS_Receipt", receipt),
    ("shared-info-ukm16", "CMS_SharedInfo", shared),
    ("shared-info-32", "CMS_SharedInfo", shared_no_ukm),
    ("signing-cert", "ESS_SIGNING_CERT", signing_cert),
    ("signing-cert-v2", "ESS_SIGNING_CERT_V2", signing_cert_v2),
]


def tlv(der, i):
    """(tag byte, content start, content end) of the element at i."""
    tag, n = der[i], der[i + 1]
    if n < 0x80:
        return tag, i + 2, i + 2 + n
    k = n & 0x7F
    return tag, i + 2 + k, i + 2 + k + int.from_bytes(der[i + 2:i + 2 + k], "big")


def children(der):
    i = 0
    while i < len(der):
        tag, start, end = tlv(der, i)
        yield tag, der[i:end], der[start:end]
        i = end


def pieces(octets):
    """The content octets as a streaming writer sends them: 8-byte pieces."""
    return b"".join(core.OctetString(octets[k:k + 8]).dump() for k in range(0, len(octets), 8)) + b"\0\0"


def ndef(tag, body):
    return bytes([tag | 0x20, 0x80]) + body + b"\0\0"


def ber_encap(body):
    """An encapsulated or encrypted content info with its content streamed."""
    out = b""
    for tag, whole, inner in children(body):
        if tag == 0xA0:  # [0] EXPLICIT OCTET STRING
            _, s0, e0 = tlv(inner, 0)
            out += ndef(0xA0, b"\x24\x80" + pieces(inner[s0:e0]))
        elif tag == 0x80:  # [0] IMPLICIT OCTET STRING
            out += ndef(0xA0, pieces(inner))
        else:
            out += whole
    return ndef(0x30, out)


def to_ber(der):
    """A content info as a streaming writer makes it: the content info, its
    content and the content's encapsulated or encrypted content info with
    indefinite lengths, the content octets in pieces; everything else as it
    is."""
    _, start, end = tlv(der, 0)
    (_, oid, _), (_, _, content) = children(der[start:end])
    tag, _, body = next(children(content))
    if tag == 0x04:
        inner = b"\x24\x80" + pieces(body)
    else:
        out = b""
        for ctag, whole, cbody in children(body):
            first = next(children(cbody), None) if ctag == 0x30 else None
            is_encap = first is not None and first[0] == 0x06 and first[2].startswith(bytes.fromhex("2a864886f70d0107"))
            out += ber_encap(cbody) if is_encap else whole
        inner = ndef(0x30, out)
    return ndef(0x30, oid + ndef(0xA0, inner))


# Read in BER, these are written back in the DER python3-asn1crypto makes of
# them.
streamed = {"data", "signed-detached", "digested", "authenticated"}
with open("structures.txt", "w") as f:
    f.write("# Made by make_structures.py with python3-asn1crypto.\n")
    for name, item, value in cases:
        der = value.dump(force=True)
        f.write(f"\nName = {name}\nItem = {item}\nDer = {der.hex()}\n")
        if name in streamed:
            ber = to_ber(der)
            assert cms.ContentInfo.load(ber).dump(force=True) == der, name
            f.write(f"Ber = {ber.hex()}\n")
