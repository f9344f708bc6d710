#!/usr/bin/python3
"""Writes crmf.txt: a value of every request-message type built with
python3-pyasn1-modules (rfc4211), one block per case (Name, Item, Der);
and the refused encodings, written out by hand (Item, Der, no Name but
Refused = 1)."""
import os

from pyasn1.codec.der import encoder
from pyasn1.type import char, univ, useful
from pyasn1_modules import rfc2459, rfc4211

import make_messages as mm

HERE = os.path.dirname(os.path.abspath(__file__))
SUBJECT = mm.CERT['tbsCertificate']['subject']
SPKI = mm.CERT['tbsCertificate']['subjectPublicKeyInfo']


def algor(oid):
    return mm.put(rfc4211.rfc3280.AlgorithmIdentifier(), mm.algor(oid))


def template():
    t = rfc4211.CertTemplate()
    mm.setp(t, 'version', univ.Integer(2))
    mm.setp(t, 'serialNumber', univ.Integer(77))
    mm.setp(t, 'issuer', SUBJECT)
    v = mm.field(t, 'validity')
    when = rfc2459.Time()
    when['utcTime'] = useful.UTCTime('260101000000Z')
    mm.setp(v, 'notBefore', when)
    t['validity'] = v
    mm.setp(t, 'subject', SUBJECT)
    mm.setp(t, 'publicKey', SPKI)
    return t


def atav(oid, value):
    a = rfc4211.AttributeTypeAndValue()
    a['type'] = univ.ObjectIdentifier(oid)
    if value is not None:
        a['value'] = univ.Any(encoder.encode(value))
    return a


def cert_request():
    r = rfc4211.CertRequest()
    r['certReqId'] = 1
    r['certTemplate'] = template()
    r['controls'].append(atav('1.3.6.1.5.5.7.5.1.1', char.UTF8String('token')))
    r['controls'].append(atav('1.3.6.1.5.5.7.5.1.12', univ.Integer(3072)))
    return r


def pkmac():
    p = rfc4211.PKMACValue()
    p['algId'] = algor('1.2.840.113533.7.66.13')
    p['value'] = univ.BitString(hexValue='aabbcc')
    return p


def popo_signing_key():
    k = rfc4211.POPOSigningKey()
    inp = mm.field(k, 'poposkInput')
    inp['authInfo']['publicKeyMAC'] = pkmac()
    inp['publicKey'] = mm.put(inp['publicKey'], SPKI)
    k['poposkInput'] = inp
    k['algorithmIdentifier'] = algor('1.3.101.112')
    k['signature'] = univ.BitString(hexValue='00' * 8)
    return k


def cases():
    out = []
    t = template()
    out.append(('CERTTEMPLATE', 'template', t))
    out.append(('CERTTEMPLATE', 'empty template', rfc4211.CertTemplate()))
    out.append(('OPTIONALVALIDITY', 'validity', mm.put(rfc4211.OptionalValidity(), t['validity'])))
    out.append(('CERTREQUEST', 'request', cert_request()))
    msg = rfc4211.CertReqMsg()
    msg['certReq'] = cert_request()
    sig = mm.field(msg['popo'], 'signature')
    for name in ('algorithmIdentifier', 'signature'):
        sig[name] = popo_signing_key()[name]
    msg['popo']['signature'] = sig
    msg['regInfo'].append(atav('1.3.6.1.5.5.7.5.2.1', char.UTF8String('a%b%')))
    out.append(('MSG', 'message', msg))
    msgs = rfc4211.CertReqMessages()
    msgs.append(msg)
    out.append(('MSGS', 'messages', msgs))
    gn = mm.dns_name('ca.example.org')
    cid = mm.s9480.CertId()
    cid['issuer'] = gn
    cid['serialNumber'] = 10
    out.append(('CERTID', 'certificate id', cid))
    out.append(('ATTRIBUTETYPEANDVALUE', 'unknown type kept', atav('1.2.3.4.5', char.IA5String('x'))))
    out.append(('ATTRIBUTETYPEANDVALUE', 'algId', atav('1.3.6.1.5.5.7.5.1.11', mm.algor('1.3.101.112'))))
    out.append(('PKMACVALUE', 'mac value', pkmac()))
    out.append(('POPOSIGNINGKEY', 'signing key', popo_signing_key()))
    out.append(('POPOSIGNINGKEYINPUT', 'signing key input',
                mm.put(rfc4211.POPOSigningKeyInput(), popo_signing_key()['poposkInput'])))
    pbm = rfc4211.PBMParameter()
    pbm['salt'] = b's' * 16
    pbm['owf'] = algor('2.16.840.1.101.3.4.2.1')
    pbm['iterationCount'] = 500
    pbm['mac'] = algor('1.2.840.113549.2.9')
    out.append(('PBMPARAMETER', 'mac parameters', pbm))
    ev = rfc4211.EncryptedValue()
    mm.setp(ev, 'symmAlg', mm.algor('2.16.840.1.101.3.4.1.42'))
    mm.setp(ev, 'encSymmKey', univ.BitString(hexValue='1122'))
    mm.setp(ev, 'valueHint', univ.OctetString(b'hint'))
    ev['encValue'] = univ.BitString(hexValue='334455')
    out.append(('ENCRYPTEDVALUE', 'encrypted value', ev))
    pki = rfc4211.PrivateKeyInfo()
    pki['version'] = 0
    pki['privateKeyAlgorithm'] = algor('1.3.101.112')
    pki['privateKey'] = univ.OctetString(b'\x04\x20' + b'k' * 32)
    out.append(('PRIVATEKEYINFO', 'private key', pki))
    ek = rfc4211.EncKeyWithID()
    ek['privateKey'] = pki
    ek['identifier']['string'] = char.UTF8String('key-1')
    out.append(('ENCKEYWITHID', 'key with id', ek))
    return out


# Hand-made encodings: each a case the decoder must refuse or keep.
RAW = [
    # An unknown attribute type without a value.
    ('ATTRIBUTETYPEANDVALUE', 'unknown type without value', '300606042a030405'),
    # SinglePubInfo: pubMethod and pubLocation (a dNSName).
    ('SINGLEPUBINFO', 'publication', '300702010182026361'),
    # PKIPublicationInfo: action 1 and one SinglePubInfo.
    ('PKIPUBLICATIONINFO', 'publication info', '300e0201013009300702010182026361'),
    # POPO [0] raVerified.
    ('POPO', 'ra verified', '8000'),
    # POPOPrivKey [4] encryptedKey: an empty NULL.
    ('POPOPRIVKEY', 'encrypted key as NULL', '8400'),
    ('POPOPRIVKEY', 'subsequent message', '810100'),
    # The authInfo CHOICE: sender [0] EXPLICIT GeneralName.
    ('POPOSIGNINGKEYINPUT_AUTHINFO', 'sender', 'a00482026361'),
    ('ENCKEYWITHID_IDENTIFIER', 'general name', '82026361'),
]
REFUSED = [
    # rsaKeyLen carried as a UTF8String.
    ('ATTRIBUTETYPEANDVALUE', 'rsaKeyLen as UTF8String', '301106092b060105050705010c0c0432303438'),
    # SinglePubInfo without its location.
    ('SINGLEPUBINFO', 'pubMethod alone', '3003020101'),
    # [4] with content: not an empty NULL.
    ('POPOPRIVKEY', 'encrypted key with content', '840100'),
    # A known attribute type without its value.
    ('ATTRIBUTETYPEANDVALUE', 'regToken without value', '300b06092b0601050507050101'),
]


def main():
    lines = ['# Made by make_crmf.py (python3-pyasn1-modules); do not edit.', '']
    for item, name, value in cases():
        lines += [f'Name = {name}', f'Item = {item}', f'Der = {encoder.encode(value).hex()}', '']
    for item, name, der in RAW:
        lines += [f'Name = {name}', f'Item = {item}', f'Der = {der}', '']
    for item, name, der in REFUSED:
        lines += [f'Name = {name}', f'Item = {item}', f'Der = {der}', 'Refused = 1', '']
    with open(os.path.join(HERE, 'crmf.txt'), 'w') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
