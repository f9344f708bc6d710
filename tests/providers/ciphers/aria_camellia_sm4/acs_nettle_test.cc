// Against Nettle: Camellia CBC and CTR over random keys, IVs and lengths;
// SM4-XTS in the IEEE Std 1619 convention against Nettle's generic XTS
// over the SM4 block (whose own examples are checked elsewhere).
#include <gtest/gtest.h>
#include <nettle/camellia.h>
#include <nettle/cbc.h>
#include <nettle/ctr.h>
#include <nettle/xts.h>

#include <random>

#include "include/internal/sm4.h"
#include "tests/providers/ciphers/aes_modes/aes_modes_support.h"

namespace {

using namespace amtest;

// Two tests compute each random case twice, once through a provider cipher and once through
// Nettle, and compare the results as hex. The fixed seeds make the sequence repeatable, so a
// failing case number can be replayed; an added or moved draw from rng changes the inputs of the
// cases after it. For Camellia, Nettle supplies both block cipher and mode. For SM4 it supplies
// only the XTS frame around krvn_sm4 block calls, so an error in that block function itself would
// not show here.
Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

// The IV comes by value because Nettle writes the next chaining block or counter back into it; the
// caller's copy stays as drawn.
Bytes nettle_camellia(const std::string &mode, bool enc, const Bytes &key, Bytes iv, const Bytes &in) {
  Bytes out(in.size());
  camellia256_ctx ctx;  // wide enough for every key size
  nettle_cipher_func *f;
  // Camellia runs one crypt function both ways, and the order of the subkeys sets the direction.
  // CTR encrypts the counter in either direction, so only CBC decryption needs the decrypt
  // schedule.
  const bool backwards = !enc && mode == "CBC";
  switch (key.size()) {
    case 16:
      backwards ? camellia128_set_decrypt_key(reinterpret_cast<camellia128_ctx *>(&ctx), key.data())
                : camellia128_set_encrypt_key(reinterpret_cast<camellia128_ctx *>(&ctx), key.data());
      f = reinterpret_cast<nettle_cipher_func *>(camellia128_crypt);
      break;
    case 24:
      backwards ? camellia192_set_decrypt_key(&ctx, key.data()) : camellia192_set_encrypt_key(&ctx, key.data());
      f = reinterpret_cast<nettle_cipher_func *>(camellia192_crypt);
      break;
    default:
      backwards ? camellia256_set_decrypt_key(&ctx, key.data()) : camellia256_set_encrypt_key(&ctx, key.data());
      f = reinterpret_cast<nettle_cipher_func *>(camellia256_crypt);
  }
  // CTR ignores enc, since both directions XOR the same keystream. The CBC calls need whole
  // blocks, which the test's choice of length ensures.
  if (mode == "CTR")
    ctr_crypt(&ctx, f, 16, iv.data(), in.size(), out.data(), in.data());
  else if (enc)
    cbc_encrypt(&ctx, f, 16, iv.data(), in.size(), out.data(), in.data());
  else
    cbc_decrypt(&ctx, f, 16, iv.data(), in.size(), out.data(), in.data());
  return out;
}

TEST(CamelliaNettle, CbcAndCtrOnRandomInputs) {
  std::mt19937 rng(0xca3e);
  for (int i = 0; i < 150; ++i) {
    // Twelve cases in a row cover each key size, mode and direction together. Case 5 gives 16 + 8
    // * 2 = 32 bytes, CTR, and encryption because 5 / 2 = 2 is even.
    const size_t kb = 16 + 8 * static_cast<size_t>(i % 3);
    const std::string mode = i % 2 == 0 ? "CBC" : "CTR";
    const bool enc = (i / 2) % 2 == 0;
    // The counter's low bytes near a wrap now and then.
    Bytes iv = random_bytes(rng, 16);
    // With ff in bytes 12 to 15, the second CTR block must carry into byte 11. For CBC this is
    // just another IV.
    if (i % 5 == 0) std::fill(iv.begin() + 12, iv.end(), 0xff);
    // Without padding CBC takes whole blocks only, here 0 to 304 bytes; CTR takes 0 to 299. Empty
    // input can occur in both.
    const size_t len = mode == "CBC" ? 16 * (rng() % 20) : rng() % 300;
    const Bytes key = random_bytes(rng, kb), in = random_bytes(rng, len);
    const std::string name = "CAMELLIA-" + std::to_string(kb * 8) + "-" + mode;
    Cipher c(name);
    ASSERT_EQ(c.init(enc, key, iv), 1);
    ASSERT_EQ(c.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
    std::string error;
    const Bytes got = c.run(in, 1 + rng() % 40, &error);
    ASSERT_TRUE(error.empty()) << name << ": " << error;
    EXPECT_EQ(hex(got), hex(nettle_camellia(mode, enc, key, iv, in))) << name << " case " << i;
  }
}

// Nettle passes the destination before the source, krvn_sm4_encrypt takes them the other way
// round. len counts bytes in whole blocks.
void sm4_encrypt_blocks(const void *ks, size_t len, uint8_t *dst, const uint8_t *src) {
  for (size_t i = 0; i < len; i += 16) krvn_sm4_encrypt(src + i, dst + i, static_cast<const SM4_KEY *>(ks));
}
void sm4_decrypt_blocks(const void *ks, size_t len, uint8_t *dst, const uint8_t *src) {
  for (size_t i = 0; i < len; i += 16) krvn_sm4_decrypt(src + i, dst + i, static_cast<const SM4_KEY *>(ks));
}

TEST(Sm4XtsNettle, IeeeConventionOnRandomUnits) {
  std::mt19937 rng(0x5a4);
  for (int i = 0; i < 100; ++i) {
    const bool enc = i % 2 == 0;
    // XTS needs at least one block, so lengths run from 16 to 215, and those off a block bound
    // exercise stealing.
    const Bytes key = random_bytes(rng, 32), tweak = random_bytes(rng, 16), in = random_bytes(rng, 16 + rng() % 200);
    SM4_KEY k1, k2;
    krvn_sm4_set_key(key.data(), &k1);
    krvn_sm4_set_key(key.data() + 16, &k2);
    Bytes want(in.size());
    // Decryption hands over both block functions, because XTS encrypts the tweak in either
    // direction.
    if (enc)
      xts_encrypt_message(&k1, &k2, sm4_encrypt_blocks, tweak.data(), in.size(), want.data(), in.data());
    else
      xts_decrypt_message(&k1, &k2, sm4_decrypt_blocks, sm4_encrypt_blocks, tweak.data(), in.size(), want.data(),
                          in.data());
    Cipher c("SM4-XTS");
    ASSERT_EQ(c.init(enc, key, tweak), 1);
    // A fresh context follows the GB/T convention, which would part from Nettle's result after the
    // first block.
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_XTS_STANDARD, const_cast<char *>("IEEE"), 0),
                      KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.set_params(p), 1);
    const Outcome r = one_update(c, in, in.size());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(hex(r.out), hex(want)) << "case " << i;
  }
}

}  // namespace
