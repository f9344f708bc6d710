// Ed25519 signatures of the key API and of GnuTLS: from the same seed both
// make the same signature, and each accepts the other's and refuses it
// over another message.
#include <random>

#include "eddsa_support.h"
#include "tests/providers/signature/gnutls_peer.h"

namespace {

using namespace edtest;

TEST(EddsaGnutls, Ed25519BothWays) {
  std::mt19937 rng(1032);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    Bytes seed(32), msg(static_cast<size_t>(rng() % 300));
    for (auto &b : seed) b = static_cast<unsigned char>(rng());
    for (auto &b : msg) b = static_cast<unsigned char>(rng());
    Pkey priv = private_key("ED25519", seed);
    ASSERT_NE(priv, nullptr);
    Bytes pub(32);
    size_t publen = pub.size();
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(priv.get(), pub.data(), &publen), 1);
    Pkey pubkey = public_key("ED25519", pub);
    gnutlspeer::Peer peer;
    ASSERT_TRUE(peer.import_ecc(GNUTLS_ECC_CURVE_ED25519, pub, {}, seed));

    const std::optional<Bytes> ours = digest_sign(priv.get(), msg);
    ASSERT_TRUE(ours);
    const Bytes theirs = peer.sign(GNUTLS_SIGN_EDDSA_ED25519, msg);
    EXPECT_EQ(*ours, theirs);
    Bytes other = msg;
    other.push_back(0x55);
    EXPECT_EQ(peer.verify(GNUTLS_SIGN_EDDSA_ED25519, msg, *ours), 1);
    EXPECT_EQ(peer.verify(GNUTLS_SIGN_EDDSA_ED25519, other, *ours), 0);
    EXPECT_EQ(digest_verify(pubkey.get(), theirs, msg), 1);
    EXPECT_EQ(digest_verify(pubkey.get(), theirs, other), 0);
  }
}

}  // namespace
