/*
 * Checks that the wipe clears the given bytes and no neighbours, and that the comparison answers 0
 * for equal and 1 for different areas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/crypto.h"

namespace {

TEST(Cleanse, ZeroesExactlyTheAreaAtEveryAlignment) {
  unsigned char buf[64];
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t len : {size_t{0}, size_t{1}, size_t{6}, size_t{7}, size_t{13}, size_t{40}}) {
      // The refill gives every round a non-zero background, so a byte wiped outside the area shows
      // up as well as one missed inside it.
      std::memset(buf, 0xCC, sizeof buf);
      KORVANE_cleanse(buf + offset, len);
      for (size_t i = 0; i < sizeof buf; ++i) {
        bool inside = i >= offset && i < offset + len;
        ASSERT_EQ(buf[i], inside ? 0 : 0xCC) << "offset " << offset << " len " << len << " at " << i;
      }
    }
  }
  KORVANE_cleanse(nullptr, 0);
}

TEST(Memcmp, TellsEqualFromDifferentWherever) {
  std::vector<unsigned char> a(300, 0x5A), b = a;
  EXPECT_EQ(CRYPTO_memcmp(a.data(), b.data(), a.size()), 0);
  EXPECT_EQ(CRYPTO_memcmp(a.data(), b.data(), 0), 0);
  // The first, a middle and the last byte are changed in turn, by one low bit, one high bit or all
  // eight.
  for (size_t at : {size_t{0}, size_t{1}, size_t{150}, size_t{299}}) {
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      b = a;
      b[at] ^= flip;
      EXPECT_EQ(CRYPTO_memcmp(a.data(), b.data(), a.size()), 1) << at << " " << int(flip);
      EXPECT_EQ(CRYPTO_memcmp(b.data(), a.data(), a.size()), 1) << "symmetric";
    }
  }
  b = a;
  b[299] = 0;
  EXPECT_EQ(CRYPTO_memcmp(a.data(), b.data(), 299), 0) << "only the given length counts";
}

}  // namespace
