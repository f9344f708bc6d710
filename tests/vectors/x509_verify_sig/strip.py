"""Derives two certificates from those make_chains.sh made (asn1crypto):

- dsa_leaf_noparams.pem: dsa_leaf_full.pem with the domain parameters
  removed from its public-key algorithm (its signature no longer matches);
- leaf_badsig.pem, root_badsig.pem: leaf.pem and root.pem with the last
  byte of the signature flipped.
"""
import os

from asn1crypto import pem, x509


def load(name):
    with open(name, 'rb') as f:
        return x509.Certificate.load(pem.unarmor(f.read())[2])


def save(name, cert):
    with open(name, 'wb') as f:
        f.write(pem.armor('CERTIFICATE', cert.dump(force=True)))


dsa = load('dsa_leaf_full.pem')
tbs = dsa['tbs_certificate']
spki = tbs['subject_public_key_info']
spki['algorithm'] = {'algorithm': 'dsa'}
save('dsa_leaf_noparams.pem', dsa)

for name in ('leaf', 'root'):
    cert = load(name + '.pem')
    sig = bytearray(cert['signature_value'].native)
    sig[-1] ^= 0x01
    cert['signature_value'] = bytes(sig)
    save(name + '_badsig.pem', cert)
os.remove('dsa_leaf_full.pem')
