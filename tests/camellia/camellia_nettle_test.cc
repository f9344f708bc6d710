// Camellia against Nettle's, over random keys and blocks of every size.
#include <gtest/gtest.h>
#include <nettle/nettle-meta.h>

#include <vector>

#include "include/korvane/camellia.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// Nettle encrypts the four blocks in one call while Camellia_encrypt takes one block at a time, so
// the inner loop compares 16 bytes at each offset.
TEST(CamelliaAgainstNettle, RandomKeysAndBlocks) {
  const nettle_cipher *ciphers[] = {&nettle_camellia128, &nettle_camellia192, &nettle_camellia256};
  for (int trial = 0; trial < 300; ++trial) {
    // trial % 3 cycles through the key sizes, so 300 trials give 100 keys to each.
    const nettle_cipher *c = ciphers[trial % 3];
    const Bytes key = pattern(c->key_size, static_cast<uint32_t>(trial) * 37 + 5);
    const Bytes pt = pattern(64, static_cast<uint32_t>(trial) * 13 + 9);
    std::vector<unsigned char> ctx(c->context_size), theirs(64);
    c->set_encrypt_key(ctx.data(), key.data());
    c->encrypt(ctx.data(), 64, theirs.data(), pt.data());
    CAMELLIA_KEY k;
    // key_size counts bytes and the key set-up wants bits, so 16 becomes 128.
    ASSERT_EQ(Camellia_set_key(key.data(), static_cast<int>(c->key_size * 8), &k), 0);
    for (size_t i = 0; i < 64; i += 16) {
      unsigned char out[16], back[16];
      Camellia_encrypt(pt.data() + i, out, &k);
      ASSERT_EQ(hex(out, 16), hex(theirs.data() + i, 16)) << trial;
      Camellia_decrypt(out, back, &k);
      ASSERT_EQ(hex(back, 16), hex(pt.data() + i, 16)) << trial;
    }
  }
}

}  // namespace
