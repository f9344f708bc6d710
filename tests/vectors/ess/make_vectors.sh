#!/bin/sh
# Makes the signing-certificate fixtures with GnuTLS's certtool: a root, an
# intermediate it issues and a signer the intermediate issues (DER), and
# digests.txt, each certificate's SHA-1, SHA-256 and SHA-384 over its DER
# from the interpreter's built-in digests. Run in this folder; the outputs
# are kept, so the tests never run the tools.
set -e
cat > root.tmpl <<T
cn = "ESS Root"
serial = 100
expiration_days = 4000
ca
cert_signing_key
T
cat > inter.tmpl <<T
cn = "ESS Intermediate"
serial = 200
expiration_days = 4000
ca
cert_signing_key
T
cat > signer.tmpl <<T
cn = "ESS Signer"
serial = 300
expiration_days = 4000
signing_key
T
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile root_key.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile inter_key.pem
certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile signer_key.pem
certtool --generate-self-signed --load-privkey root_key.pem --template root.tmpl --outfile root.pem
certtool --generate-certificate --load-privkey inter_key.pem --load-ca-certificate root.pem \
  --load-ca-privkey root_key.pem --template inter.tmpl --outfile inter.pem
certtool --generate-certificate --load-privkey signer_key.pem --load-ca-certificate inter.pem \
  --load-ca-privkey inter_key.pem --template signer.tmpl --outfile signer.pem
for n in root inter signer; do
  certtool -i --infile $n.pem --outder --outfile $n.der
done
rm -f root.tmpl inter.tmpl signer.tmpl root.pem inter.pem signer.pem root_key.pem inter_key.pem signer_key.pem
/usr/bin/python3 - <<'P'
import sys
sys.path.insert(0, "../../support")
import builtin_hash
with open("digests.txt", "w") as f:
    f.write("# Made by make_vectors.sh: digests of each certificate's DER (tests/support/builtin_hash.py).\n")
    for n in ("signer", "inter", "root"):
        der = open(n + ".der", "rb").read()
        f.write("\nName = %s\n" % n)
        for alg in ("sha1", "sha256", "sha384"):
            f.write("%s = %s\n" % (alg.upper(), builtin_hash.new(alg, der).hexdigest()))
P
