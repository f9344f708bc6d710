#!/usr/bin/env python3
"""Writes logs.txt: the Go package's EC and RSA log keys (base64 DER
SubjectPublicKeyInfo) with the log IDs its tests state, each checked against
the SHA-256 of the key's DER from tests/support/builtin_hash.py."""
import base64
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "support"))
import builtin_hash  # noqa: E402

# sigTestEC256PublicKeyPEM, sigTestEC256PublicKey2PEM, sigTestRSAPublicKeyPEM
# with sigTestKeyIDEC of signatures_test.go.
LOGS = [
    ("go-ec", "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAES0AfBkjr7b8b19p5Gk8plSAN16wW"
              "XZyhYsH6FMCEUK60t7pem/ckoPX8hupuaiJzJS0ZQ0SEoJGlFxkUFwft5g==",
     "b69d879e3f2c4402556dcda2f6b2e02ff6b6df4789c53000e14f4b125ae847aa"),
    ("go-ec2", "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEfahLEimAoz2t01p3uMziiLOl/fHT"
               "DM0YDOhBRuiBARsV4UvxG2LdNgoIGLrtCzWE0J5APC2em4JlvR8EEEFMoA==", None),
    ("go-rsa", "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAxy7llbig9kL0wo5AyV1F"
               "hmJLvWTWxzAMwGdhG1h1CqQpaWutXGI9WKRDJSZ/9dr9vgvqdRX2QsnUdJbJ3cz5"
               "Z1ie/RdT/mSVO7ZEqvJS93PIHnquFZXxNnIerGnQ7guC+Zm9BlQ2DIhYpnvVRRVy"
               "D/D8KT92R7qOu3JACduoMrF1synknL8rb8lZvCej8tbhJ38yibMWTmkxsFS+a29X"
               "qk8pkhgwIwvUZqcMaqZo+4/iCuKLbVc85V98SvbcnmsX3gqeQnyRtxlctlclcbvH"
               "mJt5U+3yF1UtcuiyZf1gjcAqnOgvZZYzsodXi0KGV7NRQhTPvwH0C8In2qL+v4qW"
               "AQIDAQAB",
     # The Go tests' sigTestKeyIDRSA is used by none of them and is not this
     # key's hash, so only the EC ID is a stated one.
     None),
]

out = ["# Log keys and IDs; made by make_logs.py (see README.md).", ""]
for name, key, stated in LOGS:
    ident = builtin_hash.new("sha256", base64.b64decode(key)).hexdigest()
    if stated is not None and stated != ident:
        sys.exit(f"{name}: stated ID {stated} is not the key's SHA-256 {ident}")
    out += [f"Name = {name}", f"Key = {key}", f"LogId = {ident}", ""]
(HERE / "logs.txt").write_text("\n".join(out))
