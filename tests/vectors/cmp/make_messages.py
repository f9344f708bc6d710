#!/usr/bin/python3
"""Writes messages.txt: a PKIMessage for each of the 27 body types, and the
RFC 9480/9483 additions, built with python3-pyasn1-modules (rfc4210,
rfc2511) and the schema beside this script; one block per case (Name, Body,
Der). With --read FILE it decodes a PKIMessage from FILE instead and prints
its body's name, so that the tests can hand it what the toolkit wrote.

The certificate, CRL and request are the committed fixtures of the X.509
tests, read through pyasn1."""
import os
import sys

from pyasn1.codec.der import decoder, encoder
from pyasn1.type import char, univ, useful
from pyasn1_modules import rfc2314, rfc2459, rfc2511, rfc4210

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rfc9480_schema as s9480  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
VEC = os.path.dirname(HERE)


def read(path, spec):
    with open(os.path.join(VEC, path), 'rb') as f:
        value, rest = decoder.decode(f.read(), asn1Spec=spec)
    assert not rest
    return value


CERT = read('x509_crl/ca.der', rfc2459.Certificate())
CERT2 = read('x509_crl/leaf10.der', rfc2459.Certificate())
CRL = read('x509_crl/crl.der', rfc2459.CertificateList())
REQ = read('x509_req/certtool_ed25519.der', rfc2314.CertificationRequest())


def put(target, value):
    """value as target's type (a type of another module, or the same type
    tagged): its DER retagged as target's tags ask, then decoded."""
    der = encoder.encode(value)
    nt, nv = len(target.tagSet.superTags), len(value.tagSet.superTags)
    if nt:
        t = target.tagSet.superTags[-1]
        first = t.tagClass | t.tagFormat | t.tagId
        if nt == nv + 1:
            der = bytes([first | 0x20]) + der_len(len(der)) + der
        elif der[0] != first:
            der = bytes([first | (der[0] & 0x20)]) + der[1:]
    decoded, rest = decoder.decode(der, asn1Spec=target)
    assert not rest
    return decoded


def setp(parent, name, value):
    """parent[name] = value, retagged to the field's type."""
    ct = parent.componentType
    parent[name] = put(ct.getTypeByPosition(ct.getPositionByName(name)), value)


def algor(oid):
    a = rfc2459.AlgorithmIdentifier()
    a['algorithm'] = univ.ObjectIdentifier(oid)
    return a


def dns_name(text):
    gn = rfc2459.GeneralName()
    gn['dNSName'] = text
    return gn


def field(parent, name):
    """A fresh value of parent's field type, tags and all."""
    ct = parent.componentType
    return ct.getTypeByPosition(ct.getPositionByName(name)).clone()


def header():
    h = rfc4210.PKIHeader()
    h['pvno'] = 2
    h['sender']['rfc822Name'] = 'client@example.org'
    h['recipient']['dNSName'] = 'ca.example.org'
    setp(h, 'messageTime', useful.GeneralizedTime('20260101120000Z'))
    setp(h, 'protectionAlg', algor('1.2.840.113549.1.1.11'))
    for name, value in (('senderKID', b'kid'), ('transactionID', b'0123456789abcdef'),
                        ('senderNonce', b'n' * 16), ('recipNonce', b'r' * 16)):
        setp(h, name, univ.OctetString(value))
    text = field(h, 'freeText')
    text.append(char.UTF8String('hello'))
    h['freeText'] = text
    info = field(h, 'generalInfo')
    itav = info.componentType.clone()
    itav['infoType'] = univ.ObjectIdentifier('1.3.6.1.5.5.7.4.13')
    itav['infoValue'] = univ.Any(encoder.encode(univ.Null('')))
    info.append(itav)
    h['generalInfo'] = info
    return h


def pkisi(status=0, text=None, fail=None):
    si = rfc4210.PKIStatusInfo()
    si['status'] = status
    if text is not None:
        si['statusString'].append(char.UTF8String(text))
    if fail is not None:
        si['failInfo'] = univ.BitString(fail)
    return si


def cert_req_messages():
    msgs = rfc2511.CertReqMessages()
    m = rfc2511.CertReqMsg()
    m['certReq']['certReqId'] = 0
    t = m['certReq']['certTemplate']
    t['version'] = 2
    t['subject'] = put(t['subject'], CERT['tbsCertificate']['subject'])
    t['publicKey'] = put(t['publicKey'], CERT['tbsCertificate']['subjectPublicKeyInfo'])
    ctl = rfc2511.AttributeTypeAndValue()
    ctl['type'] = univ.ObjectIdentifier('1.3.6.1.5.5.7.5.1.1')
    ctl['value'] = univ.Any(encoder.encode(char.UTF8String('token')))
    m['certReq']['controls'].append(ctl)
    setp(m['pop'], 'raVerified', univ.Null(''))
    msgs.append(m)
    return msgs


def cmp_cert(c=CERT):
    return put(rfc4210.CMPCertificate(), c)


def cert_rep_message():
    rep = rfc4210.CertRepMessage()
    rep['caPubs'].append(cmp_cert())
    r = rfc4210.CertResponse()
    r['certReqId'] = 0
    r['status'] = pkisi(0)
    ck = r['certifiedKeyPair']
    ck['certOrEncCert']['certificate'] = put(ck['certOrEncCert']['certificate'], CERT)
    ck['publicationInfo']['action'] = 0
    r['rspInfo'] = b'info'
    rep['response'].append(r)
    return rep


def genm_items():
    items = []
    for oid, value in (('1.3.6.1.5.5.7.4.13', univ.Null('')), ('1.3.6.1.5.5.7.4.16', None),
                       ('1.2.3.4', char.UTF8String('private'))):
        itav = rfc4210.InfoTypeAndValue()
        itav['infoType'] = univ.ObjectIdentifier(oid)
        if value is not None:
            itav['infoValue'] = univ.Any(encoder.encode(value))
        items.append(itav)
    return items


def rev_details():
    d = rfc4210.RevDetails()
    d['certDetails']['serialNumber'] = 10
    d['certDetails']['issuer'] = put(d['certDetails']['issuer'], CERT['tbsCertificate']['issuer'])
    return d


def build_body(name):
    b = rfc4210.PKIBody()
    comp = b.componentType[b.componentType.getPositionByName(name)].asn1Object
    if name in ('ir', 'cr', 'kur', 'krr', 'ccr'):
        value = put(comp, cert_req_messages())
    elif name in ('ip', 'cp', 'kup', 'ccp'):
        value = put(comp, cert_rep_message())
    elif name == 'p10cr':
        value = put(comp, REQ)
    elif name == 'popdecc':
        ch = rfc4210.Challenge()
        ch['owf'] = algor('2.16.840.1.101.3.4.2.1')
        ch['witness'] = b'w' * 32
        ch['challenge'] = b'c' * 8
        seq = rfc4210.POPODecKeyChallContent()
        seq.append(ch)
        value = put(comp, seq)
    elif name == 'popdecr':
        seq = rfc4210.POPODecKeyRespContent()
        seq.append(univ.Integer(5))
        value = put(comp, seq)
    elif name == 'krp':
        k = rfc4210.KeyRecRepContent()
        k['status'] = pkisi(0)
        k['newSigCert'] = put(k['newSigCert'], CERT)
        value = put(comp, k)
    elif name == 'rr':
        seq = rfc4210.RevReqContent()
        seq.append(rev_details())
        value = put(comp, seq)
    elif name in ('rp', 'rann'):
        return None
    elif name == 'ckuann':
        c = rfc4210.CAKeyUpdAnnContent()
        for f in ('oldWithNew', 'newWithOld', 'newWithNew'):
            c[f] = put(c[f], CERT)
        value = put(comp, c)
    elif name == 'cann':
        value = put(comp, CERT)
    elif name == 'crlann':
        seq = rfc4210.CRLAnnContent()
        seq.append(CRL)
        value = put(comp, seq)
    elif name == 'pkiconf':
        value = put(comp, univ.Null(''))
    elif name == 'nested':
        inner = rfc4210.PKIMessage()
        inner['header'] = header()
        inner['body'] = build_body('pkiconf')
        seq = rfc4210.PKIMessages()
        seq.append(inner)
        value = put(comp, seq)
    elif name in ('genm', 'gen'):
        seq = rfc4210.GenMsgContent()
        for itav in genm_items():
            seq.append(itav)
        value = put(comp, seq)
    elif name == 'error':
        e = rfc4210.ErrorMsgContent()
        e['pKIStatusInfo'] = pkisi(2, 'bad request', "'0000001'B")
        e['errorCode'] = 7
        e['errorDetails'].append(char.UTF8String('details'))
        value = put(comp, e)
    elif name == 'certConf':
        seq = rfc4210.CertConfirmContent()
        cs = rfc4210.CertStatus()
        cs['certHash'] = b'h' * 32
        cs['certReqId'] = 0
        cs['statusInfo'] = pkisi(0)
        seq.append(cs)
        value = put(comp, seq)
    elif name == 'pollReq':
        seq = rfc4210.PollReqContent()
        e = seq.componentType.clone()
        e['certReqId'] = 0
        seq.append(e)
        value = put(comp, seq)
    elif name == 'pollRep':
        seq = rfc4210.PollRepContent()
        e = seq.componentType.clone()
        e['certReqId'] = 0
        e['checkAfter'] = 60
        seq.append(e)
        value = put(comp, seq)
    else:
        raise SystemExit('no body ' + name)
    b[name] = value
    return b


def message(body):
    m = rfc4210.PKIMessage()
    m['header'] = header()
    m['body'] = body
    setp(m, 'protection', univ.BitString(hexValue='00112233'))
    m['extraCerts'].append(cmp_cert(CERT2))
    return encoder.encode(m)


def message_raw(number, content):
    """A message whose body [number] holds content's DER as it stands."""
    m = rfc4210.PKIMessage()
    m['header'] = header()
    m['body'] = build_body('pkiconf')
    setp(m, 'protection', univ.BitString(hexValue='00112233'))
    m['extraCerts'].append(cmp_cert(CERT2))
    whole = encoder.encode(m)
    plain = encoder.encode(m['header'])
    conf = encoder.encode(m['body'])
    tail = whole[whole.index(plain) + len(plain) + len(conf):]
    body = bytes([0xa0 | number]) + der_len(len(content)) + content
    inner = plain + body + tail
    return b'\x30' + der_len(len(inner)) + inner


def rev_rep():
    r = s9480.RevRepContent()
    r['status'].append(pkisi(0))
    cid = s9480.CertId()
    cid['issuer']['dNSName'] = 'ca.example.org'
    cid['serialNumber'] = 10
    r['revCerts'].append(cid)
    r['crls'].append(CRL)
    return encoder.encode(r)


def rev_ann():
    r = s9480.RevAnnContent()
    r['status'] = 2
    r['certId']['issuer']['dNSName'] = 'ca.example.org'
    r['certId']['serialNumber'] = 10
    r['willBeRevokedAt'] = useful.GeneralizedTime('20260201000000Z')
    r['badSinceDate'] = useful.GeneralizedTime('20260101000000Z')
    return encoder.encode(r)


def itav_der(oid, value):
    """A genm body of one ITAV whose value the RFC 9480 schema encodes."""
    b = rfc4210.PKIBody()
    itav = rfc4210.InfoTypeAndValue()
    itav['infoType'] = univ.ObjectIdentifier(oid)
    if value is not None:
        itav['infoValue'] = univ.Any(encoder.encode(value))
    comp = b.componentType[b.componentType.getPositionByName('genm')].asn1Object
    seq = rfc4210.GenMsgContent()
    seq.append(itav)
    b['genm'] = put(comp, seq)
    return message(b)


def additions():
    """The RFC 9480/9483 values, each in a genm body (or certConf)."""
    out = []
    rk = s9480.RootCaKeyUpdateContent()
    rk['newWithNew'] = CERT
    rk['newWithOld'] = put(rk['newWithOld'], CERT2)
    out.append(('genm rootCaKeyUpdate', 21, itav_der('1.3.6.1.5.5.7.4.18', rk)))
    tmpl = s9480.CertReqTemplateContent()
    tmpl['certTemplate']['subject'] = put(tmpl['certTemplate']['subject'], CERT['tbsCertificate']['subject'])
    for oid, v in (('1.3.6.1.5.5.7.5.1.11', algor('1.3.101.112')), ('1.3.6.1.5.5.7.5.1.12', univ.Integer(2048))):
        a = tmpl['keySpec'].componentType.clone()
        a['type'] = univ.ObjectIdentifier(oid)
        a['value'] = univ.Any(encoder.encode(v))
        tmpl['keySpec'].append(a)
    out.append(('genm certReqTemplate', 21, itav_der('1.3.6.1.5.5.7.4.19', tmpl)))
    lst = s9480.CRLStatusListValue()
    st = s9480.CRLStatus()
    st['source']['issuer'].append(put(rfc2459.GeneralName(), CERT2['tbsCertificate']['extensions'][0]['extnID'])
                                  if False else rfc2459.GeneralName())
    st['source']['issuer'][0]['dNSName'] = 'ca.example.org'
    st['thisUpdate']['utcTime'] = useful.UTCTime('260101000000Z')
    lst.append(st)
    st2 = s9480.CRLStatus()
    gn = rfc2459.GeneralName()
    gn['uniformResourceIdentifier'] = 'http://crl.example.org/ca.crl'
    st2['source']['dpn']['fullName'].append(gn)
    lst.append(st2)
    out.append(('genm crlStatusList', 21, itav_der('1.3.6.1.5.5.7.4.22', lst)))
    crls = s9480.CertificateList()
    crls.append(CRL)
    out.append(('genm crls', 21, itav_der('1.3.6.1.5.5.7.4.23', crls)))
    prof = s9480.UTF8List()
    prof.append(char.UTF8String('profile-a'))
    out.append(('genm certProfile', 21, itav_der('1.3.6.1.5.5.7.4.21', prof)))
    out.append(('genm rootCaCert without value', 21, itav_der('1.3.6.1.5.5.7.4.20', None)))
    # CertStatus with hashAlg: the certConf body through the new schema.
    cc = s9480.CertConfirmContent()
    cs = s9480.CertStatus()
    cs['certHash'] = b'h' * 32
    cs['certReqId'] = 0
    cs['hashAlg'] = put(cs['hashAlg'], algor('2.16.840.1.101.3.4.2.1'))
    cc.append(cs)
    out.append(('certConf with hashAlg', 24, message_raw(24, encoder.encode(cc))))
    return out


def der_len(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(b)]) + b


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--read':
        with open(sys.argv[2], 'rb') as f:
            m, rest = decoder.decode(f.read(), asn1Spec=rfc4210.PKIMessage())
        if rest:
            raise SystemExit('trailing bytes')
        print(m['body'].getName())
        return
    names = [n.name for n in rfc4210.PKIBody.componentType.namedTypes]
    lines = ['# Made by make_messages.py (python3-pyasn1-modules); do not edit.', '']
    for number, name in enumerate(names):
        body = build_body(name)
        if body is None:
            der = message_raw(number, rev_rep() if name == 'rp' else rev_ann())
        else:
            der = message(body)
            decoder.decode(der, asn1Spec=rfc4210.PKIMessage())
        lines += [f'Name = {"genp" if name == "gen" else name}', f'Body = {number}', f'Der = {der.hex()}', '']
    for name, number, der in additions():
        lines += [f'Name = {"genp" if name == "gen" else name}', f'Body = {number}', f'Der = {der.hex()}', '']
    with open(os.path.join(HERE, 'messages.txt'), 'w') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
