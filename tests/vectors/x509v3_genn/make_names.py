#!/usr/bin/python3
"""Writes names.txt: general names as the configuration text names them, their
DER as python3-asn1crypto encodes them, and the pair and one-line forms
written by hand from the text formats (see README.md)."""
from asn1crypto import x509, core

def oth(oid, value):
    # The value is [0] EXPLICIT; asn1crypto leaves a ready-made value untagged.
    value = value.__class__(value.native, explicit=0)
    return x509.GeneralName(name='other_name', value={'type_id': oid, 'value': value})

cases = [
    ("email:ops@example.org", x509.GeneralName(name='rfc822_name', value='ops@example.org'),
     "email=ops@example.org", "email:ops@example.org"),
    ("DNS.1:leaf.example.org", x509.GeneralName(name='dns_name', value='leaf.example.org'),
     "DNS=leaf.example.org", "DNS:leaf.example.org"),
    ("URI:https://example.org/a?b", x509.GeneralName(name='uniform_resource_identifier', value='https://example.org/a?b'),
     "URI=https://example.org/a?b", "URI:https://example.org/a?b"),
    ("IP:192.0.2.7", x509.GeneralName(name='ip_address', value='192.0.2.7'),
     "IP Address=192.0.2.7", "IP Address:192.0.2.7"),
    ("IP:2001:db8::1", x509.GeneralName(name='ip_address', value='2001:db8::1'),
     "IP Address=2001:DB8:0:0:0:0:0:1", "IP Address:2001:DB8:0:0:0:0:0:1"),
    ("IP:::ffff:1.2.3.4", x509.GeneralName(name='ip_address', value='::ffff:1.2.3.4'),
     "IP Address=0:0:0:0:0:FFFF:102:304", "IP Address:0:0:0:0:0:FFFF:102:304"),
    ("RID:1.2.3.4.5", x509.GeneralName(name='registered_id', value='1.2.3.4.5'),
     "Registered ID=1.2.3.4.5", "Registered ID:1.2.3.4.5"),
    ("RID:serverAuth", x509.GeneralName(name='registered_id', value='1.3.6.1.5.5.7.3.1'),
     "Registered ID=TLS Web Server Authentication", "Registered ID:TLS Web Server Authentication"),
    ("otherName:1.2.3.4;UTF8:hello", oth('1.2.3.4', core.UTF8String('hello')),
     "othername: 1.2.3.4=hello", "othername:<unsupported>"),
    ("otherName:1.2.3.4;INT:5", oth('1.2.3.4', core.Integer(5)),
     "othername: 1.2.3.4=<unsupported>", "othername:<unsupported>"),
    ("otherName:msUPN;UTF8:ops@example.org", oth('1.3.6.1.4.1.311.20.2.3', core.UTF8String('ops@example.org')),
     "othername: UPN=ops@example.org", "othername:UPN:ops@example.org"),
    ("otherName:1.3.6.1.5.5.7.8.7;IA5:_sip._udp.example.org", oth('1.3.6.1.5.5.7.8.7', core.IA5String('_sip._udp.example.org')),
     "othername: SRVName=_sip._udp.example.org", "othername:SRVName:_sip._udp.example.org"),
    # A UPN whose value is no UTF8String: no pair, and the unsupported line.
    ("otherName:msUPN;IA5:ops@example.org", oth('1.3.6.1.4.1.311.20.2.3', core.IA5String('ops@example.org')),
     "", "othername:<unsupported>"),
]

with open('names.txt', 'w') as f:
    f.write("# Made by make_names.py; Pair is empty where the pair form must fail.\n")
    for text, gn, pair, line in cases:
        f.write(f"\nText = {text}\nDer = {gn.dump().hex()}\nPair = {pair}\nLine = {line}\n")
