// SipHash-2-4 against libsodium's on random keys and messages.
#include <sodium.h>

#include <random>

#include "siphash_support.h"

namespace {

TEST(SipHashSodium, BothOutputSizesMatch) {
  // sodium_init returns 1 when the library is already set up and a negative value only on failure,
  // so 0 and 1 both pass.
  ASSERT_GE(sodium_init(), 0);
  std::mt19937 rng(2012);
  for (int i = 0; i < 200; ++i) {
    unsigned char key[16];
    for (auto &c : key) c = static_cast<unsigned char>(rng());
    // Lengths run from 0 to 299, the empty message included. The fixed seed makes a failing index
    // repeatable.
    std::vector<unsigned char> m(rng() % 300);
    for (auto &c : m) c = static_cast<unsigned char>(rng());
    unsigned char out8[8], out16[16];
    crypto_shorthash_siphash24(out8, m.data(), m.size(), key);
    crypto_shorthash_siphashx24(out16, m.data(), m.size(), key);
    EXPECT_EQ(qtest::siphash(key, 8, {m}), qtest::hex(out8, 8)) << i;
    EXPECT_EQ(qtest::siphash(key, 16, {m}), qtest::hex(out16, 16)) << i;
  }
}

}  // namespace
