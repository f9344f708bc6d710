/*
 * Tests DES key handling: finding weak keys, setting and checking parity, building schedules and
 * drawing random keys. DES_set_key_unchecked provides the reference schedule against which the
 * checking setters are compared byte by byte. The random key tests control the generator through
 * qtest::fixed_rand, so that both its output and its failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/fixed_rand.h"
#include "include/korvane/des.h"
#include "tests/support/kat_file.h"

namespace {

void fill(DES_key_schedule *ks, unsigned char v) { std::memset(ks, v, sizeof *ks); }

// Compares the whole struct as bytes. Two schedules of one key are equal only if the setter writes
// each byte, since the memory beneath starts out with different contents.
bool same(const DES_key_schedule &a, const DES_key_schedule &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

DES_key_schedule unchecked(const DES_cblock &k) {
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  return ks;
}

// The published weak and semi-weak keys, read from the standards' list
// rather than from the table the code keeps.
struct WeakKey {
  DES_cblock key, pair;
};

std::vector<WeakKey> published_weak_keys() {
  std::vector<WeakKey> keys;
  for (const auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/des/weak_keys.txt")) {
    const auto key = qtest::unhex(c.at("Key")), pair = qtest::unhex(c.at("Pair"));
    // The length is checked first because the copies below always read 8 bytes.
    if (key.size() != 8 || pair.size() != 8) throw qtest::KatError(c.where() + ": not an 8-byte key");
    WeakKey w;
    std::memcpy(w.key, key.data(), 8);
    std::memcpy(w.pair, pair.data(), 8);
    keys.push_back(w);
  }
  return keys;
}

TEST(DesKey, WeakAndSemiWeakKeysAreFound) {
  const auto keys = published_weak_keys();
  // DES has 4 weak keys and 12 semi-weak ones. A weak key undoes itself, so it has to be listed as
  // its own pair.
  EXPECT_EQ(keys.size(), 16u);
  for (const auto &w : keys) {
    SCOPED_TRACE(qtest::hex(w.key, 8));
    EXPECT_EQ(DES_is_weak_key(&w.key), 1);
    // What makes the keys weak: encrypting under the pair undoes the key.
    DES_key_schedule ks, pks;
    DES_set_key_unchecked(&w.key, &ks);
    DES_set_key_unchecked(&w.pair, &pks);
    DES_cblock plain = {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74}, once, twice;
    DES_ecb_encrypt(&plain, &once, &ks, DES_ENCRYPT);
    DES_ecb_encrypt(&once, &twice, &pks, DES_ENCRYPT);
    EXPECT_EQ(std::memcmp(twice, plain, 8), 0);
    // The table holds the parity-set forms only.
    DES_cblock flipped;
    std::memcpy(flipped, w.key, 8);
    // Flips a parity bit only, so the key still encrypts as before but is no longer recognised.
    // Parity has to be set before the lookup for its answer to mean anything.
    flipped[3] ^= 1;
    EXPECT_EQ(DES_is_weak_key(&flipped), 0);
  }
  const DES_cblock ordinary = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(DES_is_weak_key(&ordinary), 0);
}

TEST(DesKey, ParityTableAndTest) {
  for (int b = 0; b < 256; ++b) {
    DES_cblock k;
    std::memset(k, b, 8);
    DES_set_odd_parity(&k);
    EXPECT_EQ(__builtin_popcount(k[0]) % 2, 1) << b;
    // Only the lowest bit may change: 0x03 has two ones and becomes 0x02, while 0x02 stays as it
    // is.
    EXPECT_EQ(k[0] & 0xFE, b & 0xFE);
    EXPECT_EQ(DES_check_key_parity(&k), 1);
    bool odd = __builtin_popcount(static_cast<unsigned>(b)) % 2 == 1;
    DES_cblock raw;
    std::memset(raw, 0x01, 8);
    // The other seven bytes are 0x01, which has odd parity, so the answer depends on this byte
    // alone.
    raw[5] = static_cast<unsigned char>(b);
    EXPECT_EQ(DES_check_key_parity(&raw), odd ? 1 : 0) << b;
  }
}

// The field set_key is the result expected from both DES_set_key and DES_key_sched, and checked
// the one from DES_set_key_checked.
struct SetKeyCase {
  const char *what;
  DES_cblock key;
  int set_key, checked;
};

TEST(DesKey, SetKeyResultsAndWhenTheScheduleIsBuilt) {
  // 0xEF has seven ones and 0xEE six, which is enough to turn 0 into -1. Weak and semi-weak keys
  // with correct parity give -2.
  const SetKeyCase cases[] = {
      {"good", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 0, 0},
      {"even parity byte", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEE}, -1, -1},
      {"weak", {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E}, -2, -2},
      {"semi-weak", {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE}, -2, -2},
  };
  for (const auto &c : cases) {
    DES_key_schedule expect = unchecked(c.key), ks;
    fill(&ks, 0xA5);
    EXPECT_EQ(DES_set_key(&c.key, &ks), c.set_key) << c.what;
    // These two setters report a bad key but build its schedule all the same, so a caller that
    // ignores the result still encrypts with that key.
    EXPECT_TRUE(same(ks, expect)) << c.what;
    fill(&ks, 0xA5);
    EXPECT_EQ(DES_key_sched(&c.key, &ks), c.set_key) << c.what;
    EXPECT_TRUE(same(ks, expect)) << c.what;

    fill(&ks, 0xA5);
    DES_key_schedule untouched;
    fill(&untouched, 0xA5);
    EXPECT_EQ(DES_set_key_checked(&c.key, &ks), c.checked) << c.what;
    // The checked form builds the schedule only when it returns 0; otherwise the fill bytes must
    // still be there.
    EXPECT_TRUE(same(ks, c.checked == 0 ? expect : untouched)) << c.what;
  }
}

TEST(DesKey, ParityBitsDoNotReachTheSchedule) {
  DES_cblock a = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, b;
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(a[i] ^ 1);
  EXPECT_TRUE(same(unchecked(a), unchecked(b)));
  // Bit 1 is a real key bit, unlike bit 0, so the schedules must now differ.
  b[0] ^= 2;
  EXPECT_FALSE(same(unchecked(a), unchecked(b)));
}

TEST(DesKey, RandomKeysHaveParityAndAreNotWeak) {
  qtest::FixedRand fixed;
  qtest::fixed_rand::reseed(1);
  DES_cblock prev = {};
  for (int i = 0; i < 32; ++i) {
    DES_cblock k;
    ASSERT_EQ(DES_random_key(&k), 1);
    EXPECT_EQ(DES_check_key_parity(&k), 1);
    EXPECT_EQ(DES_is_weak_key(&k), 0);
    // Each key is compared with the one before it, the first with all zeros.
    EXPECT_NE(std::memcmp(k, prev, 8), 0);
    std::memcpy(prev, k, 8);
  }
}

TEST(DesKey, RandomKeyReportsAFailedGenerator) {
  qtest::FixedRand fixed;
  qtest::fixed_rand::fail_call(1);
  DES_cblock k;
  EXPECT_EQ(DES_random_key(&k), 0);
  // The failure affects a single call; the next one succeeds without any reset.
  EXPECT_EQ(DES_random_key(&k), 1);
}

}  // namespace
