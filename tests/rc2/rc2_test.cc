// RC2: the published examples and the key set-up's limits.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/rc2.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// Checks the RC2 key set-up and modes by comparing key records, blocks and round-tripped text. The
// limits are tested by expanding two keys that should count as one and passing both records to
// same, which compares them byte for byte and so needs RC2_set_key to fill the whole record.
// Single blocks are held against a vector file, the modes only against their own inverse.
bool same(const RC2_KEY &a, const RC2_KEY &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Rc2, Rfc2268Examples) {
  for (auto &c : vectors("rc2/rfc2268.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    RC2_KEY k;
    RC2_set_key(&k, static_cast<int32_t>(key.size()), key.data(), std::stoi(c["EffectiveBits"]));
    unsigned char out[8], back[8];
    RC2_ecb_encrypt(pt.data(), out, &k, RC2_ENCRYPT);
    EXPECT_EQ(hex(out, 8), c["Ciphertext"]) << c["Key"] << " " << c["EffectiveBits"];
    RC2_ecb_encrypt(out, back, &k, RC2_DECRYPT);
    EXPECT_EQ(hex(back, 8), c["Plaintext"]);
  }
}

TEST(Rc2, KeyLengthAndEffectiveBitsLimits) {
  const Bytes key = pattern(200, 17);
  RC2_KEY a, b;
  RC2_set_key(&a, 200, key.data(), 1024);
  RC2_set_key(&b, 128, key.data(), 1024);
  EXPECT_TRUE(same(a, b));
  // A bit count of zero, below zero or above 1024 is taken as 1024, so 2000 must give the same
  // record.
  for (int32_t bits : {0, -5, 2000}) {
    RC2_set_key(&a, 16, key.data(), bits);
    RC2_set_key(&b, 16, key.data(), 1024);
    EXPECT_TRUE(same(a, b)) << bits;
  }
}

// With all 1024 bits and a 128-byte key only L[0] changes: it becomes
// PITABLE[L[0]], so K[0]'s high byte and K[1..63] are the key itself.
TEST(Rc2, FullKeyOnlyReplacesTheFirstByte) {
  const Bytes key = pattern(128, 23);
  RC2_KEY k;
  RC2_set_key(&k, 128, key.data(), 1024);
  EXPECT_EQ(k.data[0] >> 8, key[1]);
  for (int w = 1; w < 64; ++w) EXPECT_EQ(k.data[w], key[2 * w] | (uint32_t{key[2 * w + 1]} << 8)) << w;
  // Same key, other first byte: only the low byte of K[0] differs.
  Bytes other = key;
  other[0] ^= 1;
  RC2_KEY k2;
  RC2_set_key(&k2, 128, other.data(), 1024);
  // PITABLE is a permutation, so two different first bytes cannot map to the same value.
  EXPECT_NE(k.data[0] & 0xFF, k2.data[0] & 0xFF);
}

TEST(Rc2, EmptyKeyIsOneZeroByte) {
  const unsigned char zero[1] = {0};
  RC2_KEY a, b;
  RC2_set_key(&a, 0, nullptr, 64);
  RC2_set_key(&b, 1, zero, 64);
  EXPECT_TRUE(same(a, b));
}

TEST(Rc2, ModesRoundTrip) {
  const Bytes key = pattern(10, 31), pt = pattern(37, 32), iv = pattern(8, 33);
  RC2_KEY k;
  RC2_set_key(&k, 10, key.data(), 80);
  // The modes change the IV they are given, so each direction gets its own copy. CBC fills up the
  // last block: 37 bytes become five blocks, 40 bytes, of which the first 37 are compared.
  Bytes a = iv, b = iv, ct(40), back(40);
  RC2_cbc_encrypt(pt.data(), ct.data(), 37, &k, a.data(), RC2_ENCRYPT);
  RC2_cbc_encrypt(ct.data(), back.data(), 40, &k, b.data(), RC2_DECRYPT);
  EXPECT_EQ(hex(back.data(), 37), hex(pt));
  int32_t n1 = 0, n2 = 0;
  a = iv;
  b = iv;
  RC2_cfb64_encrypt(pt.data(), ct.data(), 37, &k, a.data(), &n1, 1);
  RC2_cfb64_encrypt(ct.data(), back.data(), 37, &k, b.data(), &n2, 0);
  EXPECT_EQ(hex(back.data(), 37), hex(pt));
  // After 37 bytes the position within the block is 5, so both counters restart along with the
  // IVs.
  n1 = n2 = 0;
  a = iv;
  b = iv;
  RC2_ofb64_encrypt(pt.data(), ct.data(), 37, &k, a.data(), &n1);
  RC2_ofb64_encrypt(ct.data(), back.data(), 37, &k, b.data(), &n2);
  EXPECT_EQ(hex(back.data(), 37), hex(pt));
}

}  // namespace
