// XTS and key wrap against Nettle's xts_aes128/xts_aes256 and
// aes128_keywrap/aes256_keywrap over random keys, tweaks and lengths.
#include <gtest/gtest.h>
#include <nettle/aes.h>
#include <nettle/nist-keywrap.h>
#include <nettle/xts.h>

#include <random>

#include "aes_modes_support.h"

namespace {

using namespace amtest;

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

// The key holds both XTS halves back to back: 32 bytes pick the AES-128 functions and every other
// size falls to AES-256, so a caller must pass exactly 32 or 64 bytes, and a 16-byte tweak.
Bytes nettle_xts(bool enc, const Bytes &key, const Bytes &tweak, const Bytes &in) {
  Bytes out(in.size());
  if (key.size() == 32) {
    xts_aes128_key k;
    if (enc) {
      xts_aes128_set_encrypt_key(&k, key.data());
      xts_aes128_encrypt_message(&k, tweak.data(), in.size(), out.data(), in.data());
    } else {
      xts_aes128_set_decrypt_key(&k, key.data());
      xts_aes128_decrypt_message(&k, tweak.data(), in.size(), out.data(), in.data());
    }
  } else {
    xts_aes256_key k;
    if (enc) {
      xts_aes256_set_encrypt_key(&k, key.data());
      xts_aes256_encrypt_message(&k, tweak.data(), in.size(), out.data(), in.data());
    } else {
      xts_aes256_set_decrypt_key(&k, key.data());
      xts_aes256_decrypt_message(&k, tweak.data(), in.size(), out.data(), in.data());
    }
  }
  return out;
}

TEST(AesModesNettle, XtsOnRandomUnits) {
  std::mt19937 rng(0x7175);
  for (int i = 0; i < 200; ++i) {
    const size_t keylen = i % 2 == 0 ? 32 : 64;
    const Bytes key = random_bytes(rng, keylen), tweak = random_bytes(rng, 16);
    // Lengths run from 16 to 315 bytes; 16 is the shortest unit XTS accepts, and a length such as
    // 37 ends in a partial block and so reaches ciphertext stealing.
    const Bytes in = random_bytes(rng, 16 + rng() % 300);
    // With the key size alternating on i % 2, this gives the four pairings in turn: i = 0 encrypts
    // with 32 bytes, 1 encrypts with 64, 2 decrypts with 32 and 3 decrypts with 64.
    const bool enc = i % 4 < 2;
    SCOPED_TRACE(std::to_string(keylen) + " " + std::to_string(in.size()) + (enc ? " enc" : " dec"));
    Cipher c(keylen == 32 ? "AES-128-XTS" : "AES-256-XTS");
    ASSERT_EQ(c.init(enc, key, tweak), 1);
    const Outcome r = one_update(c, in, in.size());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(hex(r.out), hex(nettle_xts(enc, key, tweak, in)));
  }
}

TEST(AesModesNettle, KeyWrapOnRandomKeys) {
  static const unsigned char kDefaultIv[8] = {0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6};
  std::mt19937 rng(0x3394);
  for (int i = 0; i < 100; ++i) {
    const size_t keklen = i % 2 == 0 ? 16 : 32;
    // Keys to wrap are 2 to 11 semiblocks, 16 to 88 bytes, because the unpadded wrap takes whole
    // semiblocks and at least two of them.
    const Bytes kek = random_bytes(rng, keklen), key = random_bytes(rng, 8 * (2 + rng() % 10));
    Bytes expected(key.size() + 8);
    if (keklen == 16) {
      aes128_ctx k;
      aes128_set_encrypt_key(&k, kek.data());
      aes128_keywrap(&k, kDefaultIv, expected.size(), expected.data(), key.data());
    } else {
      aes256_ctx k;
      aes256_set_encrypt_key(&k, kek.data());
      aes256_keywrap(&k, kDefaultIv, expected.size(), expected.data(), key.data());
    }
    const std::string name = keklen == 16 ? "AES-128-WRAP" : "AES-256-WRAP";
    Cipher w(name);
    ASSERT_EQ(w.init(true, &kek, nullptr), 1);
    const Outcome r = one_update(w, key, key.size() + 8);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(hex(r.out), hex(expected));
    Cipher u(name);
    ASSERT_EQ(u.init(false, &kek, nullptr), 1);
    // The unwrap starts from Nettle's output, not from r.out, so it is checked independently of
    // the wrap above.
    EXPECT_EQ(hex(one_update(u, expected, expected.size()).out), hex(key));
  }
}

}  // namespace
