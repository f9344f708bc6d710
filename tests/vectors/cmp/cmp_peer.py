#!/usr/bin/python3
"""An independent CMP responder: reads a request (a DER PKIMessage made by
the toolkit) with python3-pyasn1-modules (rfc4210) and writes the response
the options ask for, built and protected here: a password-based MAC
computed over tests/support/builtin_hash.py (SHA-256 one-way function,
HMAC-SHA1, 500 rounds), a signature by RSA PKCS #1 v1.5 by modular power or
P-256 or Ed25519 with python3-ecdsa (the signer of tests/vectors/crmf/make_popo.py),
or none.

usage: cmp_peer.py REQUEST RESPONSE [key=value ...]
       cmp_peer.py --request ir|cr|kur|p10cr|rr|genm|error OUT [bad] [key=value ...]
       cmp_peer.py --read MESSAGE

The second form writes a request of its own: for ir, cr and kur one
CertReqMsg for the P-256 key of tests/vectors/crmf/p256_key.der with its
signature proof, the signature's last byte flipped with "bad"; the other
bodies are those of make_messages.py. Unprotected under a NULL-DN unless
protect=pbm (secret=HEX, sender the end entity's subject) or protect=sig
(signer=NAME, its certificate in extraCerts); a protected request carries
a transactionID and senderNonce. The third form prints the body's name and,
for a body with one, the first status: "ip 0", "error 2", "pkiconf".

  body=ip|cp|kup|rp|genp|pkiconf|pollRep|error   (default ip)
  protect=pbm|sig|none  secret=HEX  signer=NAME   (keys of pki/NAME_key.der)
  sender=NAME   the subject of pki/NAME_cert.der (default the signer's;
                the CA's for a MAC)
  kid=HEX|ski|none      senderKID (default: the signer's key identifier
                        for a signature, none for a MAC)
  extra=A,B,..  extraCerts     capubs=A,B,..  caPubs of an ip
  cert=NAME     the certificate delivered in an ip, cp or kup (with any
                status but rejection and waiting)
  responses=2   the CertResponse of an ip, cp or kup twice
  items=1       a genp with general information values
  status=N      pvno=N
  tid=req|HEX   transactionID (default the request's)
  recip=req|none|HEX    recipNonce (default the request's senderNonce)
"""
import os
import sys

from pyasn1.codec.der import decoder, encoder
from pyasn1.type import univ
from pyasn1_modules import rfc2459, rfc4210, rfc4211

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "crmf"))
import builtin_hash  # noqa: E402
import make_messages as mm  # noqa: E402
import rfc9480_schema as s9480  # noqa: E402
import make_popo  # noqa: E402

PBM = "1.2.840.113533.7.66.13"
SHA256 = "2.16.840.1.101.3.4.2.1"
HMAC_SHA1 = "1.3.6.1.5.5.8.1.2"
SKI = "2.5.29.14"


def pki_cert(name):
    with open(os.path.join(HERE, "pki", name + "_cert.der"), "rb") as f:
        return decoder.decode(f.read(), asn1Spec=rfc2459.Certificate())[0]


def ski(cert):
    for ext in cert["tbsCertificate"]["extensions"]:
        if str(ext["extnID"]) == SKI:
            return decoder.decode(bytes(ext["extnValue"]), asn1Spec=univ.OctetString())[0].asOctets()
    return None


def der_len(n):
    if n < 0x80:
        return bytes([n])
    size = (n.bit_length() + 7) // 8
    return bytes([0x80 | size]) + n.to_bytes(size, "big")


def protected_part(msg):
    inner = encoder.encode(msg["header"]) + encoder.encode(msg["body"])
    return b"\x30" + der_len(len(inner)) + inner


def pbm_alg():
    params = rfc4211.PBMParameter()
    params["salt"] = b"\x5a" * 16
    params["owf"] = mm.put(params["owf"], mm.algor(SHA256))
    params["iterationCount"] = 500
    params["mac"] = mm.put(params["mac"], mm.algor(HMAC_SHA1))
    alg = mm.algor(PBM)
    alg["parameters"] = univ.Any(encoder.encode(params))
    return alg


def pbm_value(data, secret):
    key = builtin_hash.new("sha256", secret + b"\x5a" * 16).digest()
    for _ in range(499):
        key = builtin_hash.new("sha256", key).digest()
    return builtin_hash.hmac("sha1", key, data)


def names(opts, key):
    return [n for n in opts.get(key, "").split(",") if n]


def cert_rep(opts, status):
    rep = rfc4210.CertRepMessage()
    for n in names(opts, "capubs"):
        rep["caPubs"].append(mm.cmp_cert(pki_cert(n)))
    r = rfc4210.CertResponse()
    r["certReqId"] = 0
    r["status"] = mm.pkisi(status)
    if "cert" in opts and status not in (2, 3):
        ck = r["certifiedKeyPair"]
        ck["certOrEncCert"]["certificate"] = mm.put(ck["certOrEncCert"]["certificate"], pki_cert(opts["cert"]))
    for _ in range(int(opts.get("responses", "1"))):
        rep["response"].append(r)
    return rep


def body_of(opts):
    name = opts.get("body", "ip")
    status = int(opts.get("status", "0"))
    if name in ("pkiconf", "pollRep"):
        return mm.build_body(name)
    # The module names the general response "gen".
    name = "gen" if name == "genp" else name
    b = rfc4210.PKIBody()
    comp = b.componentType[b.componentType.getPositionByName(name)].asn1Object
    if name in ("ip", "cp", "kup"):
        value = mm.put(comp, cert_rep(opts, status))
    elif name == "rp":
        rep = rfc4210.RevRepContent()
        rep["status"].append(mm.pkisi(status))
        value = mm.put(comp, rep)
    elif name == "gen":
        seq = rfc4210.GenRepContent()
        for itav in mm.genm_items() if opts.get("items") == "1" else []:
            seq.append(itav)
        value = mm.put(comp, seq)
    elif name == "error":
        e = rfc4210.ErrorMsgContent()
        e["pKIStatusInfo"] = mm.pkisi(2, "refused")
        e["errorCode"] = 1
        value = mm.put(comp, e)
    else:
        raise SystemExit("no body " + name)
    b[name] = value
    return b


def response(req, opts):
    protect = opts.get("protect", "sig")
    signer = opts.get("signer", "ra")
    sender = opts.get("sender", signer if protect == "sig" else "ca")
    h = rfc4210.PKIHeader()
    h["pvno"] = int(opts.get("pvno", "2"))
    h["sender"]["directoryName"] = mm.put(h["sender"]["directoryName"], pki_cert(sender)["tbsCertificate"]["subject"])
    h["recipient"] = req["header"]["sender"]
    if protect == "pbm":
        mm.setp(h, "protectionAlg", pbm_alg())
    elif protect == "sig":
        mm.setp(h, "protectionAlg", mm.algor(make_popo.sign("../cmp/pki/" + signer + "_key.der", b"")[0]))
    kid = opts.get("kid", "ski" if protect == "sig" else "none")
    if kid == "ski":
        kid_value = ski(pki_cert(signer))
    elif kid != "none":
        kid_value = bytes.fromhex(kid)
    else:
        kid_value = None
    if kid_value is not None:
        mm.setp(h, "senderKID", univ.OctetString(kid_value))
    for field, value in (("transactionID", opts.get("tid", "req")), ("recipNonce", opts.get("recip", "req"))):
        source = req["header"]["transactionID" if field == "transactionID" else "senderNonce"]
        if value == "req" and source.isValue:
            mm.setp(h, field, source)
        elif value not in ("req", "none"):
            mm.setp(h, field, univ.OctetString(bytes.fromhex(value)))
    mm.setp(h, "senderNonce", univ.OctetString(b"\xa5" * 16))
    m = rfc4210.PKIMessage()
    m["header"] = h
    m["body"] = body_of(opts)
    extra = names(opts, "extra")
    for n in extra:
        m["extraCerts"].append(mm.cmp_cert(pki_cert(n)))
    data = protected_part(m)
    if protect == "pbm":
        value = pbm_value(data, bytes.fromhex(opts.get("secret", "")))
    elif protect == "sig":
        value = make_popo.sign("../cmp/pki/" + signer + "_key.der", data)[1]
    else:
        value = None
    if value is not None:
        mm.setp(m, "protection", univ.BitString(hexValue=value.hex()))
    return encoder.encode(m)


def request_body(kind, bad):
    if kind not in ("ir", "cr", "kur"):
        return mm.build_body(kind)
    reqs = decoder.decode(make_popo.signed("p256_key.der", make_popo.cert_request("p256_key.der")),
                          asn1Spec=rfc4211.CertReqMessages())[0]
    if bad:
        sig = reqs[0]["popo"]["signature"]["signature"].asOctets()
        flipped = sig[:-1] + bytes([sig[-1] ^ 1])
        reqs[0]["popo"]["signature"]["signature"] = univ.BitString(hexValue=flipped.hex())
    b = rfc4210.PKIBody()
    b[kind] = mm.put(b.componentType[b.componentType.getPositionByName(kind)].asn1Object, reqs)
    return b


def request(kind, out, bad, opts):
    protect = opts.get("protect", "none")
    signer = opts.get("signer", "san")
    h = rfc4210.PKIHeader()
    h["pvno"] = 2
    null_dn = rfc2459.Name()
    null_dn[0] = rfc2459.RDNSequence()
    sender = {"pbm": pki_cert("ee"), "sig": pki_cert(signer)}.get(protect)
    h["sender"]["directoryName"] = mm.put(h["sender"]["directoryName"],
                                          sender["tbsCertificate"]["subject"] if sender else null_dn)
    h["recipient"]["directoryName"] = mm.put(h["recipient"]["directoryName"], null_dn)
    if protect != "none":
        mm.setp(h, "protectionAlg", pbm_alg() if protect == "pbm" else
                mm.algor(make_popo.sign("../cmp/pki/" + signer + "_key.der", b"")[0]))
        if protect == "sig":
            mm.setp(h, "senderKID", univ.OctetString(ski(sender)))
        mm.setp(h, "transactionID", univ.OctetString(os.urandom(16)))
        mm.setp(h, "senderNonce", univ.OctetString(os.urandom(16)))
    m = rfc4210.PKIMessage()
    m["header"] = h
    m["body"] = request_body(kind, bad)
    if protect == "sig":
        m["extraCerts"].append(mm.cmp_cert(sender))
        value = make_popo.sign("../cmp/pki/" + signer + "_key.der", protected_part(m))[1]
        mm.setp(m, "protection", univ.BitString(hexValue=value.hex()))
    elif protect == "pbm":
        value = pbm_value(protected_part(m), bytes.fromhex(opts.get("secret", "")))
        mm.setp(m, "protection", univ.BitString(hexValue=value.hex()))
    with open(out, "wb") as f:
        f.write(encoder.encode(m))


def tlv(data, i):
    """(tag byte, start of the content, end) of the DER value at i."""
    n = data[i + 1]
    start = i + 2
    if n & 0x80:
        size = n & 0x7F
        n = int.from_bytes(data[start:start + size], "big")
        start += size
    return data[i], start, start + n


def read(path):
    with open(path, "rb") as f:
        der = f.read()
    _, start, _ = tlv(der, 0)
    _, _, header_end = tlv(der, start)
    tag, body_start, body_end = tlv(der, header_end)
    if tag == 0xA0 | 12:
        # The installed module's CertId takes no GeneralName; rp is read with
        # the schema beside this script.
        name = "rp"
        body = decoder.decode(der[body_start:body_end], asn1Spec=s9480.RevRepContent())[0]
    else:
        m = decoder.decode(der, asn1Spec=rfc4210.PKIMessage())[0]
        name = m["body"].getName()
        body = m["body"][name]
    if name in ("ip", "cp", "kup"):
        status = body["response"][0]["status"]["status"]
    elif name == "rp":
        status = body["status"][0]["status"]
    elif name == "error":
        status = body["pKIStatusInfo"]["status"]
    else:
        return name
    return "%s %d" % (name, int(status))


def main():
    if sys.argv[1] == "--request":
        rest = sys.argv[4:]
        request(sys.argv[2], sys.argv[3], "bad" in rest, dict(a.split("=", 1) for a in rest if "=" in a))
        return
    if sys.argv[1] == "--read":
        print(read(sys.argv[2]))
        return
    with open(sys.argv[1], "rb") as f:
        req, rest = decoder.decode(f.read(), asn1Spec=rfc4210.PKIMessage())
    if rest:
        sys.exit("trailing bytes after the request")
    opts = dict(a.split("=", 1) for a in sys.argv[3:])
    der = response(req, opts)
    with open(sys.argv[2], "wb") as f:
        f.write(der)
    print(req["body"].getName())


if __name__ == "__main__":
    main()
