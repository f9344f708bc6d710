#!/usr/bin/python3
"""Reads a DER PKIHeader with python3-pyasn1-modules (rfc4210) and prints
one line: its version, the number of entries of sender and recipient, and
each generalInfo entry as its type and the DER of its value, as
"pvno=2 sender=0 recipient=1 geninfo=1.3.6.1.5.5.7.4.13:0500".

usage: read_header.py FILE
"""

import sys

from pyasn1.codec.der import decoder, encoder
from pyasn1_modules import rfc4210


def entries(name):
    return len(name['directoryName'][0])


def main():
    with open(sys.argv[1], 'rb') as f:
        der = f.read()
    hdr, rest = decoder.decode(der, asn1Spec=rfc4210.PKIHeader())
    if rest:
        sys.exit('trailing bytes after the PKIHeader')
    info = []
    if hdr['generalInfo'].isValue:
        for itav in hdr['generalInfo']:
            value = itav['infoValue']
            info.append(str(itav['infoType']) + ':' + (encoder.encode(value).hex() if value.isValue else '-'))
    print(f"pvno={int(hdr['pvno'])} sender={entries(hdr['sender'])} recipient={entries(hdr['recipient'])} "
          f"geninfo={','.join(info) or '-'}")


if __name__ == '__main__':
    main()
