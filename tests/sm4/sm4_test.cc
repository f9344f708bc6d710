// SM4: the published examples and the equivalence of its two forms of F.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/sm4.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

TEST(Sm4, GbT32907Examples) {
  for (auto &c : vectors("sm4/gbt32907.txt")) {
    const Bytes key = unhex(c["Key"]);
    Bytes block = unhex(c["Plaintext"]);
    SM4_KEY ks;
    EXPECT_EQ(krvn_sm4_set_key(key.data(), &ks), 1);
    const long n = std::stol(c["Iterations"]);
    for (long i = 0; i < n; ++i) krvn_sm4_encrypt(block.data(), block.data(), &ks);
    EXPECT_EQ(hex(block), c["Ciphertext"]) << n;
    if (n == 1) {
      krvn_sm4_decrypt(block.data(), block.data(), &ks);
      EXPECT_EQ(hex(block), c["Plaintext"]);
    }
  }
}

TEST(Sm4, TableAndBytewiseFAgree) {
  // Each table entry is reached by a word with one non-zero byte; random
  // words check that the four look-ups combine as L(tau(x)).
  for (int pos = 0; pos < 4; ++pos)
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t x = b << (8 * pos);
      ASSERT_EQ(krvn::sm4::f_tables(x), krvn::sm4::f_bytewise(x)) << x;
    }
  uint32_t x = 1;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1664525u + 1013904223u;
    ASSERT_EQ(krvn::sm4::f_tables(x), krvn::sm4::f_bytewise(x)) << x;
  }
}

TEST(Sm4, RoundTripOutOfPlaceAndInPlace) {
  const Bytes key = pattern(16, 1), pt = pattern(16, 2);
  SM4_KEY ks;
  krvn_sm4_set_key(key.data(), &ks);
  unsigned char out[16], back[16], same[16];
  krvn_sm4_encrypt(pt.data(), out, &ks);
  krvn_sm4_decrypt(out, back, &ks);
  EXPECT_EQ(hex(back, 16), hex(pt));
  std::memcpy(same, pt.data(), 16);
  krvn_sm4_encrypt(same, same, &ks);
  EXPECT_EQ(hex(same, 16), hex(out, 16));
  krvn_sm4_decrypt(same, same, &ks);
  EXPECT_EQ(hex(same, 16), hex(pt));
}

}  // namespace
