// The X25519 exchange's secret equals libsodium's for random key pairs,
// both ways round.
#include <sodium.h>

#include "exch_support.h"

namespace {

using namespace exchtest;

TEST(X25519ExchangeSodium, SecretIsSodiumsScalarMult) {
  ASSERT_GE(sodium_init(), 0);
  for (int i = 0; i < 16; ++i) {
    unsigned char a[32], b[32], pa[32], pb[32], want[32];
    randombytes_buf(a, sizeof(a));
    randombytes_buf(b, sizeof(b));
    ASSERT_EQ(crypto_scalarmult_base(pa, a), 0);
    ASSERT_EQ(crypto_scalarmult_base(pb, b), 0);
    ASSERT_EQ(crypto_scalarmult(want, a, pb), 0);
    Pkey own = raw_key("X25519", Bytes(a, a + 32), true);
    Pkey peer = raw_key("X25519", Bytes(pb, pb + 32), false);
    ASSERT_TRUE(own && peer);
    EXPECT_EQ(derive(own.get(), peer.get()), Bytes(want, want + 32));
    // Our public key of a, met by libsodium's b, gives the same secret.
    unsigned char ours[32];
    size_t len = sizeof(ours);
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(own.get(), ours, &len), 1);
    unsigned char theirs[32];
    ASSERT_EQ(crypto_scalarmult(theirs, b, ours), 0);
    EXPECT_EQ(Bytes(theirs, theirs + 32), Bytes(want, want + 32));
  }
}

}  // namespace
