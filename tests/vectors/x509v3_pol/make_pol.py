#!/usr/bin/python3
"""Writes forms.txt and sections.txt: for each case a configuration text (the
sections it names are in pol.cnf), the DER of its value as python3-asn1crypto
encodes the structure the text describes, and the text form the extension's
printer gives, written by hand from the printed formats (README). Explicit
text prints as UTF-8 whatever string type carries it."""
from asn1crypto import core, x509


class ProxyPolicy(core.Sequence):
    _fields = [('policy_language', core.ObjectIdentifier),
               ('policy', core.OctetString, {'optional': True})]


class ProxyCertInfo(core.Sequence):
    _fields = [('path_len', core.Integer, {'optional': True}),
               ('proxy_policy', ProxyPolicy)]


class UserNotices(core.SequenceOf):
    _child_spec = x509.UserNotice


def pol(oid, *quals):
    v = {'policy_identifier': oid}
    if quals:
        v['policy_qualifiers'] = list(quals)
    return v


def cps(uri):
    return {'policy_qualifier_id': '1.3.6.1.5.5.7.2.1', 'qualifier': core.IA5String(uri)}


def notice(text=None, org=None, nums=None, kind='utf8_string', org_kind='visible_string'):
    v = {}
    if org is not None:
        v['notice_ref'] = {'organization': x509.DisplayText(name=org_kind, value=org),
                           'notice_numbers': nums}
    if text is not None:
        v['explicit_text'] = x509.DisplayText(name=kind, value=text)
    return x509.UserNotice(v)


def unotice(*a, **k):
    return {'policy_qualifier_id': '1.3.6.1.5.5.7.2.2', 'qualifier': notice(*a, **k)}


def other(oid, der):
    return {'policy_qualifier_id': oid, 'qualifier': core.Any.load(der)}


def pols(*p):
    return x509.CertificatePolicies(list(p))


ANY = '1.3.6.1.5.5.7.21.0'
# (nid, text or None for decode-only, value, out)
forms = [
    (89, "1.2.3.4, 2.23.140.1.2.1", pols(pol('1.2.3.4'), pol('2.23.140.1.2.1')),
     "Policy: 1.2.3.4\\nPolicy: 2.23.140.1.2.1"),
    (89, None, pols(pol('1.2.3', cps('http://x.example/'), unotice('T', 'Org', [1]),
                        other('1.2.9', b'\x05\x00'))),
     "Policy: 1.2.3\\n  CPS: http://x.example/\\n  User Notice:\\n    Organization: Org\\n"
     "    Number: 1\\n    Explicit Text: T\\n    Unknown Qualifier: 1.2.9"),
    (89, None, pols(pol('1.2.3', unotice(None, 'Org', [1, 2]))),
     "Policy: 1.2.3\\n  User Notice:\\n    Organization: Org\\n    Numbers: 1, 2"),
    (1301, None, UserNotices([notice('Hi', 'Org', [1, 2]), notice('Only', kind='bmp_string')]),
     "User Notices:\\n    Organization: Org\\n    Numbers: 1, 2\\n    Explicit Text: Hi\\n\\n"
     "    Explicit Text: Only\\n\\n"),
    (1301, None, UserNotices([notice('Grüße €', kind='bmp_string'), notice('Grüße €')]),
     "User Notices:\\n    Explicit Text: Grüße €\\n\\n    Explicit Text: Grüße €\\n\\n"),
    (401, "requireExplicitPolicy:0,inhibitPolicyMapping:2",
     x509.PolicyConstraints({'require_explicit_policy': 0, 'inhibit_policy_mapping': 2}),
     "Require Explicit Policy=0 | Inhibit Policy Mapping=2"),
    (401, "inhibitPolicyMapping:0", x509.PolicyConstraints({'inhibit_policy_mapping': 0}),
     "Inhibit Policy Mapping=0"),
    (747, "1.2.3:1.2.4, 1.2.5:anyPolicy",
     x509.PolicyMappings([{'issuer_domain_policy': '1.2.3', 'subject_domain_policy': '1.2.4'},
                          {'issuer_domain_policy': '1.2.5',
                           'subject_domain_policy': '2.5.29.32.0'}]),
     "1.2.3=1.2.4 | 1.2.5=X509v3 Any Policy"),
    (663, "language:id-ppl-anyLanguage, pathlen:1, policy:text:any",
     ProxyCertInfo({'path_len': 1, 'proxy_policy': {'policy_language': ANY, 'policy': b'any'}}),
     "Path Length Constraint: 01\\nPolicy Language: Any language\\nPolicy Text: any"),
    (663, "language:1.3.6.1.5.5.7.21.0,pathlen:10,policy:hex:41:42,policy:text:C",
     ProxyCertInfo({'path_len': 10, 'proxy_policy': {'policy_language': ANY, 'policy': b'ABC'}}),
     "Path Length Constraint: 0A\\nPolicy Language: Any language\\nPolicy Text: ABC"),
    (663, "language:id-ppl-inheritAll",
     ProxyCertInfo({'proxy_policy': {'policy_language': '1.3.6.1.5.5.7.21.1'}}),
     "Path Length Constraint: infinite\\nPolicy Language: Inherit all"),
    (663, "foo:bar, language:id-ppl-independent, pathlen:0",
     ProxyCertInfo({'path_len': 0, 'proxy_policy': {'policy_language': '1.3.6.1.5.5.7.21.2'}}),
     "Path Length Constraint: 00\\nPolicy Language: Independent"),
]

PID = '1.3.6.1.4.1.5484.1.10.99.1.0'
sections = [
    (89, "@pol1, 1.2.3.9",
     pols(pol(PID, cps('http://pki.example.org/cps.html'), cps('http://pki.example.org/cps2.html'),
              unotice('Issued only to test machines', 'Quorix Test', [1, 2])), pol('1.2.3.9')),
     f"Policy: {PID}\\n  CPS: http://pki.example.org/cps.html\\n"
     "  CPS: http://pki.example.org/cps2.html\\n  User Notice:\\n    Organization: Quorix Test\\n"
     "    Numbers: 1, 2\\n    Explicit Text: Issued only to test machines\\nPolicy: 1.2.3.9"),
    (89, "ia5org, @pol_org", pols(pol('1.2.3.8', unotice(None, 'Org', [1], org_kind='ia5_string'))),
     "Policy: 1.2.3.8\\n  User Notice:\\n    Organization: Org\\n    Number: 1"),
    (89, "@pol_org, ia5org", pols(pol('1.2.3.8', unotice(None, 'Org', [1]))),
     "Policy: 1.2.3.8\\n  User Notice:\\n    Organization: Org\\n    Number: 1"),
    (89, "@pol_texts",
     pols(pol('1.2.3.4', unotice('plain text: with colon', kind='visible_string'),
              unotice('utf8:Hello', kind='visible_string'),
              unotice('Grüße €', kind='bmp_string'),
              unotice('Seen', kind='visible_string'))),
     None),
    (663, "@proxy1",
     ProxyCertInfo({'path_len': 0, 'proxy_policy': {'policy_language': '1.3.6.1.5.5.7.21.1'}}),
     "Path Length Constraint: 00\\nPolicy Language: Inherit all"),
]


def write(name, cases):
    with open(name, 'w') as f:
        f.write("# Made by make_pol.py. A case without Text is decoded only; without Out it is\n"
                "# not printed; \\n in Out is a line break, \\0 a zero byte.\n")
        for nid, text, value, out in cases:
            f.write(f"\nNid = {nid}\n")
            if text is not None:
                f.write(f"Text = {text}\n")
            f.write(f"Der = {value.dump(force=True).hex()}\n")
            if out is not None:
                f.write(f"Out = {out}\n")


write('forms.txt', forms)
write('sections.txt', sections)
