#!/usr/bin/env python3
"""Parses every ASN.1 form the key encoders write with python3-asn1crypto.

usage: check_encoder_forms.py PROGRAM FOLDER

PROGRAM (encoder_forms) writes a key of each type in each form its encoder
rows offer, with a manifest line per file, into FOLDER. Each file must parse
as the structure its form names, with nothing left over and nothing a
stricter decoder would write otherwise (the DER asn1crypto writes back is the
file's), under the PEM label of its form; the algorithm identifiers must be
the key type's. The forms that carry a choice of their own (RSA-PSS
restrictions, explicit EC parameters, the X25519 and X448 keys, encrypted
blocks) are checked for that choice.
"""
import os
import re
import shutil
import subprocess
import sys

import base64

from asn1crypto import algos, core, keys

ALGORITHM = {
    'RSA': '1.2.840.113549.1.1.1',
    'RSA-PSS': '1.2.840.113549.1.1.10',
    'DH': '1.2.840.113549.1.3.1',
    'DHX': '1.2.840.10046.2.1',
    'DSA': '1.2.840.10040.4.1',
    'EC': '1.2.840.10045.2.1',
    'SM2': '1.2.840.10045.2.1',
    'X25519': '1.3.101.110',
    'X448': '1.3.101.111',
    'ED25519': '1.3.101.112',
    'ED448': '1.3.101.113',
}
RAW_KEY_LENGTH = {'X25519': 32, 'X448': 56, 'ED25519': 32, 'ED448': 57}
TYPE_SPECIFIC = {'type-specific', 'rsa', 'pkcs1', 'ec', 'X9.62', 'dh', 'pkcs3', 'dhx', 'X9.42', 'dsa'}

class DsaPublicKey(core.Sequence):
    """A DSA public key's own structure, its parameters beside it."""
    _fields = [('public_key', core.Integer), ('p', core.Integer), ('q', core.Integer), ('g', core.Integer)]


def dh_classes(parameters):
    """PKCS #8 and public-key info of a DH key, which asn1crypto's own
    classes do not know: the key an INTEGER inside the octets."""

    class Algorithm(core.Sequence):
        _fields = [('algorithm', core.ObjectIdentifier), ('parameters', parameters)]

    class PrivateKeyInfo(core.Sequence):
        _fields = [('version', core.Integer), ('private_key_algorithm', Algorithm), ('private_key', core.OctetString)]

    class PublicKeyInfo(core.Sequence):
        _fields = [('algorithm', Algorithm), ('public_key', core.OctetBitString)]

    return PrivateKeyInfo, PublicKeyInfo


DH_CLASSES = {'DH': dh_classes(algos.DHParameters), 'DHX': dh_classes(keys.DomainParameters)}


class Fault(Exception):
    pass


# (key type, selection) of a type-specific form: its structure and PEM label.
OWN_STRUCTURE = {
    ('RSA', 'keypair'): (keys.RSAPrivateKey, 'RSA PRIVATE KEY'),
    ('RSA', 'public'): (keys.RSAPublicKey, 'RSA PUBLIC KEY'),
    ('RSA-PSS', 'keypair'): (keys.RSAPrivateKey, 'RSA-PSS PRIVATE KEY'),
    ('RSA-PSS', 'public'): (keys.RSAPublicKey, 'RSA-PSS PUBLIC KEY'),
    ('EC', 'keypair'): (keys.ECPrivateKey, 'EC PRIVATE KEY'),
    ('EC', 'parameters'): (keys.ECDomainParameters, 'EC PARAMETERS'),
    ('SM2', 'keypair'): (keys.ECPrivateKey, 'SM2 PRIVATE KEY'),
    ('SM2', 'parameters'): (keys.ECDomainParameters, 'SM2 PARAMETERS'),
    ('DSA', 'keypair'): (keys.DSAPrivateKey, 'DSA PRIVATE KEY'),
    ('DSA', 'public'): (DsaPublicKey, 'DSA PUBLIC KEY'),
    ('DSA', 'parameters'): (keys.DSAParams, 'DSA PARAMETERS'),
    ('DH', 'parameters'): (algos.DHParameters, 'DH PARAMETERS'),
    ('DHX', 'parameters'): (keys.DomainParameters, 'X9.42 DH PARAMETERS'),
}


class Form:
    def __init__(self, line, folder):
        (self.file, self.sample, self.type, self.output, self.structure, self.selection,
         cipher) = line.split()
        self.asked_cipher = cipher == 'encrypted'
        with open(os.path.join(folder, self.file), 'rb') as f:
            self.data = f.read()


def fault(form, text):
    raise Fault('%s: %s' % (form.file, text))


# RFC 5915: an EC private key is as wide as the group order, leading zeros
# kept; asn1crypto writes it back without them unless told its width.
EC_KEY_WIDTH = {'p256': 32, 'p256-explicit': 32, 'sm2': 32, 'p384': 48}


def pin_ec_width(form, ec_private_key):
    field = ec_private_key['private_key']
    if len(field.contents) != EC_KEY_WIDTH[form.sample]:
        fault(form, 'an EC private key of %d bytes' % len(field.contents))
    field.set_encoded_width(EC_KEY_WIDTH[form.sample])


def load(form, cls, der, prepare=None):
    obj = cls.load(der, strict=True)
    obj.native  # every field decoded
    if prepare is not None:
        prepare(obj)
    if obj.dump(force=True) != der:
        fault(form, 'does not re-encode to its own bytes as %s' % cls.__name__)
    return obj


def check_algorithm(form, alg):
    oid = alg['algorithm'].dotted
    if oid != ALGORITHM[form.type]:
        fault(form, 'algorithm %s, not %s' % (oid, ALGORITHM[form.type]))
    params = alg['parameters']
    if form.sample == 'rsa-pss-restricted':
        pss = params.native if isinstance(params, algos.RSASSAPSSParams) else None
        if (pss is None or pss['hash_algorithm']['algorithm'] != 'sha256'
                or pss['mask_gen_algorithm']['parameters']['algorithm'] != 'sha256' or pss['salt_length'] != 32):
            fault(form, 'restricted RSA-PSS parameters are %r' % params.native)
    elif form.type == 'RSA-PSS' and params.native is not None:
        fault(form, 'an unrestricted RSA-PSS key writes parameters')
    elif form.type in ('EC', 'SM2'):
        check_curve(form, params)
    elif form.type in RAW_KEY_LENGTH and alg.contents != alg['algorithm'].dump():
        fault(form, 'RFC 8410 algorithm identifiers have no parameters')


def check_curve(form, params):
    want = 'specified' if form.sample == 'p256-explicit' else 'named'
    if params.name != want:
        fault(form, 'EC parameters are %s, not %s' % (params.name, want))
    if want == 'specified' and params.chosen['field_id']['field_type'].native != 'prime_field':
        fault(form, 'explicit parameters without a prime field')


def check_private_key_info(form, der):
    prepare = (lambda i: pin_ec_width(form, i['private_key'].parsed)) if form.type in ('EC', 'SM2') else None
    info = load(form, DH_CLASSES[form.type][0] if form.type in DH_CLASSES else keys.PrivateKeyInfo, der, prepare)
    check_algorithm(form, info['private_key_algorithm'])
    if form.type in DH_CLASSES:
        load(form, core.Integer, info['private_key'].native)
    if form.type in RAW_KEY_LENGTH:
        # CurvePrivateKey: the raw key as an OCTET STRING inside the octets.
        raw = load(form, core.OctetString, info['private_key'].contents)
        if len(raw.native) != RAW_KEY_LENGTH[form.type]:
            fault(form, 'private key of %d bytes' % len(raw.native))


def check_encrypted_private_key_info(form, der):
    info = load(form, keys.EncryptedPrivateKeyInfo, der)
    alg = info['encryption_algorithm']
    if alg['algorithm'].native != 'pbes2' or alg.kdf != 'pbkdf2' or alg.encryption_cipher != 'aes':
        fault(form, 'encrypted as %r' % alg.native)
    if alg.key_length != 32:
        fault(form, 'a key of %d bytes, not AES-256' % alg.key_length)


def check_public_key_info(form, der):
    info = load(form, DH_CLASSES[form.type][1] if form.type in DH_CLASSES else keys.PublicKeyInfo, der)
    check_algorithm(form, info['algorithm'])
    if form.type in DH_CLASSES:
        load(form, core.Integer, info['public_key'].native)
    if form.type in RAW_KEY_LENGTH and len(info['public_key'].native) != RAW_KEY_LENGTH[form.type]:
        fault(form, 'public key of %d bytes' % len(info['public_key'].native))


def check_own_structure(form, der):
    key = (form.type, form.selection)
    if key not in OWN_STRUCTURE:
        fault(form, 'no type-specific %s form is known for %s' % (form.selection, form.type))
    prepare = (lambda k: pin_ec_width(form, k)) if key[0] in ('EC', 'SM2') and key[1] == 'keypair' else None
    obj = load(form, OWN_STRUCTURE[key][0], der, prepare)
    if form.type in ('EC', 'SM2'):
        check_curve(form, obj if form.selection == 'parameters' else obj['parameters'])


def expected_label(form, encrypted):
    if form.structure == 'EncryptedPrivateKeyInfo' or (form.structure == 'PrivateKeyInfo' and encrypted):
        return 'ENCRYPTED PRIVATE KEY'
    if form.structure == 'PrivateKeyInfo':
        return 'PRIVATE KEY'
    if form.structure == 'SubjectPublicKeyInfo':
        return 'PUBLIC KEY'
    return OWN_STRUCTURE.get((form.type, form.selection), (None, None))[1]


PEM_BLOCK = re.compile(r'\A-----BEGIN ([^\n]+)-----\n(.*?)-----END \1-----\n\Z', re.S)


def unarmor(form, data):
    """A PEM block's label, headers and body; labels such as "X9.42 DH
    PARAMETERS" are beyond asn1crypto's own reader."""
    m = PEM_BLOCK.match(data.decode('ascii'))
    if m is None:
        fault(form, 'not one PEM block')
    label, text = m.group(1), m.group(2)
    headers = {}
    if '\n\n' in text:
        head, text = text.split('\n\n', 1)
        for line in head.split('\n'):
            key, _, value = line.partition(': ')
            headers[key] = value
    lines = text.split('\n')[:-1]
    if any(len(line) > 64 for line in lines):
        fault(form, 'PEM lines longer than 64 characters')
    return label, headers, base64.b64decode(''.join(lines), validate=True)


DEK_INFO = re.compile(r'^AES-256-CBC,[0-9A-F]{32}$')


def check(form, plain_of):
    der = form.data
    pkcs8_encrypted = form.asked_cipher and form.structure in ('PrivateKeyInfo', 'EncryptedPrivateKeyInfo')
    if form.output == 'pem':
        label, headers, der = unarmor(form, form.data)
        want = expected_label(form, pkcs8_encrypted)
        if label != want:
            fault(form, 'PEM label %r, not %r' % (label, want))
        if 'Proc-Type' in headers:
            # A type-specific block under a cipher: encrypted by the PEM
            # layer, which encoder_forms has already read back.
            if not form.asked_cipher or form.structure not in TYPE_SPECIFIC:
                fault(form, 'an encrypted block that no cipher asked for')
            if headers['Proc-Type'] != '4,ENCRYPTED' or not DEK_INFO.match(headers.get('DEK-Info', '')):
                fault(form, 'encryption headers %r' % dict(headers))
            if len(der) % 16 != 0 or len(der) <= len(unarmor(form, plain_of(form))[2]):
                fault(form, 'an encrypted body of %d bytes' % len(der))
            return 'encrypted PEM'
        if form.asked_cipher and form.structure in TYPE_SPECIFIC:
            fault(form, 'a type-specific PEM block left plain under a cipher')
    elif form.asked_cipher and not pkcs8_encrypted and form.data != plain_of(form):
        # DER has no encryption of its own but PKCS#8's.
        fault(form, 'a cipher changed a DER form that has no encryption')
    if form.structure == 'EncryptedPrivateKeyInfo' or pkcs8_encrypted:
        if not form.asked_cipher:
            fault(form, 'written encrypted without a cipher')
        check_encrypted_private_key_info(form, der)
    elif form.structure == 'PrivateKeyInfo':
        check_private_key_info(form, der)
    elif form.structure == 'SubjectPublicKeyInfo':
        check_public_key_info(form, der)
    elif form.structure in TYPE_SPECIFIC:
        check_own_structure(form, der)
    else:
        fault(form, 'structure %s is not known here' % form.structure)
    return form.structure


# What each sample must have been written as at least.
REQUIRED = [('der', 'PrivateKeyInfo', 'keypair', False), ('pem', 'PrivateKeyInfo', 'keypair', False),
            ('der', 'EncryptedPrivateKeyInfo', 'keypair', True), ('pem', 'EncryptedPrivateKeyInfo', 'keypair', True),
            ('der', 'SubjectPublicKeyInfo', 'public', False), ('pem', 'SubjectPublicKeyInfo', 'public', False)]
# Encrypted type-specific PEM of public keys and parameters.
REQUIRED_ENCRYPTED_PEM = {('rsa', 'public'), ('dsa', 'public'), ('dsa', 'parameters'), ('dh', 'parameters'),
                          ('dhx', 'parameters'), ('p256', 'parameters'), ('p256-explicit', 'parameters')}


def main(program, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    made = subprocess.run([program, folder], stdin=subprocess.DEVNULL)
    if made.returncode != 0:
        print('%s failed (%d)' % (program, made.returncode))
        return 1
    with open(os.path.join(folder, 'manifest.txt')) as f:
        forms = [Form(line, folder) for line in f if line.strip()]
    if not forms:
        print('no forms were written')
        return 1
    by_name = {(f.sample, f.output, f.structure, f.selection, f.asked_cipher): f for f in forms}

    def plain_of(form):
        twin = by_name.get((form.sample, form.output, form.structure, form.selection, False))
        if twin is None:
            fault(form, 'no plain twin')
        return twin.data

    bad = 0
    seen = set()
    for form in forms:
        try:
            kind = check(form, plain_of)
            seen.add((form.sample, form.output, form.structure, form.selection, form.asked_cipher))
            if kind == 'encrypted PEM':
                seen.add((form.sample, 'encrypted PEM', form.selection))
        except Fault as e:
            print(e)
            bad += 1
        except Exception as e:  # asn1crypto's own refusals
            print('%s: asn1crypto cannot parse it as %s: %s' % (form.file, form.structure, e))
            bad += 1
    samples = sorted({f.sample for f in forms})
    for sample in samples:
        for output, structure, selection, cipher in REQUIRED:
            if (sample, output, structure, selection, cipher) not in seen:
                print('%s: no %s %s of the %s was written' % (sample, output, structure, selection))
                bad += 1
    for sample, selection in sorted(REQUIRED_ENCRYPTED_PEM):
        if (sample, 'encrypted PEM', selection) not in seen:
            print('%s: no encrypted type-specific PEM of the %s was written' % (sample, selection))
            bad += 1
    print('%d forms of %d keys parsed, %d faults' % (len(forms), len(samples), bad))
    return 1 if bad else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
