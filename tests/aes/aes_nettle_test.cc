// Our AES (both the portable path and the vector-permute twin) against
// Nettle's, over random keys and blocks.
#include <gtest/gtest.h>
#include <nettle/nettle-meta.h>

#include <cstring>
#include <vector>

#include "aes_support.h"
#include "include/internal/aes_vperm.h"

namespace {

using namespace aestest;

// Encrypts the same four blocks with three implementations and requires equal ciphertext, then
// decrypts with the portable path to get the plaintext back. The trial number seeds both key and
// text, so a failing trial can be repeated from the number it prints.
TEST(AesAgainstNettle, RandomKeysAndBlocks) {
  const nettle_cipher *ciphers[] = {&nettle_aes128, &nettle_aes192, &nettle_aes256};
  for (int trial = 0; trial < 300; ++trial) {
    // Key sizes take turns, giving each of the three 100 trials.
    const nettle_cipher *c = ciphers[trial % 3];
    const Bytes key = pattern(c->key_size, static_cast<uint32_t>(trial) * 31 + 1);
    const Bytes pt = pattern(64, static_cast<uint32_t>(trial) * 17 + 3);
    std::vector<unsigned char> nctx(c->context_size), theirs(64);
    c->set_encrypt_key(nctx.data(), key.data());
    // Nettle's call encrypts the 64 bytes as four independent blocks, so each can be compared with
    // a single-block call below.
    c->encrypt(nctx.data(), 64, theirs.data(), pt.data());
    AES_KEY ek, dk, ve;
    const int bits = static_cast<int>(c->key_size * 8);
    AES_set_encrypt_key(key.data(), bits, &ek);
    AES_set_decrypt_key(key.data(), bits, &dk);
    krvn_vperm_twin_set_encrypt_key(key.data(), bits, &ve);
    for (size_t i = 0; i < 64; i += 16) {
      unsigned char ours[16], twin[16], back[16];
      AES_encrypt(&pt[i], ours, &ek);
      krvn_vperm_twin_encrypt(&pt[i], twin, &ve);
      ASSERT_EQ(0, std::memcmp(ours, &theirs[i], 16)) << trial;
      ASSERT_EQ(0, std::memcmp(twin, &theirs[i], 16)) << trial;
      AES_decrypt(ours, back, &dk);
      ASSERT_EQ(0, std::memcmp(back, &pt[i], 16)) << trial;
    }
  }
}

}  // namespace
