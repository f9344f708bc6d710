#!/usr/bin/python3
"""An independent enveloped-data encoder and decoder: python3-asn1crypto for
the structures, and the cipher and key transport written out here (AES
from FIPS 197 in CBC mode with PKCS#7 padding, RSA PKCS#1 v1.5 by modular
exponentiation), so that nothing of the toolkit under test is involved.

  make_enveloped.py make               writes python_enveloped.der for
                                       signer_cert.der, holding content.txt
  make_enveloped.py decrypt KEY MSG    prints the plaintext of MSG (hex),
                                       decrypted with the RSA key KEY (DER),
                                       then for OAEP a line
                                       "oaep=HASH,MGF1HASH,LABEL(hex)";
                                       exit 1 when it does not decrypt
  make_enveloped.py make-oaep HASH LABEL OUT
                                       writes OUT as "make" does, the key
                                       sent with RSAES-OAEP (RFC 8017) over
                                       HASH for both digests and the label
                                       LABEL (hex, "-" for none)

The message-syntax forms without key transport use the same AES, with
PBKDF2-HMAC-SHA1 (RFC 8018) over tests/support/builtin_hash.py, the key wrap
of RFC 3211 and GCM (NIST SP 800-38D), each checked against its published
test cases before use:

  make_enveloped.py cms-make KIND SECRET CONTENT OUT
      KIND "encrypted" (AES-256-CBC under the key SECRET, hex),
      "password" (AES-256-CBC, one password recipient with an AES-128-CBC
      wrap), "auth-password" (AES-128-GCM, the same recipient),
      "auth-password-attrs" (the same with authenticated attributes, a
      content type and the signing time 260101000000Z, authenticated as
      RFC 5083 says: their DER under a SET OF tag is the cipher's
      additional data) or "kek"
      (AES-256-CBC, one key-encryption-key recipient "peer kek" holding
      the content key under the RFC 3394 wrap with the key SECRET, hex)
  make_enveloped.py cms-decrypt SECRET MSG
      prints the plaintext of MSG (hex): encrypted data under the key
      SECRET (hex), enveloped or auth-enveloped data for the password
      SECRET, or for the key-encryption key SECRET (hex) when the message
      has a key-encryption-key recipient; exit 1 when it does not decrypt
"""
import os
import sys

from asn1crypto import algos, cms, core, keys, x509

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import builtin_hash  # noqa: E402

SBOX = []
def _init_sbox():
    p = q = 1
    box = [0] * 256
    while True:
        p = p ^ ((p << 1) & 0xFF) ^ (0x1B if p & 0x80 else 0)
        q ^= q << 1
        q ^= q << 2
        q ^= q << 4
        q &= 0xFF
        if q & 0x80:
            q ^= 0x09
        x = q ^ ((q << 1) | (q >> 7)) ^ ((q << 2) | (q >> 6)) ^ ((q << 3) | (q >> 5)) ^ ((q << 4) | (q >> 4))
        box[p] = (x ^ 0x63) & 0xFF
        if p == 1:
            break
    box[0] = 0x63
    return box
SBOX = _init_sbox()
INV = [0] * 256
for i, v in enumerate(SBOX):
    INV[v] = i

def xt(a):
    return ((a << 1) ^ 0x1B) & 0xFF if a & 0x80 else a << 1

def mul(a, b):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a = xt(a)
        b >>= 1
    return r

def expand(key):
    nk = len(key) // 4
    nr = nk + 6
    w = [list(key[4 * i:4 * i + 4]) for i in range(nk)]
    rcon = 1
    for i in range(nk, 4 * (nr + 1)):
        t = list(w[i - 1])
        if i % nk == 0:
            t = [SBOX[b] for b in t[1:] + t[:1]]
            t[0] ^= rcon
            rcon = xt(rcon)
        elif nk > 6 and i % nk == 4:
            t = [SBOX[b] for b in t]
        w.append([a ^ b for a, b in zip(w[i - nk], t)])
    return [sum(w[4 * r:4 * r + 4], []) for r in range(nr + 1)]

def encrypt_block(rk, s):
    s = [a ^ b for a, b in zip(s, rk[0])]
    for r in range(1, len(rk)):
        s = [SBOX[b] for b in s]
        s = [s[(i + 4 * (i % 4)) % 16] for i in range(16)]
        if r != len(rk) - 1:
            s = sum(([mul(c[0], 2) ^ mul(c[1], 3) ^ c[2] ^ c[3], c[0] ^ mul(c[1], 2) ^ mul(c[2], 3) ^ c[3],
                      c[0] ^ c[1] ^ mul(c[2], 2) ^ mul(c[3], 3), mul(c[0], 3) ^ c[1] ^ c[2] ^ mul(c[3], 2)]
                     for c in (s[4 * j:4 * j + 4] for j in range(4))), [])
        s = [a ^ b for a, b in zip(s, rk[r])]
    return s

def decrypt_block(rk, s):
    s = [a ^ b for a, b in zip(s, rk[-1])]
    for r in range(len(rk) - 2, -1, -1):
        s = [s[(i - 4 * (i % 4)) % 16] for i in range(16)]
        s = [INV[b] for b in s]
        s = [a ^ b for a, b in zip(s, rk[r])]
        if r != 0:
            s = sum(([mul(c[0], 14) ^ mul(c[1], 11) ^ mul(c[2], 13) ^ mul(c[3], 9),
                      mul(c[0], 9) ^ mul(c[1], 14) ^ mul(c[2], 11) ^ mul(c[3], 13),
                      mul(c[0], 13) ^ mul(c[1], 9) ^ mul(c[2], 14) ^ mul(c[3], 11),
                      mul(c[0], 11) ^ mul(c[1], 13) ^ mul(c[2], 9) ^ mul(c[3], 14)]
                     for c in (s[4 * j:4 * j + 4] for j in range(4))), [])
    return s

def cbc_raw_encrypt(key, iv, data):
    """CBC over whole blocks; returns the ciphertext and the last block."""
    rk = expand(key)
    prev, out = list(iv), b""
    for i in range(0, len(data), 16):
        prev = encrypt_block(rk, [a ^ b for a, b in zip(data[i:i + 16], prev)])
        out += bytes(prev)
    return out, bytes(prev)

def cbc_raw_decrypt(key, iv, data):
    rk = expand(key)
    prev, out = list(iv), b""
    for i in range(0, len(data), 16):
        blk = list(data[i:i + 16])
        out += bytes(a ^ b for a, b in zip(decrypt_block(rk, blk), prev))
        prev = blk
    return out

def cbc_encrypt(key, iv, data):
    pad = 16 - len(data) % 16
    return cbc_raw_encrypt(key, iv, data + bytes([pad]) * pad)[0]

def cbc_decrypt(key, iv, data):
    if not data or len(data) % 16:
        raise ValueError("bad length")
    out = cbc_raw_decrypt(key, iv, data)
    pad = out[-1]
    if not 1 <= pad <= 16 or out[-pad:] != bytes([pad]) * pad:
        raise ValueError("bad padding")
    return out[:-pad]

def rsa_encrypt(pub, msg):
    n, e = pub["modulus"].native, pub["public_exponent"].native
    k = (n.bit_length() + 7) // 8
    ps = b""
    while len(ps) < k - 3 - len(msg):
        b = os.urandom(1)
        if b != b"\0":
            ps += b
    m = int.from_bytes(b"\0\2" + ps + b"\0" + msg, "big")
    return pow(m, e, n).to_bytes(k, "big")

def rsa_decrypt(priv, c):
    n, d = priv["modulus"].native, priv["private_exponent"].native
    k = (n.bit_length() + 7) // 8
    m = pow(int.from_bytes(c, "big"), d, n).to_bytes(k, "big")
    if m[:2] != b"\0\2" or b"\0" not in m[2:]:
        raise ValueError("bad key transport")
    return m[m.index(b"\0", 2) + 1:]

def mgf1(hname, seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += builtin_hash.new(hname, seed + counter.to_bytes(4, "big")).digest()
        counter += 1
    return out[:length]

def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))

def rsa_oaep_encrypt(pub, msg, hname, mgfname, label):
    n, e = pub["modulus"].native, pub["public_exponent"].native
    k = (n.bit_length() + 7) // 8
    lhash = builtin_hash.new(hname, label).digest()
    hlen = len(lhash)
    db = lhash + b"\0" * (k - len(msg) - 2 * hlen - 2) + b"\1" + msg
    seed = os.urandom(hlen)
    masked_db = xor(db, mgf1(mgfname, seed, k - hlen - 1))
    masked_seed = xor(seed, mgf1(mgfname, masked_db, hlen))
    return pow(int.from_bytes(b"\0" + masked_seed + masked_db, "big"), e, n).to_bytes(k, "big")

def rsa_oaep_decrypt(priv, c, hname, mgfname, label):
    n, d = priv["modulus"].native, priv["private_exponent"].native
    k = (n.bit_length() + 7) // 8
    em = pow(int.from_bytes(c, "big"), d, n).to_bytes(k, "big")
    lhash = builtin_hash.new(hname, label).digest()
    hlen = len(lhash)
    masked_seed, masked_db = em[1:1 + hlen], em[1 + hlen:]
    seed = xor(masked_seed, mgf1(mgfname, masked_db, hlen))
    db = xor(masked_db, mgf1(mgfname, seed, k - hlen - 1))
    rest = db[hlen:].lstrip(b"\0")
    if em[0] != 0 or db[:hlen] != lhash or not rest or rest[0] != 1:
        raise ValueError("bad key transport")
    return rest[1:]

def oaep_settings(params):
    """The digest, the MGF1 digest and the label an RSAES-OAEP identifier names."""
    hname = params["hash_algorithm"]["algorithm"].native
    mgf = params["mask_gen_algorithm"]
    if mgf["algorithm"].native != "mgf1":
        raise ValueError("not MGF1")
    mgfname = mgf["parameters"]["algorithm"].native
    src = params["p_source_algorithm"]
    if src["algorithm"].native != "p_specified":
        raise ValueError("unknown label source")
    return hname, mgfname, src["parameters"].native or b""

def make(hname=None, label=b"", out="python_enveloped.der"):
    cert = x509.Certificate.load(open("signer_cert.der", "rb").read())
    content = open("content.txt", "rb").read()
    key, iv = os.urandom(32), os.urandom(16)
    pub = cert.public_key["public_key"].parsed
    if hname is None:
        kea, ek = {"algorithm": "rsaes_pkcs1v15"}, rsa_encrypt(pub, key)
    else:
        params = {"hash_algorithm": {"algorithm": hname},
                  "mask_gen_algorithm": {"algorithm": "mgf1", "parameters": {"algorithm": hname}}}
        if label:
            params["p_source_algorithm"] = {"algorithm": "p_specified", "parameters": label}
        kea, ek = {"algorithm": "rsaes_oaep", "parameters": params}, rsa_oaep_encrypt(pub, key, hname, hname, label)
    ri = cms.KeyTransRecipientInfo({
        "version": "v0",
        "rid": cms.RecipientIdentifier({"issuer_and_serial_number": cms.IssuerAndSerialNumber({
            "issuer": cert.issuer, "serial_number": cert.serial_number})}),
        "key_encryption_algorithm": kea,
        "encrypted_key": ek})
    env = cms.EnvelopedData({
        "version": "v0",
        "recipient_infos": [cms.RecipientInfo({"ktri": ri})],
        "encrypted_content_info": {
            "content_type": "data",
            "content_encryption_algorithm": {"algorithm": "aes256_cbc", "parameters": iv},
            "encrypted_content": cbc_encrypt(key, iv, content)}})
    ci = cms.ContentInfo({"content_type": "enveloped_data", "content": env})
    open(out, "wb").write(ci.dump())

def decrypt(key_path, msg_path):
    priv = keys.RSAPrivateKey.load(open(key_path, "rb").read())
    ci = cms.ContentInfo.load(open(msg_path, "rb").read())
    env = ci["content"]
    eci = env["encrypted_content_info"]
    alg = eci["content_encryption_algorithm"]
    for ri in env["recipient_infos"]:
        if ri.name != "ktri":
            continue
        kea = ri.chosen["key_encryption_algorithm"]
        ek = ri.chosen["encrypted_key"].native
        try:
            if kea["algorithm"].native == "rsaes_oaep":
                settings = oaep_settings(kea["parameters"])
                key = rsa_oaep_decrypt(priv, ek, *settings)
            else:
                settings = None
                key = rsa_decrypt(priv, ek)
            print(cbc_decrypt(key, alg["parameters"].native, eci["encrypted_content"].native).hex())
        except ValueError:
            continue
        if settings is not None:
            print("oaep=%s,%s,%s" % (settings[0], settings[1], settings[2].hex()))
        return 0
    return 1

# ---- PBKDF2, the RFC 3211 key wrap and GCM ----

def pbkdf2_sha1(password, salt, iterations, length):
    out, block = b"", 1
    while len(out) < length:
        u = builtin_hash.hmac("sha1", password, salt + block.to_bytes(4, "big"))
        t = bytearray(u)
        for _ in range(iterations - 1):
            u = builtin_hash.hmac("sha1", password, u)
            t = bytearray(a ^ b for a, b in zip(t, u))
        out += bytes(t)
        block += 1
    return out[:length]

def pwri_wrap(kek, iv, cek):
    """RFC 3211: length, check bytes, key and padding, CBC-encrypted twice."""
    n = len(cek)
    w = max(-(-(4 + n) // 16) * 16, 32)
    block = bytes([n]) + bytes(b ^ 0xFF for b in cek[:3]) + cek
    block += os.urandom(w - len(block))
    first, last = cbc_raw_encrypt(kek, iv, block)
    return cbc_raw_encrypt(kek, last, first)[0]

def pwri_unwrap(kek, iv, wrapped):
    w = len(wrapped)
    if w < 32 or w % 16:
        raise ValueError("bad wrapped length")
    # The outer layer chains on from the inner one: its IV is the inner
    # layer's last ciphertext block, which the outer decryption gives back
    # as the last block of its output once the one before it is known.
    last = cbc_raw_decrypt(kek, wrapped[-32:-16], wrapped[-16:])
    inner = cbc_raw_decrypt(kek, last, wrapped)
    block = cbc_raw_decrypt(kek, iv, inner)
    n = block[0]
    if any(block[1 + i] ^ block[4 + i] != 0xFF for i in range(3)) or 4 + n > w:
        raise ValueError("unwrap failure")
    return block[4:4 + n]

def _gf_mul(x, y):
    r = 0xE1 << 120
    z, v = 0, y
    for i in range(127, -1, -1):
        if (x >> i) & 1:
            z ^= v
        v = (v >> 1) ^ r if v & 1 else v >> 1
    return z

def gcm(key, nonce, data, encrypt, aad=b""):
    """GCM with a 12-byte nonce: returns the output and the 16-byte tag."""
    rk = expand(key)
    e = lambda blk: bytes(encrypt_block(rk, list(blk)))
    h = int.from_bytes(e(bytes(16)), "big")
    j0 = nonce + b"\0\0\0\1"
    out = b""
    for i in range(0, len(data), 16):
        ctr = j0[:12] + ((int.from_bytes(j0[12:], "big") + 1 + i // 16) & 0xFFFFFFFF).to_bytes(4, "big")
        out += bytes(a ^ b for a, b in zip(data[i:i + 16], e(ctr)))
    ct = out if encrypt else data
    y = 0
    for part in (aad, ct):
        for i in range(0, len(part), 16):
            y = _gf_mul(y ^ int.from_bytes(part[i:i + 16].ljust(16, b"\0"), "big"), h)
    y = _gf_mul(y ^ ((len(aad) * 8) << 64 | len(ct) * 8), h)
    return out, bytes(a ^ b for a, b in zip(e(j0), y.to_bytes(16, "big")))

class GcmParameters(core.Sequence):
    _fields = [("nonce", core.OctetString), ("icv_len", core.Integer, {"default": 12})]

PWRI_KEK = "1.2.840.113549.1.9.16.3.9"

def password_recipient(password, cek):
    salt, iv = os.urandom(16), os.urandom(16)
    kek = pbkdf2_sha1(password, salt, 2048, 16)
    return cms.RecipientInfo({"pwri": cms.PasswordRecipientInfo({
        "version": "v0",
        "key_derivation_algorithm": {"algorithm": "pbkdf2", "parameters": {
            "salt": {"specified": salt}, "iteration_count": 2048}},
        "key_encryption_algorithm": {"algorithm": PWRI_KEK, "parameters": algos.EncryptionAlgorithm(
            {"algorithm": "aes128_cbc", "parameters": iv})},
        "encrypted_key": pwri_wrap(kek, iv, cek)})})

KEK_KEY_LENGTH = {"aes128_cbc": 16, "aes192_cbc": 24, "aes256_cbc": 32}

def open_password_recipient(password, ri):
    pwri = ri.chosen
    kdf = pwri["key_derivation_algorithm"]
    if kdf["algorithm"].native != "pbkdf2" or pwri["key_encryption_algorithm"]["algorithm"].dotted != PWRI_KEK:
        raise ValueError("not a PBKDF2 password recipient")
    wrap = algos.EncryptionAlgorithm.load(pwri["key_encryption_algorithm"]["parameters"].dump())
    params = kdf["parameters"]
    kek = pbkdf2_sha1(password, params["salt"].chosen.native, params["iteration_count"].native,
                      KEK_KEY_LENGTH[wrap["algorithm"].native])
    return pwri_unwrap(kek, wrap["parameters"].native, pwri["encrypted_key"].native)

# ---- the RFC 3394 key wrap ----

KW_IV = bytes.fromhex("a6a6a6a6a6a6a6a6")
KW_OID = {16: "2.16.840.1.101.3.4.1.5", 24: "2.16.840.1.101.3.4.1.25", 32: "2.16.840.1.101.3.4.1.45"}

def aes_key_wrap(kek, key):
    rk = expand(kek)
    n = len(key) // 8
    a, r = KW_IV, [key[8 * i:8 * i + 8] for i in range(n)]
    for j in range(6):
        for i in range(n):
            b = bytes(encrypt_block(rk, list(a + r[i])))
            a = (int.from_bytes(b[:8], "big") ^ (n * j + i + 1)).to_bytes(8, "big")
            r[i] = b[8:]
    return a + b"".join(r)

def aes_key_unwrap(kek, wrapped):
    rk = expand(kek)
    n = len(wrapped) // 8 - 1
    if n < 1 or len(wrapped) % 8:
        raise ValueError("bad wrapped length")
    a, r = wrapped[:8], [wrapped[8 * (i + 1):8 * (i + 2)] for i in range(n)]
    for j in reversed(range(6)):
        for i in reversed(range(n)):
            a = (int.from_bytes(a, "big") ^ (n * j + i + 1)).to_bytes(8, "big")
            b = bytes(decrypt_block(rk, list(a + r[i])))
            a, r[i] = b[:8], b[8:]
    if a != KW_IV:
        raise ValueError("integrity check failed")
    return b"".join(r)

def kek_recipient(kek, cek):
    return cms.RecipientInfo({"kekri": cms.KEKRecipientInfo({
        "version": "v4",
        "kekid": {"key_identifier": b"peer kek"},
        "key_encryption_algorithm": {"algorithm": KW_OID[len(kek)]},
        "encrypted_key": aes_key_wrap(kek, cek)})})

def cms_make(kind, secret, content_path, out_path):
    content = open(content_path, "rb").read()
    if kind == "encrypted":
        iv = os.urandom(16)
        body = cms.EncryptedData({"version": "v0", "encrypted_content_info": {
            "content_type": "data",
            "content_encryption_algorithm": {"algorithm": "aes256_cbc", "parameters": iv},
            "encrypted_content": cbc_encrypt(bytes.fromhex(secret), iv, content)}})
        ci = cms.ContentInfo({"content_type": "encrypted_data", "content": body})
    elif kind in ("password", "kek"):
        cek, iv = os.urandom(32), os.urandom(16)
        ri = password_recipient(secret.encode(), cek) if kind == "password" else kek_recipient(
            bytes.fromhex(secret), cek)
        body = cms.EnvelopedData({
            "version": "v3" if kind == "password" else "v2",
            "recipient_infos": [ri],
            "encrypted_content_info": {
                "content_type": "data",
                "content_encryption_algorithm": {"algorithm": "aes256_cbc", "parameters": iv},
                "encrypted_content": cbc_encrypt(cek, iv, content)}})
        ci = cms.ContentInfo({"content_type": "enveloped_data", "content": body})
    else:
        cek, nonce = os.urandom(16), os.urandom(12)
        attrs = None
        if kind == "auth-password-attrs":
            attrs = cms.CMSAttributes([
                {"type": "content_type", "values": ["data"]},
                {"type": "signing_time", "values": [cms.Time({"utc_time": core.UTCTime.load(
                    bytes.fromhex("170d") + b"260101000000Z")})]}])
        sealed, tag = gcm(cek, nonce, content, True, attrs.dump() if attrs is not None else b"")
        fields = {
            "version": "v0",
            "recipient_infos": [password_recipient(secret.encode(), cek)],
            "auth_encrypted_content_info": {
                "content_type": "data",
                "content_encryption_algorithm": {"algorithm": "aes128_gcm", "parameters": GcmParameters(
                    {"nonce": nonce, "icv_len": 16})},
                "encrypted_content": sealed},
            "mac": tag}
        if attrs is not None:
            fields["auth_attrs"] = attrs
        body = cms.AuthEnvelopedData(fields)
        ci = cms.ContentInfo({"content_type": "authenticated_enveloped_data", "content": body})
    open(out_path, "wb").write(ci.dump())

def cms_decrypt(secret, msg_path):
    ci = cms.ContentInfo.load(open(msg_path, "rb").read())
    kind, body = ci["content_type"].native, ci["content"]
    if kind == "encrypted_data":
        eci = body["encrypted_content_info"]
        alg = eci["content_encryption_algorithm"]
        print(cbc_decrypt(bytes.fromhex(secret), alg["parameters"].native, eci["encrypted_content"].native).hex())
        return 0
    for ri in body["recipient_infos"]:
        if ri.name not in ("pwri", "kekri"):
            continue
        try:
            if ri.name == "pwri":
                cek = open_password_recipient(secret.encode(), ri)
            else:
                cek = aes_key_unwrap(bytes.fromhex(secret), ri.chosen["encrypted_key"].native)
        except ValueError:
            continue
        return open_content(ci, cek)
    return 1

def open_content(ci, cek):
    """Prints the content of an enveloped or auth-enveloped ContentInfo
    under the content key (hex): 0, or 1 when the tag does not hold."""
    kind, body = ci["content_type"].native, ci["content"]
    eci = body["auth_encrypted_content_info" if kind == "authenticated_enveloped_data" else "encrypted_content_info"]
    alg = eci["content_encryption_algorithm"]
    if kind == "authenticated_enveloped_data":
        params = GcmParameters.load(alg["parameters"].dump())
        attrs = body["auth_attrs"]
        aad = attrs.untag().dump(force=True) if attrs.native is not None else b""
        plain, tag = gcm(cek, params["nonce"].native, eci["encrypted_content"].native, False, aad)
        if tag[:params["icv_len"].native] != body["mac"].native:
            return 1
        print(plain.hex())
    else:
        print(cbc_decrypt(cek, alg["parameters"].native, eci["encrypted_content"].native).hex())
    return 0

def self_check():
    """FIPS 197, appendix C.3: the cipher is AES before it is trusted; test
    cases 1 to 3 of the GCM submission (McGrew and Viega) and RFC 3211's
    PBKDF2 vector before GCM and the password derivation are."""
    rk = expand(bytes(range(32)))
    pt = bytes.fromhex("00112233445566778899aabbccddeeff")
    assert bytes(encrypt_block(rk, list(pt))).hex() == "8ea2b7ca516745bfeafc49904b496089"
    assert bytes(decrypt_block(rk, encrypt_block(rk, list(pt)))) == pt
    assert gcm(bytes(16), bytes(12), b"", True)[1].hex() == "58e2fccefa7e3061367f1d57a4e7455a"
    assert gcm(bytes(16), bytes(12), bytes(16), True) == (
        bytes.fromhex("0388dace60b6a392f328c2b971b2fe78"), bytes.fromhex("ab6e47d42cec13bdf53a67b21257bddf"))
    p3 = bytes.fromhex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255")
    c3 = bytes.fromhex("42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
                       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985")
    k3, n3 = bytes.fromhex("feffe9928665731c6d6a8f9467308308"), bytes.fromhex("cafebabefacedbaddecaf888")
    assert gcm(k3, n3, p3, True) == (c3, bytes.fromhex("4d5c2af327cd64a62cf35abd2ba6fab4"))
    assert gcm(k3, n3, c3, False)[0] == p3
    assert pbkdf2_sha1(b"password", bytes.fromhex("1234567878563412"), 5, 8).hex() == "d1daa78615f287e6"
    cek = os.urandom(16)
    assert pwri_unwrap(k3, bytes(16), pwri_wrap(k3, bytes(16), cek)) == cek
    # RFC 3394, sections 4.1 and 4.6.
    kek128, kek256 = bytes(range(16)), bytes(range(32))
    kd = bytes.fromhex("00112233445566778899aabbccddeeff")
    assert aes_key_wrap(kek128, kd).hex() == "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"
    kd256 = kd + bytes(range(16))
    w = "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"
    assert aes_key_wrap(kek256, kd256).hex() == w
    assert aes_key_unwrap(kek256, bytes.fromhex(w)) == kd256

if __name__ == "__main__":
    self_check()
    if sys.argv[1] == "make":
        make()
    elif sys.argv[1] == "make-oaep":
        make(sys.argv[2], b"" if sys.argv[3] == "-" else bytes.fromhex(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "cms-make":
        cms_make(*sys.argv[2:6])
    elif sys.argv[1] == "cms-decrypt":
        sys.exit(cms_decrypt(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(decrypt(sys.argv[2], sys.argv[3]))
