/*
 * Checks the DES block functions against stored vectors and against each other. The vector tests
 * go through the byte-oriented ECB calls, while the later ones use the functions on pairs of
 * 32-bit words and take their expected values from an equivalent chain of calls or from the
 * starting words. Schedules come from schedule_of, which uses the unchecked setter so that a
 * vector may have a key with wrong parity or a weak one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/des/des_local.h"
#include "include/korvane/des.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The key must have at least 8 bytes, since the copy does not look at its size; bytes after the
// eighth are ignored.
DES_key_schedule schedule_of(const Bytes &key) {
  DES_key_schedule ks;
  DES_cblock k;
  std::memcpy(k, key.data(), 8);
  DES_set_key_unchecked(&k, &ks);
  return ks;
}

TEST(DesBlock, Sp80020AndFips81KnownAnswers) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/des/des_ecb.txt");
  // Without a minimum count, an empty or shortened vector file would let the loop pass with little
  // or nothing tested.
  ASSERT_GE(cases.size(), 20u);
  for (auto &k : cases) {
    DES_key_schedule ks = schedule_of(qtest::unhex(k["Key"]));
    Bytes plain = qtest::unhex(k["Plain"]);
    DES_cblock in, out, back;
    std::memcpy(in, plain.data(), 8);
    DES_ecb_encrypt(&in, &out, &ks, DES_ENCRYPT);
    EXPECT_EQ(qtest::hex(out, 8), k["Cipher"]) << k["Key"] << " " << k["Plain"];
    DES_ecb_encrypt(&out, &back, &ks, DES_DECRYPT);
    EXPECT_EQ(qtest::hex(back, 8), k["Plain"]);
    // Three equal schedules are single DES.
    DES_ecb3_encrypt(&in, &back, &ks, &ks, &ks, DES_ENCRYPT);
    // With equal keys the decryption in the middle cancels the first encryption, which leaves one
    // encryption.
    EXPECT_EQ(qtest::hex(back, 8), k["Cipher"]);
    // In place.
    DES_ecb_encrypt(&in, &in, &ks, DES_ENCRYPT);
    EXPECT_EQ(qtest::hex(in, 8), k["Cipher"]);
  }
}

TEST(DesBlock, TripleDesExampleAndItsInverse) {
  for (auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/des/des_modes.txt")) {
    if (k["Mode"] != "ede3-ecb") continue;
    Bytes key = qtest::unhex(k["Key"]), plain = qtest::unhex(k["Plain"]);
    DES_key_schedule k1 = schedule_of(Bytes(key.begin(), key.begin() + 8));
    DES_key_schedule k2 = schedule_of(Bytes(key.begin() + 8, key.begin() + 16));
    DES_key_schedule k3 = schedule_of(Bytes(key.begin() + 16, key.end()));
    Bytes out(plain.size());
    // The text length must be a multiple of 8, because each pass copies a full block.
    for (size_t i = 0; i < plain.size(); i += 8) {
      DES_cblock in, o, back;
      std::memcpy(in, plain.data() + i, 8);
      DES_ecb3_encrypt(&in, &o, &k1, &k2, &k3, DES_ENCRYPT);
      std::memcpy(out.data() + i, o, 8);
      DES_ecb3_encrypt(&o, &back, &k1, &k2, &k3, DES_DECRYPT);
      EXPECT_EQ(0, std::memcmp(back, in, 8));
    }
    EXPECT_EQ(qtest::hex(out.data(), out.size()), k["Cipher"]);
  }
}

TEST(DesBlock, EncryptOneIsPermutationsAroundEncryptTwo) {
  DES_key_schedule ks = schedule_of(qtest::unhex("0123456789abcdef"));
  uint32_t seed = 0x12345678u;
  for (int n = 0; n < 64; ++n) {
    // A linear congruential step modulo 2^32 gives varied words that are the same on each run.
    seed = seed * 1103515245u + 12345u;
    uint32_t a[2] = {seed, ~seed * 7u};
    // Both directions are tried, and the !enc further down selects the opposite one, which needs
    // the two constants to be 0 and 1.
    for (int enc : {DES_ENCRYPT, DES_DECRYPT}) {
      uint32_t one[2] = {a[0], a[1]};
      DES_encrypt1(one, &ks, enc);
      uint32_t w0 = a[0], w1 = a[1];
      krvn::des::initial_perm(w0, w1);
      uint32_t two[2] = {w0, w1};
      DES_encrypt2(two, &ks, enc);
      // The words go in unswapped: DES_encrypt2 already leaves its halves in the order the final
      // permutation takes.
      krvn::des::final_perm(two[0], two[1]);
      EXPECT_EQ(one[0], two[0]);
      EXPECT_EQ(one[1], two[1]);
      // Decryption with the same schedule inverts encryption.
      DES_encrypt1(one, &ks, !enc);
      EXPECT_EQ(one[0], a[0]);
      EXPECT_EQ(one[1], a[1]);
    }
  }
}

TEST(DesBlock, SwapMovesUndoThemselves) {
  uint32_t w0 = 0xDEADBEEFu, w1 = 0x01234567u;
  krvn::des::initial_perm(w0, w1);
  // Rules out a pair of functions that do nothing, which would pass the round trip below as well.
  EXPECT_FALSE(w0 == 0xDEADBEEFu && w1 == 0x01234567u);
  krvn::des::final_perm(w0, w1);
  EXPECT_EQ(w0, 0xDEADBEEFu);
  EXPECT_EQ(w1, 0x01234567u);
}

TEST(DesBlock, TwoAndThreeKeyTripleDesReduce) {
  DES_key_schedule a = schedule_of(qtest::unhex("0123456789abcdef"));
  DES_key_schedule b = schedule_of(qtest::unhex("fedcba9876543210"));
  uint32_t w[2] = {0x11223344u, 0x55667788u}, v[2] = {w[0], w[1]};
  // E_a D_b E_a, written out.
  DES_encrypt3(w, &a, &b, &a);
  DES_encrypt1(v, &a, DES_ENCRYPT);
  DES_encrypt1(v, &b, DES_DECRYPT);
  DES_encrypt1(v, &a, DES_ENCRYPT);
  EXPECT_EQ(w[0], v[0]);
  EXPECT_EQ(w[1], v[1]);
  // Decryption takes the schedules in the order used for encryption; the caller does not reverse
  // them.
  DES_decrypt3(w, &a, &b, &a);
  EXPECT_EQ(w[0], 0x11223344u);
  EXPECT_EQ(w[1], 0x55667788u);
}

TEST(DesBlock, OptionsText) {
  const char *first = DES_options();
  EXPECT_STREQ(first, "des(long)");
  EXPECT_STREQ(DES_options(), "des(long)");
  // Compares pointers, not text: repeated calls must return the same storage.
  EXPECT_EQ(DES_options(), first);
}

}  // namespace
