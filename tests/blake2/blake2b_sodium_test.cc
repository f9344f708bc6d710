// Our BLAKE2b against libsodium's, keyed and unkeyed, with salt and
// personalisation, over random lengths.
#include <gtest/gtest.h>
#include <sodium.h>

#include "blake2_runner.h"

namespace {

TEST(Blake2bAgainstSodium, RandomLengthsKeysAndOutputSizes) {
  uint32_t x = 99;
  for (int round = 0; round < 40; ++round) {
    // A fixed recurrence that wraps in 32 bits, so each run sees the same cases. Lengths run from
    // 0 to 10000, and x also picks the sizes and seeds below.
    size_t n = (x = x * 1664525 + 1013904223) % 10001;
    qtest::Bytes m = qtest::pseudo_random(n, x);
    size_t outlen = 16 + x % 49;         // libsodium's range 16..64
    // Every third round is unkeyed; the others take 16 to 64 key bytes from higher bits of x than
    // the output length uses.
    size_t keylen = round % 3 == 0 ? 0 : 16 + (x >> 8) % 49;
    qtest::Bytes key = qtest::pseudo_random(keylen, x + 1);
    qtest::Bytes salt = qtest::pseudo_random(16, x + 2), personal = qtest::pseudo_random(16, x + 3);
    // Odd rounds use salt and personalisation. Even rounds call libsodium's plain function and
    // leave both empty in the Config, so our default fields must match it.
    bool sp = round % 2 == 1;
    unsigned char want[64];
    if (sp)
      ASSERT_EQ(crypto_generichash_blake2b_salt_personal(want, outlen, m.data(), n, keylen ? key.data() : nullptr,
                                                         keylen, salt.data(), personal.data()),
                0);
    else
      ASSERT_EQ(crypto_generichash_blake2b(want, outlen, m.data(), n, keylen ? key.data() : nullptr, keylen), 0);
    blake2test::Config s{outlen, key, sp ? salt : qtest::Bytes{}, sp ? personal : qtest::Bytes{}};
    for (auto &[how, md] : qtest::feed_patterns(blake2test::b2b(s), m))
      EXPECT_EQ(md, qtest::hex(want, outlen)) << n << " out " << outlen << " key " << keylen << " " << how;
  }
}

}  // namespace
