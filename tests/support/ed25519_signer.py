# Ed25519 signing for the Python peers, by python3-ecdsa's EdDSA, which is
# held to RFC 8032 (section 7.1, test 1) before the first key is made.
import ecdsa

_checked = False


def signer(seed):
    """A function that signs a message with the key of the 32-byte seed."""
    global _checked
    if not _checked:
        rfc = ecdsa.SigningKey.from_string(bytes.fromhex(
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"), curve=ecdsa.Ed25519)
        assert rfc.sign(b"").hex() == (
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
            "655141438e7a100b")
        _checked = True
    key = ecdsa.SigningKey.from_string(seed, curve=ecdsa.Ed25519)
    return lambda data: bytes(key.sign(data))
