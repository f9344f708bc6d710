#!/usr/bin/python3
"""Writes the address-block and AS-identifier vectors with python3-asn1crypto:
values.txt (configuration text, the DER asn1crypto encodes for the structure
the text describes, the printed form written by hand) and the resource
certificates of chains.txt (one DER file per certificate)."""
from datetime import datetime, timezone
from asn1crypto import core, keys, x509


class IPAddressRange(core.Sequence):
    _fields = [('min', core.BitString), ('max', core.BitString)]


class IPAddressOrRange(core.Choice):
    _alternatives = [('addressPrefix', core.BitString), ('addressRange', IPAddressRange)]


class IPAddressOrRanges(core.SequenceOf):
    _child_spec = IPAddressOrRange


class IPAddressChoice(core.Choice):
    _alternatives = [('inherit', core.Null), ('addressesOrRanges', IPAddressOrRanges)]


class IPAddressFamily(core.Sequence):
    _fields = [('addressFamily', core.OctetString), ('ipAddressChoice', IPAddressChoice)]


class IPAddrBlocks(core.SequenceOf):
    _child_spec = IPAddressFamily


class ASRange(core.Sequence):
    _fields = [('min', core.Integer), ('max', core.Integer)]


class ASIdOrRange(core.Choice):
    _alternatives = [('id', core.Integer), ('range', ASRange)]


class ASIdOrRanges(core.SequenceOf):
    _child_spec = ASIdOrRange


class ASIdentifierChoice(core.Choice):
    _alternatives = [('inherit', core.Null), ('asIdsOrRanges', ASIdOrRanges)]


class ASIdentifiers(core.Sequence):
    _fields = [('asnum', ASIdentifierChoice, {'explicit': 0, 'optional': True}),
               ('rdi', ASIdentifierChoice, {'explicit': 1, 'optional': True})]


def bits(text):
    """A BIT STRING from its bits as text ('' for none)."""
    return tuple(int(c) for c in text)


def addr_bits(dotted, length, v6=False):
    if v6:
        import ipaddress
        raw = ipaddress.IPv6Address(dotted).packed
    else:
        raw = bytes(int(x) for x in dotted.split('.'))
    s = ''.join(f'{b:08b}' for b in raw)
    return bits(s[:length])


def prefix(dotted, length, v6=False):
    return IPAddressOrRange(name='addressPrefix', value=addr_bits(dotted, length, v6))


def rng(lo, lo_bits, hi, hi_bits):
    return IPAddressOrRange(name='addressRange',
                            value={'min': addr_bits(lo, lo_bits), 'max': addr_bits(hi, hi_bits)})


def fam(key, entries):
    choice = (IPAddressChoice(name='inherit', value=core.Null()) if entries is None
              else IPAddressChoice(name='addressesOrRanges', value=entries))
    return {'addressFamily': bytes(key), 'ipAddressChoice': choice}


def blocks(*families):
    return IPAddrBlocks(list(families)).dump().hex()


def asids(asnum=None, rdi=None):
    v = {}
    for name, c in (('asnum', asnum), ('rdi', rdi)):
        if c == 'inherit':
            v[name] = ASIdentifierChoice(name='inherit', value=core.Null())
        elif c is not None:
            v[name] = ASIdentifierChoice(name='asIdsOrRanges', value=[
                ASIdOrRange(name='range', value={'min': e[0], 'max': e[1]}) if isinstance(e, tuple)
                else ASIdOrRange(name='id', value=e) for e in c])
    return ASIdentifiers(v).dump().hex()


V4 = (0, 1)
V6 = (0, 2)
CASES = [
    # The address set of the example of the standard's address section:
    # IPv4 unicast prefixes, the two that touch merged into one range.
    ('290', 'IPv4-SAFI:1:10.0.32.0/20, IPv4-SAFI:1:10.0.64.0/24, IPv4-SAFI:1:10.1.0.0/16, '
     'IPv4-SAFI:1:10.2.48.0/20, IPv4-SAFI:1:10.2.64.0/24, IPv4-SAFI:1:10.3.0.0/16, IPv6:inherit',
     blocks(fam((0, 1, 1), [prefix('10.0.32.0', 20), prefix('10.0.64.0', 24), prefix('10.1.0.0', 16),
                             rng('10.2.48.0', 20, '10.2.64.0', 24), prefix('10.3.0.0', 16)]),
            fam(V6, None)),
     'IPv4 (Unicast):\\n  10.0.32.0/20\\n  10.0.64.0/24\\n  10.1.0.0/16\\n'
     '  10.2.48.0-10.2.64.255\\n  10.3.0.0/16\\nIPv6: inherit\\n'),
    ('290', 'IPv4:10.0.0.0/24, IPv4:10.0.1.0/24', blocks(fam(V4, [prefix('10.0.0.0', 23)])),
     'IPv4:\\n  10.0.0.0/23\\n'),
    ('290', 'IPv4:10.0.2.0/24, IPv4:10.0.0.0/24',
     blocks(fam(V4, [prefix('10.0.0.0', 24), prefix('10.0.2.0', 24)])),
     'IPv4:\\n  10.0.0.0/24\\n  10.0.2.0/24\\n'),
    ('290', 'IPv4:10.0.0.0-10.255.255.255', blocks(fam(V4, [prefix('10.0.0.0', 8)])),
     'IPv4:\\n  10.0.0.0/8\\n'),
    ('290', 'IPv4:0.0.0.0-255.255.255.255', blocks(fam(V4, [prefix('0.0.0.0', 0)])),
     'IPv4:\\n  0.0.0.0/0\\n'),
    ('290', 'IPv4:192.0.2.1', blocks(fam(V4, [prefix('192.0.2.1', 32)])), 'IPv4:\\n  192.0.2.1/32\\n'),
    ('290', 'IPv4:10.0.0.1 - 10.0.0.6', blocks(fam(V4, [rng('10.0.0.1', 32, '10.0.0.6', 32)])),
     'IPv4:\\n  10.0.0.1-10.0.0.6\\n'),
    ('290', 'IPv6:2001:db8::/32', blocks(fam(V6, [prefix('2001:db8::', 32, True)])),
     'IPv6:\\n  2001:db8::/32\\n'),
    ('290', 'IPv6:0:0:0:0:0:0:0:1/128', blocks(fam(V6, [prefix('::1', 128, True)])),
     'IPv6:\\n  0:0:0:0:0:0:0:1/128\\n'),
    ('290', 'IPv6:2001:db8::/32, IPv4:10.0.0.0/8, IPv4-SAFI:2:224.0.0.0/4',
     blocks(fam(V4, [prefix('10.0.0.0', 8)]), fam((0, 1, 2), [prefix('224.0.0.0', 4)]),
            fam(V6, [prefix('2001:db8::', 32, True)])),
     'IPv4:\\n  10.0.0.0/8\\nIPv4 (Multicast):\\n  224.0.0.0/4\\nIPv6:\\n  2001:db8::/32\\n'),
    ('290', 'IPv6-SAFI:0x2: 2001:db8::/48', blocks(fam((0, 2, 2), [prefix('2001:db8::', 48, True)])),
     'IPv6 (Multicast):\\n  2001:db8::/48\\n'),
    ('290', 'IPv4:inherit, IPv4:inherit', blocks(fam(V4, None)), 'IPv4: inherit\\n'),
    # The example of the standard's AS section.
    ('291', 'AS:135, AS:3000-3999, AS:5001, RDI:inherit',
     asids([135, (3000, 3999), 5001], 'inherit'),
     'Autonomous System Numbers:\\n  135\\n  3000-3999\\n  5001\\nRouting Domain Identifiers:\\n  inherit\\n'),
    ('291', 'AS:100, AS:101', asids([(100, 101)]), 'Autonomous System Numbers:\\n  100-101\\n'),
    ('291', 'RDI:100 - 200, AS:7, AS:9, AS:8', asids([(7, 9)], [(100, 200)]),
     'Autonomous System Numbers:\\n  7-9\\nRouting Domain Identifiers:\\n  100-200\\n'),
    ('291', 'AS:inherit, AS:inherit', asids('inherit'), 'Autonomous System Numbers:\\n  inherit\\n'),
]


def write_values():
    with open('values.txt', 'w') as f:
        f.write('# Made by make_resources.py; \\n in Out is a line break.\n')
        for nid, text, der, out in CASES:
            f.write(f'\nNid = {nid}\nText = {text}\nDer = {der}\nOut = {out}\n')


# Resource certificates: each holds the named address blocks and AS
# identifiers; signatures are not checked by the resource walk.
KEY = keys.PublicKeyInfo({'algorithm': {'algorithm': 'ed25519'}, 'public_key': bytes(range(32))})


def cert(name, issuer, addr, asid):
    exts = []
    if addr is not None:
        exts.append({'extn_id': '1.3.6.1.5.5.7.1.7', 'critical': True, 'extn_value': bytes.fromhex(addr)})
    if asid is not None:
        exts.append({'extn_id': '1.3.6.1.5.5.7.1.8', 'critical': True, 'extn_value': bytes.fromhex(asid)})
    tbs = x509.TbsCertificate({
        'version': 'v3', 'serial_number': sum(name.encode()),
        'signature': {'algorithm': 'ed25519'},
        'issuer': x509.Name.build({'common_name': issuer}),
        'validity': {'not_before': x509.Time({'utc_time': datetime(2026, 1, 1, tzinfo=timezone.utc)}),
                     'not_after': x509.Time({'utc_time': datetime(2036, 1, 1, tzinfo=timezone.utc)})},
        'subject': x509.Name.build({'common_name': name}),
        'subject_public_key_info': KEY, 'extensions': exts})
    c = x509.Certificate({'tbs_certificate': tbs, 'signature_algorithm': {'algorithm': 'ed25519'},
                          'signature_value': bytes(64)})
    with open(name + '.der', 'wb') as f:
        f.write(c.dump())


def write_certs():
    cert('anchor', 'anchor', blocks(fam(V4, [prefix('10.0.0.0', 8)])), asids([(100, 200)]))
    cert('anchor_inherit', 'anchor_inherit', blocks(fam(V4, None)), asids('inherit'))
    cert('ca_narrow', 'anchor', blocks(fam(V4, [prefix('10.0.0.0', 16)])), asids([(100, 150)]))
    cert('ca_inherit', 'ca_narrow', blocks(fam(V4, None)), asids('inherit'))
    cert('ca_none', 'anchor', None, None)
    cert('leaf_wide', 'ca_narrow', blocks(fam(V4, [prefix('10.0.0.0', 8)])), asids([(100, 200)]))
    cert('leaf_uncanon', 'ca_narrow', blocks(fam(V4, [prefix('10.0.0.0', 24), prefix('10.0.1.0', 24)])),
         asids([100, 101]))
    cert('leaf_small', 'ca_narrow', blocks(fam(V4, [prefix('10.0.1.0', 24)])), asids([120]))


write_values()
write_certs()
