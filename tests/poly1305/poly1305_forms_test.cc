// The integer set's two forms of its blocks routine, the word pairs of
// 64-bit builds and the 32-bit words every build has, held against each
// other: the same tags for the same calls, also when one state passes from
// one form to the other between calls.
#include <gtest/gtest.h>

#include <random>

#include "crypto/poly1305/poly1305_local.h"
#include "poly1305_support.h"

namespace {

#if KRVN_POLY1305_LIMBS
using qtest::Bytes;
using Blocks = void (*)(void *, const unsigned char *, size_t, unsigned int);

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// The tag of msg fed in pieces ending at the given cut points; piece i runs
// through forms[i % 2]. The last incomplete block is padded by hand.
std::string tag(const Bytes &key, const Bytes &msg, const std::vector<size_t> &cuts, Blocks a, Blocks b) {
  POLY1305 st{};
  poly1305_init_int(st.opaque, key.data());
  const size_t whole = msg.size() / 16 * 16;
  size_t at = 0;
  int piece = 0;
  for (size_t cut : cuts) {
    cut = cut / 16 * 16;
    if (cut <= at || cut > whole) continue;
    (piece++ % 2 ? b : a)(st.opaque, msg.data() + at, cut - at, 1);
    at = cut;
  }
  if (at < whole) (piece++ % 2 ? b : a)(st.opaque, msg.data() + at, whole - at, 1);
  if (whole < msg.size()) {
    unsigned char last[16] = {};
    std::copy(msg.begin() + static_cast<long>(whole), msg.end(), last);
    last[msg.size() - whole] = 1;
    (piece % 2 ? b : a)(st.opaque, last, 16, 0);
  }
  uint32_t nonce[4];
  for (int i = 0; i < 4; ++i) nonce[i] = krvn::load_le32(key.data() + 16 + 4 * i);
  unsigned char mac[16];
  poly1305_emit_int(st.opaque, mac, nonce);
  return qtest::hex(mac, 16);
}

TEST(Poly1305IntegerForms, WordPairsAgreeWithWords) {
  using krvn::poly1305::blocks_limbs;
  using krvn::poly1305::blocks_words;
  std::mt19937 rng(20261227);
  for (int i = 0; i < 500; ++i) {
    Bytes key = random_bytes(rng, 32);
    // All-ones keys and messages drive every word and carry to its limit.
    if (i % 5 == 1) std::fill(key.begin(), key.begin() + 16, 0xFF);
    Bytes msg = random_bytes(rng, i < 70 ? static_cast<size_t>(i) * 7 : rng() % 2000);
    if (i % 5 == 2) std::fill(msg.begin(), msg.end(), 0xFF);
    if (i % 5 == 3) {
      std::fill(key.begin(), key.begin() + 16, 0xFF);
      std::fill(msg.begin(), msg.end(), 0xFF);
    }
    std::vector<size_t> cuts;
    for (int c = rng() % 4; c > 0; --c) cuts.push_back(rng() % (msg.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    const std::string words = tag(key, msg, cuts, blocks_words, blocks_words);
    EXPECT_EQ(tag(key, msg, cuts, blocks_limbs, blocks_limbs), words) << "case " << i;
    EXPECT_EQ(tag(key, msg, cuts, blocks_words, blocks_limbs), words) << "case " << i;
    EXPECT_EQ(tag(key, msg, cuts, blocks_limbs, blocks_words), words) << "case " << i;
  }
}
#else
TEST(Poly1305IntegerForms, WordPairsAgreeWithWords) { GTEST_SKIP() << "no 128-bit products in this build"; }
#endif

}  // namespace
