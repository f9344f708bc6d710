// The keyed-core MACs against libsodium on random keys and messages:
// Poly1305 (crypto_onetimeauth), SipHash-2-4 (crypto_shorthash) and keyed
// BLAKE2b (crypto_generichash).
#include <gtest/gtest.h>
#include <sodium.h>

#include <random>

#include "mac_support.h"

namespace {

using namespace mactest;

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// Returns the tag as hex text. A failed init gives a text that cannot equal any hex string, so the
// caller's comparison reports it.
std::string mac(const char *name, const Bytes &key, const Bytes &msg, size_t size) {
  Mac m(name);
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size), end()};
  // POLY1305 is initialised without the size parameter; the other MACs are told how many tag bytes
  // to give.
  if (m.init(key, std::string(name) == "POLY1305" ? nullptr : p) != 1) return "init failed";
  // Two pieces, to cross the cores' block borders at random places.
  const size_t cut = msg.size() / 3;
  // A message shorter than 3 bytes makes cut 0, so the first update is then an empty one.
  m.update(msg.data(), cut);
  m.update(msg.data() + cut, msg.size() - cut);
  return m.finish(size);
}

TEST(ProvMacsSodium, RandomKeysAndMessages) {
  ASSERT_GE(sodium_init(), 0);
  // The fixed seed makes each run draw the same keys and messages, so the i printed on a failure
  // identifies the case again.
  std::mt19937 rng(23);
  for (int i = 0; i < 150; ++i) {
    const Bytes msg = random_bytes(rng, rng() % 700);
    const Bytes k32 = random_bytes(rng, 32), k16 = random_bytes(rng, 16);
    unsigned char want[64];
    crypto_onetimeauth(want, msg.data(), msg.size(), k32.data());
    EXPECT_EQ(mac("POLY1305", k32, msg, 16), qtest::hex(want, 16)) << i;
    crypto_shorthash(want, msg.data(), msg.size(), k16.data());
    EXPECT_EQ(mac("SIPHASH", k16, msg, 8), qtest::hex(want, 8)) << i;
    // Key lengths run from 1 to 64. Output lengths run from 16 to 64, since rng() % 49 is at most
    // 48, so the longest just fills want.
    const size_t keylen = 1 + rng() % 64, outlen = 16 + rng() % 49;
    const Bytes key = random_bytes(rng, keylen);
    crypto_generichash(want, outlen, msg.data(), msg.size(), key.data(), keylen);
    EXPECT_EQ(mac("BLAKE2BMAC", key, msg, outlen), qtest::hex(want, outlen)) << i;
  }
}

}  // namespace
