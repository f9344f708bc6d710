/*
 * Checks CAST-128 key set-up and block encryption against the RFC 2144 answers and against
 * properties of the cipher itself. Key handling is tested by comparing whole CAST_KEY records
 * built from related keys, and block handling by running bytes or word pairs through encryption
 * and back. Records are filled by CAST_set_key before a block call uses them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/byte_order.h"
#include "include/korvane/cast.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool same(const CAST_KEY &a, const CAST_KEY &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Cast, Rfc2144SinglePlaintextSets) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/cast/rfc2144.txt");
  ASSERT_EQ(cases.size(), 3u);
  for (auto &k : cases) {
    Bytes key = qtest::unhex(k["Key"]), plain = qtest::unhex(k["Plain"]);
    CAST_KEY ck;
    CAST_set_key(&ck, static_cast<int>(key.size()), key.data());
    // Keys of up to 80 bits, 10 bytes, run 12 rounds instead of 16, and short_key records that
    // choice.
    EXPECT_EQ(ck.short_key, key.size() <= 10 ? 1 : 0);
    unsigned char out[8], back[8];
    CAST_ecb_encrypt(plain.data(), out, &ck, CAST_ENCRYPT);
    EXPECT_EQ(qtest::hex(out, 8), k["Cipher"]) << k["Key"];
    CAST_ecb_encrypt(out, back, &ck, CAST_DECRYPT);
    EXPECT_EQ(qtest::hex(back, 8), k["Plain"]);
  }
}

// RFC 2144 B.2: a million rounds of each half-key encrypting the other.
// Two million key schedules are too much for the emulated PowerPC run; the
// tables it exercises are the same bytes there.
TEST(Cast, Rfc2144MaintenanceTest) {
#if defined(__powerpc__)
  GTEST_SKIP() << "runs on the host build";
#endif
  Bytes a = qtest::unhex("0123456712345678234567893456789a"), b = a;
  auto enc = [](unsigned char *blk, const CAST_KEY &k) { CAST_ecb_encrypt(blk, blk, &k, CAST_ENCRYPT); };
  for (int i = 0; i < 1000000; ++i) {
    CAST_KEY kb, ka;
    CAST_set_key(&kb, 16, b.data());
    enc(a.data(), kb);
    enc(a.data() + 8, kb);
    // This schedule has to wait until both halves of a are encrypted, since b is encrypted under
    // the new a, not the old one.
    CAST_set_key(&ka, 16, a.data());
    enc(b.data(), ka);
    enc(b.data() + 8, ka);
  }
  EXPECT_EQ(qtest::hex(a.data(), 16), "eea9d0a249fd3ba6b3436fb89d6dca92");
  EXPECT_EQ(qtest::hex(b.data(), 16), "b2c95eb00c31ad7180ac05b8e83d696e");
}

TEST(Cast, KeyLengthsAndRounds) {
  Bytes key(20);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0x30 + i * 5);
  CAST_KEY a, b;
  CAST_set_key(&a, 20, key.data());
  CAST_set_key(&b, 16, key.data());
  // Only the first 16 key bytes count, so bytes 16 to 19 change nothing.
  EXPECT_TRUE(same(a, b));
  EXPECT_EQ(a.short_key, 0);

  Bytes padded(10, 0);
  std::memcpy(padded.data(), key.data(), 5);
  CAST_set_key(&a, 5, key.data());
  CAST_set_key(&b, 10, padded.data());
  // A short key is padded with zeros, so 5 bytes and the same 5 followed by five zeros give one
  // schedule.
  EXPECT_TRUE(same(a, b));
  EXPECT_EQ(a.short_key, 1);

  CAST_set_key(&a, 10, key.data());
  EXPECT_EQ(a.short_key, 1);
  CAST_set_key(&b, 11, key.data());
  EXPECT_EQ(b.short_key, 0);
  // A short key ignores the last four rounds' subkeys.
  uint32_t w[2] = {1, 2}, v[2] = {1, 2};
  CAST_encrypt(w, &a);
  CAST_KEY changed = a;
  // Each round uses two entries, so 12 rounds use 0 to 23 and entries 24 to 31 belong to rounds 13
  // to 16.
  for (int i = 24; i < 32; ++i) changed.data[i] ^= 0x5A;
  CAST_encrypt(v, &changed);
  EXPECT_EQ(w[0], v[0]);
  EXPECT_EQ(w[1], v[1]);

  for (int len : {0, 1, 5, 10, 11, 16, 20}) {
    CAST_set_key(&a, len, key.data());
    // Odd entries are rotation counts, which must stay in 0 to 31 for a 32-bit word.
    for (int i = 1; i < 32; i += 2) EXPECT_LT(a.data[i], 32u) << len;
  }
}

TEST(Cast, DecryptInvertsEncrypt) {
  const unsigned char key[] = "0123456789abcdef";
  for (int len : {5, 10, 16}) {
    CAST_KEY k;
    CAST_set_key(&k, len, key);
    uint32_t x = 7;
    for (int n = 0; n < 50; ++n) {
      x = x * 2654435761u + 3;
      uint32_t w[2] = {x, ~x};
      CAST_encrypt(w, &k);
      CAST_decrypt(w, &k);
      EXPECT_EQ(w[0], x);
      EXPECT_EQ(w[1], ~x);
    }
  }
}

}  // namespace
