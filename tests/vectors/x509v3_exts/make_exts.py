#!/usr/bin/python3
"""Writes exts.txt: for each standard extension a configuration text, the DER
of its value as python3-asn1crypto encodes the structure the text describes,
and the text form read back, written by hand from the text formats (README)."""
from datetime import datetime, timezone
from asn1crypto import core, x509


class SxnetId(core.Sequence):
    _fields = [('zone', core.Integer), ('user', core.OctetString)]


class Sxnet(core.Sequence):
    _fields = [('version', core.Integer), ('ids', core.SequenceOf, {'spec': SxnetId})]


class SignTool(core.Sequence):
    _fields = [('sign_tool', core.UTF8String), ('ca_tool', core.UTF8String),
               ('sign_tool_cert', core.UTF8String), ('ca_tool_cert', core.UTF8String)]


class SignToolOnly(core.Sequence):
    _fields = [('sign_tool', core.UTF8String)]


class AttrConstraints(core.Sequence):
    _fields = [('authority', core.Boolean, {'default': False}),
               ('path_len', core.Integer, {'optional': True})]


class Features(core.SequenceOf):
    _child_spec = core.Integer


def gn(kind, value):
    return x509.GeneralName(name=kind, value=value)


def bits(*names):
    return x509.KeyUsage(set(names))


GT = lambda *a: core.GeneralizedTime(datetime(*a, tzinfo=timezone.utc))

# (nid, text or None for decode-only, value, out or None, note)
cases = [
    (87, "CA:TRUE", x509.BasicConstraints({'ca': True}), "CA=TRUE"),
    (87, "CA:FALSE,pathlen:3", x509.BasicConstraints({'ca': False, 'path_len_constraint': 3}),
     "CA=FALSE | pathlen=3"),
    (87, "pathlen:-1", x509.BasicConstraints({'path_len_constraint': -1}), "CA=FALSE | pathlen=-1"),
    (87, "CA:yes,pathlen:1,pathlen:0x100", x509.BasicConstraints({'ca': True, 'path_len_constraint': 256}),
     "CA=TRUE | pathlen=256"),
    (1297, "authority:TRUE,pathlen:1", AttrConstraints({'authority': True, 'path_len': 1}),
     "authority=TRUE | pathlen=1"),
    (83, "Digital Signature, keyCertSign", bits('digital_signature', 'key_cert_sign'),
     "Digital Signature | Certificate Sign"),
    (83, "decipherOnly", bits('decipher_only'), "Decipher Only"),
    (83, None, core.BitString((0, 0, 0, 0, 0, 0, 0, 0, 0, 1)), ""),
    (71, "client, email, objsign", core.BitString((1, 0, 1, 1)),
     "SSL Client | S/MIME | Object Signing"),
    (126, "serverAuth, 1.2.3.4, serverAuth", x509.ExtKeyUsageSyntax(['server_auth', '1.2.3.4', 'server_auth']),
     "TLS Web Server Authentication | 1.2.3.4 | TLS Web Server Authentication"),
    (368, "1.3.6.1.5.5.7.48.1.1", x509.ExtKeyUsageSyntax(['1.3.6.1.5.5.7.48.1.1']), "Basic OCSP Response"),
    (1304, "2.5.29.32.0", x509.ExtKeyUsageSyntax(['2.5.29.32.0']), "X509v3 Any Policy"),
    (82, "01:23:45", core.OctetString(b'\x01\x23\x45'), "01:23:45"),
    (82, "none", core.OctetString(b''), ""),
    (287, "0a0b", core.OctetString(b'\x0a\x0b'), "0A:0B"),
    (72, "http://example.org/", core.IA5String('http://example.org/'), "http://example.org/"),
    (78, "a comment", core.IA5String('a comment'), "a comment"),
    (88, None, core.Integer(1), "1"),
    (140, None, core.Integer(2 ** 130), "0x0400000000000000000000000000000000"),
    (748, "0x10", core.Integer(16), "16"),
    (1007, "tool 1.0", core.UTF8String('tool 1.0'), "tool 1.0"),
    (1020, "status_request, 17", Features([5, 17]), "=status_request | =status_request_v2"),
    (1020, "STATUS_REQUEST, 24", Features([5, 24]), "=status_request | =24"),
    (143, "1:fred, 0x10:anne", Sxnet({'version': 0, 'ids': [{'zone': 1, 'user': b'fred'}, {'zone': 16, 'user': b'anne'}]}),
     "Version: 1 (0x0)\\nZone: 1, User: fred\\nZone: 16, User: anne"),
    (143, None, Sxnet({'version': 2 ** 31, 'ids': []}), "Version: <unsupported>"),
    (177, "OCSP;URI:http://ocsp.example.org/, caIssuers;URI:http://ca.example.org/ca.der",
     x509.AuthorityInfoAccessSyntax([
         {'access_method': 'ocsp', 'access_location': gn('uniform_resource_identifier', 'http://ocsp.example.org/')},
         {'access_method': 'ca_issuers', 'access_location': gn('uniform_resource_identifier', 'http://ca.example.org/ca.der')}]),
     "OCSP - URI=http://ocsp.example.org/ | CA Issuers - URI=http://ca.example.org/ca.der"),
    (398, "1.2.3.4;DNS:repo.example.org", x509.SubjectInfoAccessSyntax([
         {'access_method': '1.2.3.4', 'access_location': gn('dns_name', 'repo.example.org')}]),
     "1.2.3.4 - DNS=repo.example.org"),
    (90, "none", x509.AuthorityKeyIdentifier({}), ""),
    (90, None, x509.AuthorityKeyIdentifier({'key_identifier': b'\x01\x02\x03'}), "=01:02:03"),
    (90, None, x509.AuthorityKeyIdentifier({
        'key_identifier': b'\x01\x02',
        'authority_cert_issuer': [gn('directory_name', x509.Name.build({'common_name': 'x'}))],
        'authority_cert_serial_number': 0x1234}),
     "keyid=01:02 | DirName=/CN=x | serial=12:34"),
    (1008, "signTool:a, cATool:b, signToolCert:c, cAToolCert:d",
     SignTool({'sign_tool': 'a', 'ca_tool': 'b', 'sign_tool_cert': 'c', 'ca_tool_cert': 'd'}),
     "signTool    : a\\ncATool      : b\\nsignToolCert: c\\ncAToolCert  : d"),
    # A repeated field replaces the earlier one.
    (1008, "signTool:a, signTool:b", SignToolOnly({'sign_tool': 'b'}), "signTool    : b"),
    (84, None, x509.PrivateKeyUsagePeriod({'not_before': GT(2025, 1, 1, 0, 0, 0), 'not_after': GT(2026, 12, 31, 23, 59, 59)}),
     "Not Before: Jan  1 00:00:00 2025 GMT, Not After: Dec 31 23:59:59 2026 GMT"),
    (84, None, x509.PrivateKeyUsagePeriod({'not_after': GT(2026, 12, 31, 23, 59, 59)}),
     "Not After: Dec 31 23:59:59 2026 GMT"),
    (1305, "anything", core.Null(), "NULL"),
    (1310, "", core.Null(), "NULL"),
    (1308, None, gn('dns_name', 'a.example'), "DNS:a.example\\n"),
    (85, "DNS:a.b, IP:1.2.3.4, email:x@y.example, otherName:1.2.3.4;UTF8:hi, RID:1.2.3",
     x509.GeneralNames([gn('dns_name', 'a.b'), gn('ip_address', '1.2.3.4'), gn('rfc822_name', 'x@y.example'),
                        gn('other_name', {'type_id': '1.2.3.4', 'value': core.UTF8String('hi', explicit=0)}),
                        gn('registered_id', '1.2.3')]),
     "DNS=a.b | IP Address=1.2.3.4 | email=x@y.example | othername: 1.2.3.4=hi | Registered ID=1.2.3"),
    (86, "URI:http://issuer.example/", x509.GeneralNames([gn('uniform_resource_identifier', 'http://issuer.example/')]),
     "URI=http://issuer.example/"),
    (771, None, x509.GeneralNames([gn('dns_name', 'crl.example')]), "DNS=crl.example"),
]

with open('exts.txt', 'w') as f:
    f.write("# Made by make_exts.py. A case without Text is decoded only; \\n in Out is a line break.\n")
    for nid, text, value, out in cases:
        f.write(f"\nNid = {nid}\n")
        if text is not None:
            f.write(f"Text = {text}\n")
        f.write(f"Der = {value.dump(force=True).hex()}\nOut = {out}\n")
