// ARIA: the published examples and the key set-up's answers.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/aria.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// Runs every record of the vector file through both key schedules. The block function has no
// direction of its own: the schedule passed to it decides whether it encrypts or decrypts.
TEST(Aria, Rfc5794Examples) {
  for (auto &c : vectors("aria/rfc5794.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    const int bits = static_cast<int>(key.size() * 8);
    ARIA_KEY ek, dk;
    ASSERT_EQ(krvn_aria_set_encrypt_key(key.data(), bits, &ek), 0);
    ASSERT_EQ(krvn_aria_set_decrypt_key(key.data(), bits, &dk), 0);
    // The round count grows by two for each 64 key bits: (128 + 256) / 32 = 12, then 14 for 192
    // bits and 16 for 256.
    EXPECT_EQ(ek.rounds, static_cast<uint32_t>((bits + 256) / 32));
    EXPECT_EQ(dk.rounds, ek.rounds);
    unsigned char out[16], back[16];
    krvn_aria_encrypt(pt.data(), out, &ek);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]) << bits;
    krvn_aria_encrypt(out, back, &dk);
    EXPECT_EQ(hex(back, 16), c["Plaintext"]) << bits;
    // With input and output in the same buffer, the result must match the separate-buffer one, so
    // the input has to be read before it is overwritten.
    std::memcpy(back, pt.data(), 16);
    krvn_aria_encrypt(back, back, &ek);
    EXPECT_EQ(hex(back, 16), c["Ciphertext"]) << "in place";
  }
}

TEST(Aria, KeySetUpFailuresLeaveTheRecord) {
  const Bytes key = pattern(32, 3);
  // A bit length other than 128, 192 or 256 gives -2, and a null key or record gives -1.
  struct Case {
    const unsigned char *key;
    int bits;
    bool null_record;
    int result;
  } cases[] = {{key.data(), 64, false, -2}, {key.data(), 0, false, -2}, {key.data(), 512, false, -2},
               {nullptr, 128, false, -1}, {key.data(), 128, true, -1}};
  for (const Case &c : cases) {
    for (bool decrypt : {false, true}) {
      ARIA_KEY k;
      // The fill value makes any write by a refused set-up show up in the byte loop below, padding
      // included.
      std::memset(&k, 0x3C, sizeof k);
      ARIA_KEY *rec = c.null_record ? nullptr : &k;
      const int r = decrypt ? krvn_aria_set_decrypt_key(c.key, c.bits, rec) : krvn_aria_set_encrypt_key(c.key, c.bits, rec);
      EXPECT_EQ(r, c.result) << c.bits << " " << decrypt;
      const unsigned char *p = reinterpret_cast<const unsigned char *>(&k);
      for (size_t i = 0; i < sizeof k; ++i) ASSERT_EQ(p[i], 0x3C);
    }
  }
}

TEST(Aria, BlockFunctionIgnoresBadRecordsAndArguments) {
  const Bytes key = pattern(16, 4), pt = pattern(16, 5);
  ARIA_KEY k;
  krvn_aria_set_encrypt_key(key.data(), 128, &k);
  unsigned char out[16];
  // Valid counts are 12, 14 and 16, so these are one between them, zero and one above the largest.
  // The output must keep its fill, because the function returns nothing that could report the
  // refusal.
  for (uint32_t rounds : {13u, 0u, 18u}) {
    ARIA_KEY bad = k;
    bad.rounds = rounds;
    std::memset(out, 0x99, sizeof out);
    krvn_aria_encrypt(pt.data(), out, &bad);
    for (unsigned char b : out) ASSERT_EQ(b, 0x99) << rounds;
  }
  // One call for each null pointer. The calls share one filled buffer, so a write by either of the
  // first two would show.
  std::memset(out, 0x99, sizeof out);
  krvn_aria_encrypt(nullptr, out, &k);
  krvn_aria_encrypt(pt.data(), out, nullptr);
  krvn_aria_encrypt(pt.data(), nullptr, &k);
  for (unsigned char b : out) ASSERT_EQ(b, 0x99);
}

TEST(Aria, RandomKeysRoundTrip) {
  for (int trial = 0; trial < 60; ++trial) {
    // Cycles through 128, 192 and 256 bits. The key buffer is 32 bytes in each trial, enough for
    // the longest size.
    const int bits = 128 + 64 * (trial % 3);
    const Bytes key = pattern(32, static_cast<uint32_t>(trial) + 10), pt = pattern(16, static_cast<uint32_t>(trial) + 20);
    ARIA_KEY ek, dk;
    krvn_aria_set_encrypt_key(key.data(), bits, &ek);
    krvn_aria_set_decrypt_key(key.data(), bits, &dk);
    unsigned char out[16], back[16];
    krvn_aria_encrypt(pt.data(), out, &ek);
    krvn_aria_encrypt(out, back, &dk);
    ASSERT_EQ(hex(back, 16), hex(pt)) << bits;
  }
}

}  // namespace
