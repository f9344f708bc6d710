/*
 * Checks BLAKE2b and BLAKE2s against known answers, against themselves under different ways of
 * feeding the message, and at the level of their parameter blocks and context fields. Most digests
 * go through the b2b and b2s runners, which share one signature, so a test can pick the variant at
 * run time. The last two tests call the streaming functions directly, because they look at the raw
 * bytes and counters that the runners hide.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "blake2_runner.h"

namespace {

using blake2test::b2b;
using blake2test::b2s;
using blake2test::Config;
using qtest::Bytes;

// The message generator of RFC 7693 appendix E.
Bytes selftest_seq(size_t len, uint32_t seed) {
  Bytes out(len);
  // A Fibonacci-like sequence in 32-bit arithmetic that is meant to wrap; each output byte is the
  // top byte of the new term. Seed 0, used for the empty message, gives a = 0 and b = 1.
  uint32_t a = 0xDEAD4BAD * seed, b = 1;
  for (auto &o : out) {
    uint32_t t = a + b;
    a = b;
    b = t;
    o = static_cast<unsigned char>(t >> 24);
  }
  return out;
}

// RFC 7693 appendix E: every digest length and message length, unkeyed
// and keyed with a key as long as the digest, hashed together.
std::string grand_hash(qtest::StreamDigest (*variant)(const Config &), std::initializer_list<size_t> md_lens,
                       std::initializer_list<size_t> in_lens) {
  Bytes all;
  for (size_t outlen : md_lens) {
    for (size_t inlen : in_lens) {
      Bytes in = selftest_seq(inlen, static_cast<uint32_t>(inlen));
      Bytes key = selftest_seq(outlen, static_cast<uint32_t>(outlen));
      // Unkeyed comes before keyed, and the order counts because the digests are joined before the
      // final hash. For BLAKE2b that is (20 + 32 + 48 + 64) * 6 * 2 = 1968 bytes.
      for (const Bytes &k : {Bytes{}, key}) {
        std::string md = variant({outlen, k, {}, {}})({{in.data(), in.size()}});
        Bytes raw = qtest::unhex(md);
        all.insert(all.end(), raw.begin(), raw.end());
      }
    }
  }
  return variant({32, {}, {}, {}})({{all.data(), all.size()}});
}

TEST(Blake2, Rfc7693ExamplesAndSelfTest) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/blake2/rfc7693.txt");
  // An empty vector file would otherwise let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (auto &k : cases) {
    bool big = k["Alg"] == "BLAKE2b";
    auto variant = big ? b2b : b2s;
    // A self-test record has one expected value for the whole grid, so it skips the single-message
    // path below.
    if (k.has("SelfTest")) {
      std::string got = big ? grand_hash(variant, {20, 32, 48, 64}, {0, 3, 128, 129, 255, 1024})
                            : grand_hash(variant, {16, 20, 28, 32}, {0, 3, 64, 65, 255, 1024});
      EXPECT_EQ(got, k["MD"]) << k["Alg"] << " self-test";
      continue;
    }
    const std::string text = k["Text"];
    Bytes m(text.begin(), text.end());
    // The output length comes from the expected hex, two digits a byte: 128 digits ask for 64
    // bytes.
    auto d = variant({k["MD"].size() / 2, {}, {}, {}});
    for (auto &[how, md] : qtest::feed_patterns(d, m)) EXPECT_EQ(md, k["MD"]) << k["Alg"] << " " << how;
  }
}

TEST(Blake2, BlockBordersSaltAndKeysAgreeAcrossFeedingPatterns) {
  const Config setups[] = {{64, {}, {}, {}},
                          {20, {}, {}, {}},
                          {32, qtest::pseudo_random(64, 1), {}, {}},
                          {33, qtest::pseudo_random(7, 2), qtest::pseudo_random(16, 3), qtest::pseudo_random(5, 4)},
                          {1, {}, qtest::pseudo_random(3, 5), {}}};
  for (auto &s : setups) {
    // Lengths on and beside one and two blocks, which are 64 bytes for BLAKE2s and 128 for
    // BLAKE2b, where holding back the last block matters.
    for (size_t n : {0, 1, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000}) {
      Bytes m = qtest::pseudo_random(n, static_cast<uint32_t>(n));
      for (auto variant : {b2b, b2s}) {
        Config t = s;
        bool small = variant == b2s;
        // The setups are sized for BLAKE2b. BLAKE2s takes at most 32 bytes of output, 32 of key
        // and 8 of salt, so a 64-byte key is cut to 32; the personalisations used are short enough
        // as they are.
        if (small) {
          t.outlen = std::min<size_t>(t.outlen, 32);
          if (t.key.size() > 32) t.key.resize(32);
          if (t.salt.size() > 8) t.salt.resize(8);
        }
        auto res = qtest::feed_patterns(variant(t), m);
        // The first pattern is the reference for the rest, so this proves agreement between
        // patterns and not a known digest.
        for (auto &[how, md] : res)
          EXPECT_EQ(md, res[0].second) << (small ? "BLAKE2s " : "BLAKE2b ") << t.outlen << " " << n << " " << how;
      }
    }
  }
}

TEST(Blake2, ParameterBlockDefaultsAndFields) {
  BLAKE2B_PARAM b;
  // Filled with ones first, so a byte that the init leaves unwritten would show in the checks
  // below.
  memset(&b, 0xff, sizeof b);
  krvn_blake2b_param_init(&b);
  auto *pb = reinterpret_cast<const unsigned char *>(&b);
  EXPECT_EQ(pb[0], 64);
  EXPECT_EQ(pb[1], 0);
  EXPECT_EQ(pb[2], 1);
  EXPECT_EQ(pb[3], 1);
  for (size_t i = 4; i < 64; ++i) EXPECT_EQ(pb[i], 0) << i;
  const unsigned char salt[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  krvn_blake2b_param_set_salt(&b, salt, 3);
  krvn_blake2b_param_set_personal(&b, salt, 20);  // longer than the field: the field bounds it
  krvn_blake2b_param_set_key_length(&b, 9);
  krvn_blake2b_param_set_digest_length(&b, 48);
  EXPECT_EQ(pb[0], 48);
  EXPECT_EQ(pb[1], 9);
  EXPECT_EQ(0, memcmp(pb + 32, salt, 3));
  // A 3-byte salt fills bytes 32 to 34; the rest of its field must be zero.
  for (size_t i = 35; i < 48; ++i) EXPECT_EQ(pb[i], 0) << i;
  EXPECT_EQ(0, memcmp(pb + 48, salt, 16));

  BLAKE2S_PARAM s;
  krvn_blake2s_param_init(&s);
  auto *ps = reinterpret_cast<const unsigned char *>(&s);
  EXPECT_EQ(ps[0], 32);
  EXPECT_EQ(ps[2], 1);
  EXPECT_EQ(ps[3], 1);
  krvn_blake2s_param_set_salt(&s, salt, 8);
  krvn_blake2s_param_set_personal(&s, salt + 8, 2);
  EXPECT_EQ(0, memcmp(ps + 16, salt, 8));
  EXPECT_EQ(0, memcmp(ps + 24, salt + 8, 2));
  for (size_t i = 26; i < 32; ++i) EXPECT_EQ(ps[i], 0) << i;
}

TEST(Blake2, LastBlockIsHeldBackAndFinalWipesTheRecord) {
  BLAKE2B_PARAM P;
  krvn_blake2b_param_init(&P);
  BLAKE2B_CTX c;
  krvn_blake2b_init(&c, &P);
  Bytes m = qtest::pseudo_random(129, 6);
  // The last block is compressed with a final flag, and the code can't know that a full block is
  // the last until more data or the final call comes. So 128 bytes stay buffered, and the counter,
  // which covers compressed bytes, stays at 0.
  krvn_blake2b_update(&c, m.data(), 128);
  EXPECT_EQ(c.buflen, 128u);
  EXPECT_EQ(c.t[0], 0u);
  krvn_blake2b_update(&c, m.data() + 128, 1);
  EXPECT_EQ(c.buflen, 1u);
  EXPECT_EQ(c.t[0], 128u);
  // The same 129 bytes in one call must end in the same state as the split feed.
  BLAKE2B_CTX d;
  krvn_blake2b_init(&d, &P);
  krvn_blake2b_update(&d, m.data(), 129);
  EXPECT_EQ(d.buflen, 1u);
  EXPECT_EQ(d.t[0], 128u);
  unsigned char md[64];
  krvn_blake2b_final(md, &c);
  BLAKE2B_CTX zero;
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(0, memcmp(&c, &zero, sizeof c));

  // A keyed record with no message finishes on the key block itself.
  BLAKE2S_PARAM S;
  krvn_blake2s_param_init(&S);
  krvn_blake2s_param_set_key_length(&S, 16);
  BLAKE2S_CTX k;
  Bytes key = qtest::pseudo_random(16, 1);
  krvn_blake2s_init_key(&k, &S, key.data());
  // The 16-byte key takes up a whole 64-byte block, and that block is held back like message data
  // because it may turn out to be the last.
  EXPECT_EQ(k.buflen, 64u);
  EXPECT_EQ(k.t[0], 0u);
}

}  // namespace
