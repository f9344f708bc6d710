# Writes rfc9180.txt from the RFC 9180 Appendix A listing (one "[A.s.m]"
# section per case, "name = value" lines, "encryption:" and "export:" lines).
# Run: python3 convert_rfc9180.py LISTING > rfc9180.txt
import sys

FIELDS = [('info', 'Info'), ('ikmE', 'IkmE'), ('pkEm', 'PkEm'), ('skEm', 'SkEm'), ('ikmR', 'IkmR'),
          ('pkRm', 'PkRm'), ('skRm', 'SkRm'), ('ikmS', 'IkmS'), ('pkSm', 'PkSm'), ('skSm', 'SkSm'),
          ('psk', 'PSK'), ('psk_id', 'PSKID'), ('enc', 'Enc'), ('shared_secret', 'SharedSecret')]


def items(rest):
    return dict((k.strip(), v.strip()) for k, v in (kv.split('=', 1) for kv in rest.split(',')))


def cases(lines):
    case = None
    for line in lines:
        line = line.strip()
        if line.startswith('['):
            if case:
                yield case
            case = {'title': line, 'fields': {}, 'enc': [], 'exp': []}
        elif case is None or not line or line.startswith('#'):
            continue
        elif line.startswith('encryption:'):
            case['enc'].append(items(line[len('encryption:'):]))
        elif line.startswith('export:'):
            case['exp'].append(items(line[len('export:'):]))
        else:
            k, v = line.split('=', 1)
            case['fields'][k.strip()] = v.strip()
    if case:
        yield case


def out(key, value):
    print(("%s = %s" % (key, value)).rstrip())


def main(path):
    print('# RFC 9180 Appendix A: every suite in every mode (A.s.1 base, .2 PSK, .3 auth,')
    print('# .4 auth-PSK). Keys are derived from the Ikm values; the sender encapsulates')
    print('# with IkmE. Seal.N / Aad.N: the message of sequence number N (plaintext PT);')
    print('# Export.N of ExportLength.N bytes with ExportContext.N. Written by')
    print('# convert_rfc9180.py from the RFC\'s listing.')
    for c in cases(open(path)):
        f = c['fields']
        print()
        print('Name = ' + c['title'].replace('[', '').replace(']', ''))
        print('Suite = %s,%s,%s' % (f['kem_id'], f['kdf_id'], f['aead_id']))
        print('Mode = ' + f['mode'])
        for src, dst in FIELDS:
            if src in f:
                out(dst, f[src])
        pts = {e['pt'] for e in c['enc']}
        assert len(pts) <= 1, c['title']
        if pts:
            print('PT = ' + pts.pop())
        for e in c['enc']:
            out('Aad.' + e['seq'], e['aad'])
            out('Seal.' + e['seq'], e['ct'])
        for i, x in enumerate(c['exp']):
            out('ExportContext.%d' % i, x['exporter_context'])
            out('ExportLength.%d' % i, x['L'])
            out('Export.%d' % i, x['exported_value'])


main(sys.argv[1])
