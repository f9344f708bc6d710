#!/usr/bin/python3
"""Reads a DER PKIStatusInfo with python3-pyasn1-modules (rfc4210) and prints
one line: the status, the status strings joined by "|" and the numbers of the
failure bits that are set, as "status=2 strings=a|b bits=2,9". A field that
is absent prints as "-".

usage: read_status.py FILE
"""

import sys

from pyasn1.codec.der import decoder
from pyasn1_modules import rfc4210


def main():
    with open(sys.argv[1], 'rb') as f:
        der = f.read()
    info, rest = decoder.decode(der, asn1Spec=rfc4210.PKIStatusInfo())
    if rest:
        sys.exit('trailing bytes after the PKIStatusInfo')
    strings = '-'
    if info['statusString'].isValue:
        strings = '|'.join(str(s) for s in info['statusString'])
    bits = '-'
    if info['failInfo'].isValue:
        bits = ','.join(str(n) for n, bit in enumerate(info['failInfo']) if bit)
    print(f"status={int(info['status'])} strings={strings} bits={bits}")


if __name__ == '__main__':
    main()
