// CMAC against Nettle's AES-128 and AES-256 CMAC on random keys and
// messages, fed in random pieces; the lengths cross the update's bulk
// burst of 2048 bytes.
#include <gtest/gtest.h>
#include <nettle/cmac.h>

#include <random>
#include <vector>

#include "include/korvane/cmac.h"
#include "include/korvane/evp.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes nettle_tag(const Bytes &key, const Bytes &msg) {
  Bytes tag(16);
  // The key length alone picks the cipher: 16 bytes mean AES-128 and anything else is handed on as
  // a 32-byte AES-256 key.
  if (key.size() == 16) {
    cmac_aes128_ctx c;
    cmac_aes128_set_key(&c, key.data());
    cmac_aes128_update(&c, msg.size(), msg.data());
    cmac_aes128_digest(&c, tag.size(), tag.data());
  } else {
    cmac_aes256_ctx c;
    cmac_aes256_set_key(&c, key.data());
    cmac_aes256_update(&c, msg.size(), msg.data());
    cmac_aes256_digest(&c, tag.size(), tag.data());
  }
  return tag;
}

TEST(CmacReference, AgreesWithNettle) {
  // The fixed seed makes each run repeat the same keys, messages and splits.
  std::mt19937 rng(4493);
  auto random_bytes = [&rng](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  // One context serves all 120 rounds, so each keyed CMAC_Init must also drop the previous
  // message.
  CMAC_CTX *ctx = CMAC_CTX_new();
  ASSERT_NE(ctx, nullptr);
  const size_t edges[] = {2047, 2048, 2049, 2064, 2065, 4096, 4113};
  for (int i = 0; i < 120; ++i) {
    const bool wide = (i & 1) != 0;
    const Bytes key = random_bytes(wide ? 32 : 16);
    // The first 14 rounds use each edge length twice, once per key size: 2047 comes up at i = 0
    // with a 16-byte key and at i = 7 with a 32-byte one.
    const size_t len = i < 14 ? edges[i % 7] : rng() % 5000;
    const Bytes msg = random_bytes(len);
    ASSERT_EQ(CMAC_Init(ctx, key.data(), key.size(), wide ? EVP_aes_256_cbc() : EVP_aes_128_cbc(), nullptr), 1);
    for (size_t off = 0; off < len;) {
      // Every third round feeds the message whole; the others draw pieces of 0 to 299 bytes, so
      // empty updates occur too and must change nothing.
      const size_t piece = std::min<size_t>(len - off, i % 3 == 0 ? len : rng() % 300);
      ASSERT_EQ(CMAC_Update(ctx, msg.data() + off, piece), 1);
      off += piece;
    }
    Bytes tag(16);
    size_t tlen = 0;
    ASSERT_EQ(CMAC_Final(ctx, tag.data(), &tlen), 1);
    EXPECT_EQ(tag, nettle_tag(key, msg)) << "length " << len;
  }
  CMAC_CTX_free(ctx);
}

}  // namespace
