// Both routine sets against libsodium's and Nettle's Poly1305 on random
// keys and messages.
#include <gtest/gtest.h>
#include <nettle/poly1305.h>
#include <sodium.h>

#include <random>

#include "poly1305_support.h"

// Nettle's raw one-time authenticator is exported only under its internal
// names: r from 16 key bytes, one block with its high bit, and the tag added
// into s.
extern "C" {
void _nettle_poly1305_set_key(struct poly1305_ctx *ctx, const uint8_t key[16]);
void _nettle_poly1305_block(struct poly1305_ctx *ctx, const uint8_t *m, unsigned high);
void _nettle_poly1305_digest(struct poly1305_ctx *ctx, union nettle_block16 *s);
}

namespace {

using qtest::Bytes;

Bytes nettle_tag(const Bytes &key, const Bytes &msg) {
  poly1305_ctx ctx;
  _nettle_poly1305_set_key(&ctx, key.data());
  size_t at = 0;
  for (; at + 16 <= msg.size(); at += 16) _nettle_poly1305_block(&ctx, msg.data() + at, 1);
  if (at < msg.size()) {
    uint8_t last[16] = {};
    std::copy(msg.begin() + static_cast<long>(at), msg.end(), last);
    last[msg.size() - at] = 1;
    _nettle_poly1305_block(&ctx, last, 0);
  }
  nettle_block16 s;
  std::copy(key.begin() + 16, key.end(), s.b);
  _nettle_poly1305_digest(&ctx, &s);
  return Bytes(s.b, s.b + 16);
}

TEST(Poly1305Reference, BothSetsMatchLibsodiumAndNettle) {
  ASSERT_GE(sodium_init(), 0);
  std::mt19937 rng(8439);
  for (int i = 0; i < 300; ++i) {
    Bytes key(32), msg(rng() % 500);
    for (auto &c : key) c = static_cast<unsigned char>(rng());
    for (auto &c : msg) c = static_cast<unsigned char>(i % 3 == 0 ? 0xFF : rng());
    Bytes sodium(16);
    crypto_onetimeauth_poly1305(sodium.data(), msg.data(), msg.size(), key.data());
    EXPECT_EQ(nettle_tag(key, msg), sodium) << i;
    EXPECT_EQ(qtest::raw_tag(qtest::kIntegerSet, key, msg), sodium) << i;
    EXPECT_EQ(qtest::raw_tag(qtest::kFpuSet, key, msg), sodium) << i;
  }
}

}  // namespace
