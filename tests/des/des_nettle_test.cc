// DES and triple DES against Nettle, an independent implementation: random
// keys, IVs and lengths, unaligned buffers and in-place calls.
#include <gtest/gtest.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/des.h>

#include <cstring>
#include <random>
#include <vector>

#include "include/korvane/des.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the library's DES and triple DES beside Nettle on the same random input and compares the
// bytes. A round draws key, IV and text, sets both libraries up with that key, encrypts with each,
// and in CBC also compares the IV left for chaining. The generator starts from the fixed seed 7
// and each test makes its own, so a failing round number comes back on the next run. An added or
// moved draw changes the data of what follows it.
struct Rng {
  std::mt19937 g{7};
  void fill(unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(g());
  }
  size_t below(size_t n) { return g() % n; }
};

TEST(DesNettle, EcbAndCbcOfSingleDes) {
  Rng r;
  for (int n = 0; n < 200; ++n) {
    DES_cblock key, iv;
    r.fill(key, 8);
    r.fill(iv, 8);
    DES_key_schedule ks;
    // Takes the key before des_fix_parity alters it. Parity sits in the low bit of each key byte,
    // which the cipher ignores, so both schedules still describe the same key.
    DES_set_key_unchecked(&key, &ks);
    des_ctx ref;
    des_fix_parity(8, key, key);
    des_set_key(&ref, key);
    // Whole blocks only: 8 to 96 bytes, at an offset of 0 to 3. The 8 spare bytes in buf cover the
    // largest offset.
    size_t len = 8 * (1 + r.below(12)), off = r.below(4);
    Bytes buf(len + 8), plain(len);
    r.fill(plain.data(), len);
    std::memcpy(buf.data() + off, plain.data(), len);
    Bytes expect(len);
    unsigned char riv[8];
    // Nettle advances the IV it is given, so it works on a copy and iv stays as drawn for our two
    // runs.
    std::memcpy(riv, iv, 8);
    cbc_encrypt(&ref, reinterpret_cast<nettle_cipher_func *>(des_encrypt), 8, riv, len, expect.data(), plain.data());
    // In place, at an odd offset.
    DES_cblock our_iv;
    std::memcpy(our_iv, iv, 8);
    DES_ncbc_encrypt(buf.data() + off, buf.data() + off, static_cast<int32_t>(len), &ks, &our_iv, DES_ENCRYPT);
    ASSERT_EQ(0, std::memcmp(buf.data() + off, expect.data(), len)) << n;
    EXPECT_EQ(0, std::memcmp(our_iv, riv, 8));
    // The encryption moved our_iv on to the last ciphertext block; decryption has to start from
    // the drawn IV again.
    std::memcpy(our_iv, iv, 8);
    DES_ncbc_encrypt(buf.data() + off, buf.data() + off, static_cast<int32_t>(len), &ks, &our_iv, DES_DECRYPT);
    EXPECT_EQ(0, std::memcmp(buf.data() + off, plain.data(), len));

    DES_cblock blk, out, theirs;
    r.fill(blk, 8);
    DES_ecb_encrypt(&blk, &out, &ks, DES_ENCRYPT);
    des_encrypt(&ref, 8, theirs, blk);
    EXPECT_EQ(0, std::memcmp(out, theirs, 8));
  }
}

TEST(DesNettle, TripleDesCbcAndCfb) {
  Rng r;
  for (int n = 0; n < 100; ++n) {
    unsigned char key[24];
    r.fill(key, 24);
    des_fix_parity(24, key, key);
    des3_ctx ref;
    des3_set_key(&ref, key);
    DES_key_schedule k1, k2, k3;
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key), &k1);
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key + 8), &k2);
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key + 16), &k3);
    DES_cblock iv;
    r.fill(iv, 8);
    size_t len = 1 + r.below(80);
    Bytes plain(len), expect(len), ours(len);
    r.fill(plain.data(), len);

    // CBC takes whole blocks only: a length of 13 gives 8, and a length of 5 gives 0, which skips
    // the CBC part.
    size_t whole = len / 8 * 8;
    unsigned char riv[8];
    if (whole > 0) {
      std::memcpy(riv, iv, 8);
      cbc_encrypt(&ref, reinterpret_cast<nettle_cipher_func *>(des3_encrypt), 8, riv, whole, expect.data(), plain.data());
      DES_cblock civ;
      std::memcpy(civ, iv, 8);
      DES_ede3_cbc_encrypt(plain.data(), ours.data(), static_cast<int32_t>(whole), &k1, &k2, &k3, &civ, DES_ENCRYPT);
      EXPECT_EQ(0, std::memcmp(ours.data(), expect.data(), whole));
      EXPECT_EQ(0, std::memcmp(civ, riv, 8));
    }

    // Block CFB over the whole length equals the byte-wise form, in uneven calls.
    std::memcpy(riv, iv, 8);
    cfb_encrypt(&ref, reinterpret_cast<nettle_cipher_func *>(des3_encrypt), 8, riv, len, expect.data(), plain.data());
    DES_cblock civ;
    std::memcpy(civ, iv, 8);
    int32_t num = 0;
    for (size_t at = 0; at < len;) {
      // Steps of 1 to 11 bytes stop inside blocks and run across their ends. Between calls, civ
      // and num carry the state, so neither may be reset in the loop.
      size_t step = std::min(len - at, 1 + r.below(11));
      DES_ede3_cfb64_encrypt(plain.data() + at, ours.data() + at, static_cast<int32_t>(step), &k1, &k2, &k3, &civ,
                             &num, DES_ENCRYPT);
      at += step;
    }
    EXPECT_EQ(ours, expect) << n;
    EXPECT_EQ(num, static_cast<int32_t>(len % 8));
  }
}

}  // namespace
