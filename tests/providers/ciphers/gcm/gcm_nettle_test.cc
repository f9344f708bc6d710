// AES-128-GCM and AES-256-GCM through the envelope against Nettle's
// gcm_aes128 and gcm_aes256: random keys, IVs of 1 to 128 bytes (most of
// them 96 bits), additional data and text of random lengths fed in random
// pieces, both directions, and a changed tag refused.
#include <gtest/gtest.h>
#include <nettle/gcm.h>

#include <random>

#include "gcm_support.h"

namespace {

using namespace gcmtest;
using pctest::Caps;
using pctest::CapsScope;

// Builds each expected answer with one library and holds the envelope to it. The random trial
// fills key, IV, additional data and plaintext of a Case; reference picks the Nettle functions by
// key size, and nettle_seal writes ciphertext and tag back into the same Case. Only then can seal
// be compared with it and open be run on it. Nettle must get key, IV, additional data, text and
// digest in that order.
template <class Ctx, void (*SetKey)(Ctx *, const uint8_t *), void (*SetIv)(Ctx *, size_t, const uint8_t *),
          void (*Update)(Ctx *, size_t, const uint8_t *),
          void (*Encrypt)(Ctx *, size_t, uint8_t *, const uint8_t *),
          void (*Digest)(Ctx *, size_t, uint8_t *)>
void nettle_seal(Case &c) {
  Ctx ctx;
  SetKey(&ctx, c.key.data());
  SetIv(&ctx, c.iv.size(), c.iv.data());
  Update(&ctx, c.aad.size(), c.aad.data());
  c.ct.resize(c.pt.size());
  Encrypt(&ctx, c.pt.size(), c.ct.data(), c.pt.data());
  c.tag.resize(16);
  Digest(&ctx, 16, c.tag.data());
}

// The key must be 16 or 32 bytes, as every size other than 16 takes the AES-256 path, which reads
// 32.
void reference(Case &c) {
  if (c.key.size() == 16)
    nettle_seal<gcm_aes128_ctx, gcm_aes128_set_key, gcm_aes128_set_iv, gcm_aes128_update, gcm_aes128_encrypt,
                gcm_aes128_digest>(c);
  else
    nettle_seal<gcm_aes256_ctx, gcm_aes256_set_key, gcm_aes256_set_iv, gcm_aes256_update, gcm_aes256_encrypt,
                gcm_aes256_digest>(c);
}

class GcmAgainstNettle : public ::testing::TestWithParam<Caps> {};

TEST_P(GcmAgainstNettle, RandomMessagesInRandomPieces) {
  CapsScope caps(GetParam().word);
  Fetched ciphers[2] = {fetch("AES-128-GCM"), fetch("AES-256-GCM")};
  ASSERT_NE(ciphers[0], nullptr);
  ASSERT_NE(ciphers[1], nullptr);
  // The fixed seed gives every capability setting the same messages and makes a failing trial
  // repeatable.
  std::mt19937 rng(20261227);
  auto pick = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  auto bytes = [&](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const int which = trial & 1;
    Case c;
    c.key = bytes(which == 0 ? 16 : 32);
    // The length starts at 1 because started passes an empty IV as null.
    c.iv = bytes(trial % 3 == 0 ? pick(1, 128) : 12);
    c.aad = bytes(trial % 5 == 0 ? pick(0, 3100) : pick(0, 40));
    // The multiple-of-7 rule wins: trial 4 may reach 7000 bytes, but trial 28 is empty.
    c.pt = bytes(trial % 7 == 0 ? 0 : pick(0, trial % 4 == 0 ? 7000 : 300));
    reference(c);
    const size_t piece = trial % 4 == 1 ? 0 : pick(1, 200);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", IV " + std::to_string(c.iv.size()) + ", AAD " +
                 std::to_string(c.aad.size()) + ", text " + std::to_string(c.pt.size()) + ", pieces " +
                 std::to_string(piece));
    const Sealed s = seal(ciphers[which].get(), c, piece);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(hex(s.ct), hex(c.ct));
    EXPECT_EQ(hex(s.tag), hex(c.tag));
    Bytes pt;
    // This decrypts Nettle's ciphertext, not the one seal just produced.
    EXPECT_TRUE(open(ciphers[which].get(), c, piece, c.tag, &pt));
    EXPECT_EQ(hex(pt), hex(c.pt));
    Bytes wrong = c.tag;
    wrong[pick(0, 15)] ^= static_cast<unsigned char>(1u << pick(0, 7));
    // open appends to pt, which still holds the first plaintext, so only the verdict is checked.
    EXPECT_FALSE(open(ciphers[which].get(), c, piece, wrong, &pt));
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, GcmAgainstNettle, ::testing::ValuesIn(pctest::capability_settings()),
                         pctest::caps_name);

}  // namespace
