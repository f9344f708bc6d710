/*
 * Checks the sponge functions for digests, extendable output and the state record behind them.
 * Known answers and comparisons between feeding patterns go through the shared runner, while the
 * other tests drive a context step by step. A context absorbs through updates and then ends either
 * in one final or in a series of squeezes. The tests pin down which calls each of these states
 * accepts and that refused or empty calls do not disturb the record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sha3_digests.h"

namespace {

using qtest::Bytes;
using sha3test::kinds;

TEST(Sha3, Fips202ExamplesInEveryFeedingPattern) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/sha3/fips202_examples.txt");
  ASSERT_FALSE(cases.empty());
  for (auto &k : cases) {
    const std::string text = k["Text"];
    Bytes m(text.begin(), text.end());
    // Two hex digits make one byte, so the length of the expected value sets how much output is
    // requested. Extendable-output cases need this, as they have no size of their own.
    auto d = sha3test::runner(kinds().at(k["Alg"]), k["MD"].size() / 2);
    for (auto &[how, md] : qtest::feed_patterns(d, m)) EXPECT_EQ(md, k["MD"]) << k["Alg"] << " " << text << " " << how;
  }
}

TEST(Sha3, SetUpGivesTheRateOfEachSizeAndRefusesOthers) {
  const struct {
    size_t bits;
    uint32_t block;
  } ok[] = {{128, 168}, {224, 144}, {256, 136}, {384, 104}, {512, 72}};
  for (auto &k : ok) {
    KECCAK1600_CTX c;
    // The record starts full of junk, so a field that setup fails to write shows up in the checks
    // below.
    memset(&c, 0xaa, sizeof c);
    ASSERT_EQ(krvn_sha3_init(&c, 0x06, k.bits), 1) << k.bits;
    EXPECT_EQ(c.block_size, k.block);
    EXPECT_EQ(c.md_size, k.bits / 8);
    EXPECT_EQ(c.pad, 0x06);
    EXPECT_EQ(c.bufsz, 0u);
    EXPECT_EQ(c.xof_state, 0u);
    for (auto &lane : c.A) EXPECT_EQ(lane[0] | lane[1], 0u);
    // Here the output size is given separately: 512 bits make md_size 64 whatever the rate is.
    ASSERT_EQ(krvn_keccak_kmac_init(&c, 0x04, k.bits, 512), 1);
    EXPECT_EQ(c.block_size, k.block);
    EXPECT_EQ(c.md_size, 64u);
  }
  // Too large a rate (also where the subtraction wraps), no rate at all, or
  // a rate that is no whole number of lanes.
  for (size_t bits : {0, 100, 124, 800, 801, 4000, 130, 250}) {
    // For example, 124 gives 169 bytes, one above the largest rate of 168. 800 leaves 0, 801 wraps
    // below zero, and 130 gives 167.5 bytes. A refused call must leave the junk bytes as they
    // were.
    KECCAK1600_CTX c;
    memset(&c, 0x5a, sizeof c);
    KECCAK1600_CTX before = c;
    EXPECT_EQ(krvn_sha3_init(&c, 0x06, bits), 0) << bits;
    EXPECT_EQ(krvn_keccak_kmac_init(&c, 0x1f, bits, 256), 0) << bits;
    EXPECT_EQ(0, memcmp(&c, &before, sizeof c)) << bits;
  }
}

TEST(Sha3, ResetKeepsSizesPadAndMethods) {
  KECCAK1600_CTX c;
  krvn_sha3_init(&c, 0x06, 256);
  size_t (*absorb)(void *, const void *, size_t) = [](void *, const void *, size_t) -> size_t { return 0; };
  c.meth.absorb = absorb;
  krvn_sha3_update(&c, "abcdef", 6);
  unsigned char out[32];
  krvn_sha3_final(&c, out, 32);
  krvn_sha3_reset(&c);
  EXPECT_EQ(c.block_size, 136u);
  EXPECT_EQ(c.md_size, 32u);
  EXPECT_EQ(c.pad, 0x06);
  EXPECT_EQ(c.meth.absorb, absorb);
  EXPECT_EQ(c.xof_state, 0u);
  EXPECT_EQ(c.bufsz, 0u);
  // Usable again from scratch.
  krvn_sha3_update(&c, "abc", 3);
  krvn_sha3_final(&c, out, 32);
  EXPECT_EQ(qtest::hex(out, 32), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
}

// A message one byte short of the rate puts the pad byte and 0x80 into one
// byte; lengths around the rate of each size agree in every pattern.
TEST(Sha3, RateBordersAgreeAcrossFeedingPatterns) {
  for (auto &[name, k] : kinds()) {
    KECCAK1600_CTX c;
    sha3test::setup(&c, k);
    size_t r = c.block_size;
    // For a rate of 136 the lengths are 0, 1, 135, 136, 137, 271, 272 and 413. The patterns are
    // compared with the first one, not with a known answer.
    for (size_t n : {size_t{0}, size_t{1}, r - 1, r, r + 1, 2 * r - 1, 2 * r, 3 * r + 5}) {
      Bytes m = qtest::pseudo_random(n, static_cast<uint32_t>(n + r));
      auto res = qtest::feed_patterns(sha3test::runner(k), m);
      for (auto &[how, md] : res) EXPECT_EQ(md, res[0].second) << name << " " << n << " " << how;
    }
  }
}

TEST(Sha3, LastByteTakesBothPadBitsWhenOneByteIsFree) {
  // The absorbed last block of a (rate - 1)-byte message ends in 0x86: the
  // same state as absorbing message || 0x86 as one raw block.
  KECCAK1600_CTX c;
  krvn_sha3_init(&c, 0x06, 256);
  Bytes m = qtest::pseudo_random(135, 4);
  krvn_sha3_update(&c, m.data(), m.size());
  EXPECT_EQ(c.bufsz, 135u);
  unsigned char out[32];
  krvn_sha3_final(&c, out, 32);

  KECCAK1600_LANES lanes = {};
  Bytes block = m;
  block.push_back(0x86);
  // The 135 message bytes and 0x86, which is 0x06 | 0x80, fill exactly one block, so no bytes are
  // left over.
  EXPECT_EQ(keccak1600_absorb(lanes, block.data(), block.size(), 136), 0u);
  unsigned char raw[32];
  keccak1600_squeeze(lanes, raw, 32, 136, 0);
  EXPECT_EQ(qtest::hex(out, 32), qtest::hex(raw, 32));
}

TEST(Sha3, SqueezesInPiecesContinueOneStream) {
  for (const char *name : {"SHAKE128", "SHAKE256"}) {
    const auto &k = kinds().at(name);
    Bytes m = qtest::pseudo_random(77, 8);
    // One final of 1000 bytes spans several blocks.
    std::string whole = sha3test::runner(k, 1000)({{m.data(), m.size()}});
    // The cuts fall on and beside the block borders of both rates: 167 + 1 reaches SHAKE128's 168,
    // and 136 is SHAKE256's. An empty squeeze in the middle must not move the stream.
    const std::vector<std::vector<size_t>> splits = {
        {10, 200}, {210}, {1, 1, 1, 997}, {167, 1, 168, 664}, {136, 136, 728}, {500, 0, 500}, {999, 1}};
    for (auto &split : splits) {
      KECCAK1600_CTX c;
      sha3test::setup(&c, k);
      krvn_sha3_update(&c, m.data(), m.size());
      Bytes out;
      for (size_t n : split) {
        // The extra byte keeps data() a real address when n is 0.
        Bytes piece(n + 1);
        EXPECT_EQ(krvn_shake_squeeze(&c, piece.data(), n), 1);
        out.insert(out.end(), piece.begin(), piece.begin() + n);
      }
      // Splits that add up to 210 are compared with the first 420 hex digits only.
      EXPECT_EQ(qtest::hex(out.data(), out.size()), whole.substr(0, 2 * out.size())) << name << " " << split[0];
    }
  }
}

TEST(Sha3, FinishedAndSqueezingStatesRefuseWhatWouldBreakTheStream) {
  unsigned char out[64];
  KECCAK1600_CTX c;
  // After a final: update, final and squeeze are refused; zero lengths pass.
  krvn_sha3_init(&c, 0x06, 256);
  ASSERT_EQ(krvn_sha3_final(&c, out, 32), 1);
  // The record tells its phases apart by xof_state: 0 after setup, 2 after a final, 3 after a
  // squeeze.
  EXPECT_EQ(c.xof_state, 2u);
  EXPECT_EQ(krvn_sha3_update(&c, "x", 1), 0);
  EXPECT_EQ(krvn_sha3_final(&c, out, 32), 0);
  EXPECT_EQ(krvn_shake_squeeze(&c, out, 32), 0);
  EXPECT_EQ(krvn_sha3_update(&c, "x", 0), 1);
  EXPECT_EQ(krvn_sha3_final(&c, out, 0), 1);
  EXPECT_EQ(krvn_shake_squeeze(&c, out, 0), 1);
  // After a squeeze: update and final are refused, squeezing goes on.
  krvn_keccak_kmac_init(&c, 0x1f, 128, 0);
  ASSERT_EQ(krvn_shake_squeeze(&c, out, 10), 1);
  EXPECT_EQ(c.xof_state, 3u);
  EXPECT_EQ(krvn_sha3_update(&c, "x", 1), 0);
  EXPECT_EQ(krvn_sha3_final(&c, out, 32), 0);
  EXPECT_EQ(krvn_shake_squeeze(&c, out, 10), 1);
}

// The context stays open for input after a final of length 0, so adding "c" still gives the digest
// of "abc".
TEST(Sha3, FinalOfNoOutputChangesNothing) {
  KECCAK1600_CTX c;
  krvn_sha3_init(&c, 0x06, 256);
  krvn_sha3_update(&c, "ab", 2);
  KECCAK1600_CTX before = c;
  unsigned char out[32];
  EXPECT_EQ(krvn_sha3_final(&c, out, 0), 1);
  EXPECT_EQ(0, memcmp(&c, &before, sizeof c));
  krvn_sha3_update(&c, "c", 1);
  krvn_sha3_final(&c, out, 32);
  EXPECT_EQ(qtest::hex(out, 32), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
}

TEST(Sha3, ARecordCopiedByteForByteContinuesIndependently) {
  KECCAK1600_CTX a;
  krvn_keccak_kmac_init(&a, 0x1f, 256, 0);
  krvn_sha3_update(&a, "abc", 3);
  unsigned char x[300], y[300];
  krvn_shake_squeeze(&a, x, 100);
  // 100 bytes are out of a 136-byte block, so the copy must also carry the position within that
  // block. The next 200 bytes then cross the borders at 136 and 272.
  KECCAK1600_CTX b = a;
  krvn_shake_squeeze(&a, x + 100, 200);
  krvn_shake_squeeze(&b, y, 200);
  EXPECT_EQ(0, memcmp(x + 100, y, 200));
}

}  // namespace
