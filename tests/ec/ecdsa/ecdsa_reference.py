#!/usr/bin/python3
"""An ECDSA reference apart from the toolkit, on python3 integers alone: affine
arithmetic over the NIST prime and binary curves, the deterministic nonce of
RFC 6979 section 3.2 on the interpreter's built-in digests, signing and verification.

    ecdsa_reference.py check SIGS KEYS...
        checks every typed value of a signature file (K, R, S; Curve, Digest,
        Message) and of its key files (x, Ux, Uy): U = x*G, K the nonce the
        procedure gives, R and S the signature, and (R, S) verifying (a record
        may give K alone). Names every mismatch and exits 1 if there is one.
    ecdsa_reference.py check-given-k SIGS
        the same for records that carry their key (x, Ux, Uy) and a nonce K
        of their own: U = x*G, R the x-coordinate of K*G, S the signature
        with K, and (R, S) verifying.
    ecdsa_reference.py print
        prints signatures this reference computes with keys of its own (from
        SHA-256 of a label), every curve, digest and message; the printout is
        tests/vectors/ecdsa/ecdsa_reference.txt.
    ecdsa_reference.py check-printout FILE PART PARTS
        compares FILE with that printout in PARTS parts that can run side by
        side (PART from 0): part i computes every PARTS-th curve from curve i.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

VECTORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vectors")

DIGESTS = ("SHA1", "SHA224", "SHA256", "SHA384", "SHA512")
MESSAGES = ("sample", "test")

# The binary curves that tests/vectors/ec/binary_curves.txt does not carry,
# from FIPS 186-4 appendix D.1.3; each is checked on loading (G on the curve,
# n*G the neutral element), so a typing error cannot pass.
MORE_BINARY = """
Name = B-233
poly = 233,74,0
a = 1
b = 0066647EDE6C332C7F8C0923BB58213B333B20E9CE4281FE115F7D8F90AD
Gx = 00FAC9DFCBAC8313BB2139F1BB755FEF65BC391F8B36F8F8EB7371FD558B
Gy = 01006A08A41903350678E58528BEBF8A0BEFF867A7CA36716F7E01F81052
n = 01000000000000000000000000000013E974E72F8A6922031D2603CFE0D7
h = 2

Name = K-283
poly = 283,12,7,5,0
a = 0
b = 1
Gx = 0503213F78CA44883F1A3B8162F188E553CD265F23C1567A16876913B0C2AC2458492836
Gy = 01CCDA380F1C9E318D90F95D07E5426FE87E45C0E8184698E45962364E34116177DD2259
n = 01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE9AE2ED07577265DFF7F94451E061E163C61
h = 4

Name = B-283
poly = 283,12,7,5,0
a = 1
b = 027B680AC8B8596DA5A4AF8A19A0303FCA97FD7645309FA2A581485AF6263E313B79A2F5
Gx = 05F939258DB7DD90E1934F8C70B0DFEC2EED25B8557EAC9C80E2E198F8CDBECD86B12053
Gy = 03676854FE24141CB98FE6D4B20D02B4516FF702350EDDB0826779C813F0DF45BE8112F4
n = 03FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEF90399660FC938A90165B042A7CEFADB307
h = 2

Name = K-409
poly = 409,87,0
a = 0
b = 1
Gx = 0060F05F658F49C1AD3AB1890F7184210EFD0987E307C84C27ACCFB8F9F67CC2C460189EB5AAAA62EE222EB1B35540CFE9023746
Gy = 01E369050B7C4E42ACBA1DACBF04299C3460782F918EA427E6325165E9EA10E3DA5F6C42E9C55215AA9CA27A5863EC48D8E0286B
n = 7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE5F83B2D4EA20400EC4557D5ED3E3E7CA5B4B5C83B8E01E5FCF
h = 4

Name = B-409
poly = 409,87,0
a = 1
b = 0021A5C2C8EE9FEB5C4B9A753B7B476B7FD6422EF1F3DD674761FA99D6AC27C8A9A197B272822F6CD57A55AA4F50AE317B13545F
Gx = 015D4860D088DDB3496B0C6064756260441CDE4AF1771D4DB01FFE5B34E59703DC255A868A1180515603AEAB60794E54BB7996A7
Gy = 0061B1CFAB6BE5F32BBFA78324ED106A7636B9C5A7BD198D0158AA4F5488D08F38514F1FDF4B4F40D2181B3681C364BA0273C706
n = 010000000000000000000000000000000000000000000000000001E2AAD6A612F33307BE5FA47C3C9E052F838164CD37D9A21173
h = 2

Name = K-571
poly = 571,10,5,2,0
a = 0
b = 1
Gx = 026EB7A859923FBC82189631F8103FE4AC9CA2970012D5D46024804801841CA44370958493B205E647DA304DB4CEB08CBBD1BA39494776FB988B47174DCA88C7E2945283A01C8972
Gy = 0349DC807F4FBF374F4AEADE3BCA95314DD58CEC9F307A54FFC61EFC006D8A2C9D4979C0AC44AEA74FBEBBB9F772AEDCB620B01A7BA7AF1B320430C8591984F601CD4C143EF1C7A3
n = 020000000000000000000000000000000000000000000000000000000000000000000000131850E1F19A63E4B391A8DB917F4138B630D84BE5D639381E91DEB45CFE778F637C1001
h = 4
"""

CURVE_ORDER = ("P-192", "P-224", "P-256", "P-384", "P-521", "K-163", "K-233", "K-283", "K-409",
               "K-571", "B-163", "B-233", "B-283", "B-409", "B-571")


def parse(lines, where):
    """The test-vector format: blank-line separated records of "Key = value"."""
    cases, cur = [], {}
    for no, line in enumerate(lines, 1):
        line = line.strip()
        if line.startswith("#"):
            continue
        if not line:
            if cur:
                cases.append(cur)
            cur = {}
            continue
        key, _, value = line.partition(" = ")
        cur.setdefault("_where", "%s:%d" % (where, no))
        cur[key.strip()] = value.strip()
    if cur:
        cases.append(cur)
    return cases


def read(path):
    with open(path) as f:
        return parse(f.read().splitlines(), os.path.basename(path))


class PrimeCurve:
    def __init__(self, c):
        self.name = c["Name"]
        self.p, self.a, self.b = (int(c[k], 16) for k in ("p", "a", "b"))
        self.g = (int(c["Gx"], 16), int(c["Gy"], 16))
        self.n = int(c["n"], 16)

    def on_curve(self, pt):
        x, y = pt
        return (y * y - x * x * x - self.a * x - self.b) % self.p == 0

    def add(self, p1, p2):
        if p1 is None:
            return p2
        if p2 is None:
            return p1
        p = self.p
        (x1, y1), (x2, y2) = p1, p2
        if x1 == x2:
            if (y1 + y2) % p == 0:
                return None
            lam = (3 * x1 * x1 + self.a) * pow(2 * y1, -1, p) % p
        else:
            lam = (y2 - y1) * pow(x2 - x1, -1, p) % p
        x3 = (lam * lam - x1 - x2) % p
        return x3, (lam * (x1 - x3) - y1) % p


class BinaryCurve:
    """y^2 + xy = x^3 + ax^2 + b over GF(2^m), field elements as integers
    whose bits are the polynomial's coefficients."""

    def __init__(self, c):
        self.name = c["Name"]
        exps = [int(e) for e in c["poly"].split(",")]
        self.m, self.low = exps[0], exps[1:]
        self.poly = sum(1 << e for e in exps)
        self.mask = (1 << self.m) - 1
        self.a, self.b = int(c["a"], 16), int(c["b"], 16)
        self.g = (int(c["Gx"], 16), int(c["Gy"], 16))
        self.n = int(c["n"], 16)

    def reduce(self, v):
        # x^m is the sum of the polynomial's lower terms: fold the high part
        # down onto them until nothing lies at or above x^m.
        while v >> self.m:
            hi = v >> self.m
            v &= self.mask
            for e in self.low:
                v ^= hi << e
        return v

    def mul(self, u, v):
        # Four bits of v at a time against the sixteen multiples of u.
        table = [0] * 16
        for i in range(1, 16):
            table[i] = table[i >> 1] << 1 if i % 2 == 0 else table[i - 1] ^ u
        acc, shift = 0, 0
        while v:
            acc ^= table[v & 15] << shift
            v >>= 4
            shift += 4
        return self.reduce(acc)

    def inv(self, u):
        # Extended Euclid over GF(2)[x].
        r0, r1, s0, s1 = self.poly, u, 0, 1
        while r1:
            d = r0.bit_length() - r1.bit_length()
            if d < 0:
                r0, r1, s0, s1 = r1, r0, s1, s0
                continue
            r0 ^= r1 << d
            s0 ^= s1 << d
            if r0.bit_length() < r1.bit_length():
                r0, r1, s0, s1 = r1, r0, s1, s0
        assert r0 == 1
        return self.reduce(s0)

    def on_curve(self, pt):
        x, y = pt
        xx = self.mul(x, x)
        return self.mul(y, y) ^ self.mul(x, y) ^ self.mul(xx, x) ^ self.mul(self.a, xx) ^ self.b == 0

    def add(self, p1, p2):
        if p1 is None:
            return p2
        if p2 is None:
            return p1
        (x1, y1), (x2, y2) = p1, p2
        if x1 == x2:
            if y2 == x1 ^ y1 or x1 == 0:
                return None
            lam = x1 ^ self.mul(y1, self.inv(x1))
            x3 = self.mul(lam, lam) ^ lam ^ self.a
            return x3, self.mul(x1, x1) ^ self.mul(lam ^ 1, x3)
        lam = self.mul(y1 ^ y2, self.inv(x1 ^ x2))
        x3 = self.mul(lam, lam) ^ lam ^ x1 ^ x2 ^ self.a
        return x3, self.mul(lam, x1 ^ x3) ^ x3 ^ y1


def times(curve, k, pt):
    acc = None
    for bit in bin(k)[2:]:
        acc = curve.add(acc, acc)
        if bit == "1":
            acc = curve.add(acc, pt)
    return acc


def load_curves():
    curves = {}
    for c in read(os.path.join(VECTORS, "ec", "prime_curves.txt")):
        curves[c["Name"]] = PrimeCurve(c)
    for c in read(os.path.join(VECTORS, "ec", "binary_curves.txt")) + parse(
            MORE_BINARY.splitlines(), "MORE_BINARY"):
        curves[c["Name"]] = BinaryCurve(c)
    for name in CURVE_ORDER:
        cv = curves[name]
        if not cv.on_curve(cv.g) or times(cv, cv.n, cv.g) is not None:
            sys.exit("%s: the base point or its order is wrong" % name)
    return curves


def hash_of(digest, msg):
    return builtin_hash.new(digest, msg).digest()


def bits2int(curve, b):
    v = int.from_bytes(b, "big")
    excess = len(b) * 8 - curve.n.bit_length()
    return v >> excess if excess > 0 else v


def int2octets(curve, v):
    return v.to_bytes((curve.n.bit_length() + 7) // 8, "big")


def nonces(curve, x, digest, h1):
    """The candidates of RFC 6979 section 3.2, in order."""
    hname = digest.replace("SHA", "sha")
    mac = lambda key, data: builtin_hash.hmac(hname, key, data)
    hlen = builtin_hash.new(hname).digest_size
    seed = int2octets(curve, x) + int2octets(curve, bits2int(curve, h1) % curve.n)
    v, k = b"\x01" * hlen, b"\x00" * hlen
    k = mac(k, v + b"\x00" + seed)
    v = mac(k, v)
    k = mac(k, v + b"\x01" + seed)
    v = mac(k, v)
    qlen = curve.n.bit_length()
    while True:
        t = b""
        while len(t) * 8 < qlen:
            v = mac(k, v)
            t += v
        cand = bits2int(curve, t)
        if 1 <= cand < curve.n:
            yield cand
        k = mac(k, v + b"\x00")
        v = mac(k, v)


def sign_with(curve, x, digest, msg, k):
    e = bits2int(curve, hash_of(digest, msg)) % curve.n
    r = times(curve, k, curve.g)[0] % curve.n
    return k, r, pow(k, -1, curve.n) * (e + x * r) % curve.n


def sign(curve, x, digest, msg):
    for k in nonces(curve, x, digest, hash_of(digest, msg)):
        k, r, s = sign_with(curve, x, digest, msg, k)
        if r != 0 and s != 0:
            return k, r, s


def verify(curve, q, digest, msg, r, s):
    n = curve.n
    if not (0 < r < n and 0 < s < n):
        return False
    e = bits2int(curve, hash_of(digest, msg)) % n
    w = pow(s, -1, n)
    pt = curve.add(times(curve, e * w % n, curve.g), times(curve, r * w % n, q))
    return pt is not None and pt[0] % n == r


def key_pair(cv, kp, wrong):
    x = int(kp["x"], 16)
    q = times(cv, x, cv.g)
    for coord, i in (("Ux", 0), ("Uy", 1)):
        if coord in kp and int(kp[coord], 16) != q[i]:
            wrong.append("%s: %s is not that of x*G" % (kp["_where"], coord))
    return x, q


def check(sig_path, key_paths, given_k=False):
    curves = load_curves()
    keys, wrong = {}, []
    for path in key_paths:
        for kp in read(path):
            keys[kp["Name"]] = key_pair(curves[kp["Name"]], kp, wrong)
    for c in read(sig_path):
        cv = curves[c["Curve"]]
        x, q = key_pair(cv, c, wrong) if given_k else keys[c["Curve"]]
        msg = c["Message"].encode()
        if given_k:
            k, r, s = sign_with(cv, x, c["Digest"], msg, int(c["K"], 16))
        else:
            k, r, s = sign(cv, x, c["Digest"], msg)
        for name, got in (("K", k), ("R", r), ("S", s)):
            if name in c and int(c[name], 16) != got:
                wrong.append("%s: %s differs, reference %X" % (c["_where"], name, got))
        if "R" in c and not verify(cv, q, c["Digest"], msg, int(c["R"], 16), int(c["S"], 16)):
            wrong.append("%s: the signature does not verify" % c["_where"])
    for w in wrong:
        print(w)
    if wrong:
        sys.exit(1)
    print("all values check out")


def own_key(curve):
    h = b""
    i = 0
    while len(h) * 8 < curve.n.bit_length() + 64:
        h += builtin_hash.new("sha256", ("%s key %d" % (curve.name, i)).encode()).digest()
        i += 1
    return int.from_bytes(h, "big") % (curve.n - 1) + 1


HEADER = (
    "# Deterministic ECDSA signatures (nonce by RFC 6979 section 3.2) computed",
    "# by the independent reference tests/ec/ecdsa/ecdsa_reference.py with keys of",
    "# its own (x from SHA-256 of a label, U = x*G): not values published anywhere.",
    "# Each record: Curve, Digest, Message, x, Ux, Uy, K, R, S; hexadecimal.",
)


def records_of(names):
    """The printout's records of the named curves, each a list of lines."""
    curves = load_curves()
    for name in names:
        cv = curves[name]
        x = own_key(cv)
        q = times(cv, x, cv.g)
        for msg in MESSAGES:
            for digest in DIGESTS:
                k, r, s = sign(cv, x, digest, msg.encode())
                assert verify(cv, q, digest, msg.encode(), r, s)
                rec = ["%s = %s" % (key, v) for key, v in (("Curve", name), ("Digest", digest), ("Message", msg))]
                rec += ["%s = %X" % (key, v) for key, v in (("x", x), ("Ux", q[0]), ("Uy", q[1]), ("K", k),
                                                             ("R", r), ("S", s))]
                yield rec


def printout(records):
    return "\n".join(HEADER) + "\n" + "".join("\n" + "\n".join(rec) + "\n" for rec in records)


def print_reference():
    sys.stdout.write(printout(records_of(CURVE_ORDER)))


def check_printout(path, shard, count):
    """Part `shard` of `count` of comparing the printout file with what
    print gives, so that the parts can run side by side: each computes the
    records of every count-th curve and compares them with the file's; part 0
    also holds the file's layout (header, the records' order, the blank
    lines) to the printout's. Together they hold the whole file."""
    with open(path) as f:
        text = f.read()
    chunks = text.split("\n\n")
    records = [c.rstrip("\n").split("\n") for c in chunks[1:]]
    failed = False
    if shard == 0:
        order = [rec[:3] for rec in records]
        want = [["Curve = %s" % n, "Digest = %s" % d, "Message = %s" % m]
                for n in CURVE_ORDER for m in MESSAGES for d in DIGESTS]
        if order != want or text != printout(records) or chunks[0].split("\n") != list(HEADER):
            print("%s: layout, header or record order differs from the printout's" % path)
            failed = True
    names = CURVE_ORDER[shard::count]
    mine = [rec for rec in records if rec[0].split(" = ", 1)[1] in names]
    computed = list(records_of(names))
    if mine != computed:
        print("%s: the records of %s differ from the printout's" % (path, ", ".join(names)))
        failed = True
    if failed:
        sys.exit(1)
    print("%d records of %s as printed" % (len(computed), ", ".join(names)))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "check-given-k":
        check(sys.argv[2], [], given_k=True)
    elif sys.argv[1:] == ["print"]:
        print_reference()
    elif len(sys.argv) == 5 and sys.argv[1] == "check-printout":
        check_printout(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
