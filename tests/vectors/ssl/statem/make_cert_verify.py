#!/usr/bin/python3
"""Writes cert_verify.txt from the RFC 8448 trace file, given its folder:

    make_cert_verify.py /path/to/tls13-rfc8448 > cert_verify.txt

One block per section whose server signs a CertificateVerify: the messages
the signature covers, the CertificateVerify itself and the signed content
(64 spaces, the context string, a zero byte and the transcript hash) as the
trace prints it.
"""
import sys

SECTIONS = {
    'Simple_1RTT_Handshake': 'simple 1-RTT',
    'Client_Authentication_Handshake': 'client authentication',
}
KEYS = [('ClientHello', 'Record_ClientHello_1'), ('ServerHello', 'Message_ServerHello'),
        ('EncryptedExtensions', 'Message_EncryptedExtensions'),
        ('CertificateRequest', 'Message_CertificateRequest'),
        ('Certificate', 'Message_Server_Certificate'),
        ('CertificateVerify', 'Message_Server_CertificateVerify'),
        ('MessageToSign', 'Server_MessageToSign')]


def sections(path):
    out, name = {}, None
    for line in open(path):
        line = line.strip()
        if line.startswith('['):
            name = line[1:-1]
            out[name] = {}
        elif '=' in line and name:
            k, v = line.split('=', 1)
            out[name][k.strip()] = v.strip()
    return out


def main():
    secs = sections(sys.argv[1] + '/transcripts.vec')
    print('# RFC 8448: the server CertificateVerify of sections 3 and 6, the')
    print('# messages it covers and the content it signs. Made by make_cert_verify.py.')
    for sec, name in SECTIONS.items():
        s = secs[sec]
        print()
        print('Name = ' + name)
        for key, src in KEYS:
            if src not in s:
                continue
            v = s[src].lower()
            if src.startswith('Record_'):
                v = v[10:]  # the record header
            print('%s = %s' % (key, v))


main()
