// RC5-32: the published examples and the key set-up's limits.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/rc5.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

TEST(Rc5, ChainedExamples) {
  for (auto &c : vectors("rc5/rc5_32_12_16.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    RC5_32_KEY k;
    ASSERT_EQ(RC5_32_set_key(&k, static_cast<int32_t>(key.size()), key.data(), RC5_12_ROUNDS), 1);
    unsigned char out[8], back[8];
    RC5_32_ecb_encrypt(pt.data(), out, &k, RC5_ENCRYPT);
    EXPECT_EQ(hex(out, 8), c["Ciphertext"]);
    RC5_32_ecb_encrypt(out, back, &k, RC5_DECRYPT);
    EXPECT_EQ(hex(back, 8), c["Plaintext"]);
  }
}

TEST(Rc5, KeyLengthLimit) {
  const Bytes key = pattern(256, 3);
  RC5_32_KEY k;
  EXPECT_EQ(RC5_32_set_key(&k, 255, key.data(), 12), 1);
  RC5_32_KEY before = k;
  EXPECT_EQ(RC5_32_set_key(&k, 256, key.data(), 8), 0);
  EXPECT_EQ(0, std::memcmp(&before, &k, sizeof k));
  EXPECT_EQ(k.rounds, 12);
}

TEST(Rc5, RoundCounts) {
  const Bytes key = pattern(16, 4);
  struct Case {
    int32_t asked, stored;
  } cases[] = {{8, 8}, {12, 12}, {16, 16}, {10, 16}, {0, 16}, {-1, 16}};
  for (const Case &c : cases) {
    RC5_32_KEY k;
    RC5_32_set_key(&k, 16, key.data(), c.asked);
    EXPECT_EQ(k.rounds, c.stored) << c.asked;
  }
}

// A hand-set count other than 12 or 16 runs 8 rounds: the block equals the
// one of an 8-round record with the same subkeys.
TEST(Rc5, UnknownRecordCountRunsEightRounds) {
  const Bytes key = pattern(16, 5);
  RC5_32_KEY k8, k10;
  RC5_32_set_key(&k8, 16, key.data(), 8);
  k10 = k8;
  k10.rounds = 10;
  uint32_t a[2] = {0x01234567, 0x89ABCDEF}, b[2] = {0x01234567, 0x89ABCDEF};
  RC5_32_encrypt(a, &k8);
  RC5_32_encrypt(b, &k10);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  RC5_32_decrypt(b, &k10);
  EXPECT_EQ(b[0], 0x01234567u);
  EXPECT_EQ(b[1], 0x89ABCDEFu);
}

// The key words are little-endian with zero fill, so trailing zero bytes
// of a key change nothing as long as the word count stays.
TEST(Rc5, PartialKeyWordIsZeroFilled) {
  const unsigned char five[5] = {1, 2, 3, 4, 5};
  const unsigned char eight[8] = {1, 2, 3, 4, 5, 0, 0, 0};
  // Only the 26 subkeys of 12 rounds are written.
  RC5_32_KEY a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  RC5_32_set_key(&a, 5, five, 12);
  RC5_32_set_key(&b, 8, eight, 12);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  const unsigned char four_zero[4] = {0, 0, 0, 0};
  RC5_32_set_key(&a, 0, nullptr, 12);
  RC5_32_set_key(&b, 4, four_zero, 12);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(Rc5, TwelveRoundRecordRoundTrips) {
  const Bytes key = pattern(9, 6), pt = pattern(24, 7), iv = pattern(8, 8);
  RC5_32_KEY k;
  RC5_32_set_key(&k, 9, key.data(), 12);
  Bytes a = iv, b = iv, ct(24), back(24);
  RC5_32_cbc_encrypt(pt.data(), ct.data(), 24, &k, a.data(), 1);
  RC5_32_cbc_encrypt(ct.data(), back.data(), 24, &k, b.data(), 0);
  EXPECT_EQ(hex(back), hex(pt));
}

}  // namespace
