// ECDSA signatures of the key API and of GnuTLS check each other on P-256
// and P-384 through the digest-sign calls, for generated keys that GnuTLS
// imports from their raw parts.
#include "tests/providers/exchange/ecdh/exch_support.h"
#include "tests/providers/signature/gnutls_peer.h"

namespace {

using namespace exchtest;

// Signs in one call with nonces left at the default. The 160 bytes cover P-384, whose DER needs at
// most 104, and len returns the size actually written.
Bytes digest_sign(EVP_PKEY *key, const char *md, const Bytes &msg) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  Bytes sig(160);
  size_t len = sig.size();
  EXPECT_EQ(EVP_DigestSignInit_ex(ctx, nullptr, md, nullptr, nullptr, key, nullptr), 1);
  EXPECT_EQ(EVP_DigestSign(ctx, sig.data(), &len, msg.data(), msg.size()), 1);
  EVP_MD_CTX_free(ctx);
  sig.resize(len);
  return sig;
}

// Hands back the raw code, so callers can tell a mismatch, 0, from an error below it.
int digest_verify(EVP_PKEY *key, const char *md, const Bytes &msg, const Bytes &sig) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  EXPECT_EQ(EVP_DigestVerifyInit_ex(ctx, nullptr, md, nullptr, nullptr, key, nullptr), 1);
  const int rc = EVP_DigestVerify(ctx, sig.data(), sig.size(), msg.data(), msg.size());
  EVP_MD_CTX_free(ctx);
  return rc;
}

TEST(EcdsaSignatureGnutls, BothWays) {
  const struct {
    const char *group, *md;
    gnutls_ecc_curve_t curve;
    gnutls_sign_algorithm_t algo;
    size_t len;
  } cases[] = {
      {"P-256", "SHA2-256", GNUTLS_ECC_CURVE_SECP256R1, GNUTLS_SIGN_ECDSA_SHA256, 32},
      {"P-384", "SHA2-384", GNUTLS_ECC_CURVE_SECP384R1, GNUTLS_SIGN_ECDSA_SHA384, 48},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    for (int i = 0; i < 3; ++i) {
      Pkey key = generated("EC", c.group);
      ASSERT_NE(key, nullptr);
      // A format byte followed by X and Y: 65 bytes for P-256 and 97 for P-384. The length check
      // below matters because the coordinates are cut out at fixed offsets.
      Bytes pub(1 + 2 * c.len);
      size_t publen = 0;
      ASSERT_EQ(EVP_PKEY_get_octet_string_param(key.get(), "pub", pub.data(), pub.size(), &publen), 1);
      ASSERT_EQ(publen, pub.size());
      BIGNUM *priv = nullptr;
      ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), "priv", &priv), 1);
      Bytes k(c.len);
      // Pads on the left with zeros to the full width. A scalar that happens to start with a zero
      // byte would otherwise come out shorter than c.len.
      ASSERT_EQ(BN_bn2binpad(priv, k.data(), static_cast<int>(k.size())), static_cast<int>(k.size()));
      BN_clear_free(priv);
      gnutlspeer::Peer peer;
      ASSERT_TRUE(peer.import_ecc(c.curve, Bytes(pub.begin() + 1, pub.begin() + 1 + c.len),
                                  Bytes(pub.begin() + 1 + c.len, pub.end()), k));

      // The lengths are 0, 41 and 82, so the first round signs an empty message, and the altered
      // copy then holds a single zero byte.
      const Bytes msg(static_cast<size_t>(41 * i), static_cast<unsigned char>(i + 1));
      Bytes other = msg;
      other.push_back(0);
      const Bytes ours = digest_sign(key.get(), c.md, msg);
      EXPECT_EQ(peer.verify(c.algo, msg, ours), 1);
      EXPECT_EQ(peer.verify(c.algo, other, ours), 0);
      const Bytes theirs = peer.sign(c.algo, msg);
      ASSERT_FALSE(theirs.empty());
      EXPECT_EQ(digest_verify(key.get(), c.md, msg, theirs), 1);
      EXPECT_EQ(digest_verify(key.get(), c.md, other, theirs), 0);
    }
  }
}

}  // namespace
