// XTS, ciphertext stealing and key wrap: short inputs, stealing layouts,
// tweak steps, and integrity failures that wipe their output.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/modes.h"
#include "modes_support.h"

namespace {

using namespace modestest;

// Rebuilds expected results by hand from single AES calls and compares them with the XTS,
// ciphertext stealing and key wrap functions. Other checks pass lengths that must be refused, or
// wrapped keys that must fail, into buffers filled with a known byte, so that an unwanted write or
// a missing wipe shows up. Round trips then compare the block and stream forms, separate and
// shared buffers, and the IV left behind.
struct XtsKeys {
  Key k1{pattern(16, 1)}, k2{pattern(16, 2)};
  // Both contexts point at the keys inside this same object, so a copy would still refer to the
  // original's keys. The keys are declared first so that they are set up before the contexts use
  // them.
  XTS128_CONTEXT enc{&k1.enc, &k2.enc, aes_enc, aes_enc};
  XTS128_CONTEXT dec{&k1.dec, &k2.enc, aes_dec, aes_enc};
};

TEST(Xts, ShortUnitsAndStealing) {
  XtsKeys x;
  const Bytes iv = pattern(16, 3), pt = pattern(64, 4);
  Bytes out(64, 0x33);
  for (auto f : {CRYPTO_xts128_encrypt, krvn_xts128gb_encrypt}) {
    // Fewer than 16 bytes leave no full block to steal from, so the call returns -1 and the filler
    // must survive.
    EXPECT_EQ(f(&x.enc, iv.data(), pt.data(), out.data(), 15, 1), -1);
    EXPECT_EQ(out, Bytes(64, 0x33));
  }
  // 16 bytes: one block under the first tweak.
  unsigned char t[16], w[16];
  // The first tweak is the IV encrypted under the second key.
  aes_enc(iv.data(), t, &x.k2.enc);
  EXPECT_EQ(CRYPTO_xts128_encrypt(&x.enc, iv.data(), pt.data(), out.data(), 16, 1), 0);
  // XTS XORs the tweak in before and after the block cipher.
  for (int i = 0; i < 16; ++i) w[i] = static_cast<unsigned char>(pt[i] ^ t[i]);
  aes_enc(w, w, &x.k1.enc);
  for (int i = 0; i < 16; ++i) w[i] ^= t[i];
  EXPECT_EQ(0, std::memcmp(w, out.data(), 16));
  const Bytes first(w, w + 16);

  // 17 bytes: the last byte is the head of the first block's ciphertext; the
  // first block is the last plaintext byte and that ciphertext's tail under
  // the second tweak.
  Bytes o17(17);
  EXPECT_EQ(CRYPTO_xts128_encrypt(&x.enc, iv.data(), pt.data(), o17.data(), 17, 1), 0);
  EXPECT_EQ(o17[16], first[0]);
  unsigned char t2[16];
  // Doubles the tweak as a little-endian number: the top bit of each byte moves into the bottom of
  // the next, so 0x80 in byte 0 becomes 0x01 in byte 1.
  for (int i = 0; i < 16; ++i) t2[i] = static_cast<unsigned char>((t[i] << 1) | (i ? t[i - 1] >> 7 : 0));
  // A bit shifted out of byte 15 is folded back into byte 0 as 0x87.
  t2[0] ^= static_cast<unsigned char>((t[15] >> 7) * 0x87);
  unsigned char b[16];
  b[0] = pt[16];
  std::memcpy(b + 1, first.data() + 1, 15);
  for (int i = 0; i < 16; ++i) b[i] ^= t2[i];
  aes_enc(b, b, &x.k1.enc);
  for (int i = 0; i < 16; ++i) b[i] ^= t2[i];
  EXPECT_EQ(0, std::memcmp(b, o17.data(), 16));

  for (auto f : {CRYPTO_xts128_encrypt, krvn_xts128gb_encrypt}) {
    // The lengths cover whole blocks, and tails of 1 and 15 bytes, where stealing is at its two
    // extremes.
    for (size_t len : {size_t{16}, size_t{17}, size_t{31}, size_t{32}, size_t{33}, size_t{63}, size_t{64}}) {
      Bytes sep(len), inplace(pt.begin(), pt.begin() + static_cast<long>(len)), back(len);
      EXPECT_EQ(f(&x.enc, iv.data(), pt.data(), sep.data(), len, 1), 0);
      // Stealing moves bytes between the last two blocks, so an in-place run could overwrite input
      // that is still needed. It must match the separate-buffer result.
      EXPECT_EQ(f(&x.enc, iv.data(), inplace.data(), inplace.data(), len, 1), 0);
      EXPECT_EQ(sep, inplace) << len;
      EXPECT_EQ(f(&x.dec, iv.data(), sep.data(), back.data(), len, 0), 0);
      EXPECT_EQ(0, std::memcmp(back.data(), pt.data(), len)) << len;
    }
  }
}

// The GB/T tweak step, written from its definition: a right shift across
// the bytes with 0xE1 folded into byte 0. Twenty blocks take the step with
// and without the fold many times.
TEST(Xts, GbTweakStep) {
  XtsKeys x;
  constexpr size_t kBlocks = 20;
  const Bytes iv = pattern(16, 5), pt = pattern(16 * kBlocks, 6);
  Bytes gb(16 * kBlocks), ieee(16 * kBlocks);
  krvn_xts128gb_encrypt(&x.enc, iv.data(), pt.data(), gb.data(), gb.size(), 1);
  CRYPTO_xts128_encrypt(&x.enc, iv.data(), pt.data(), ieee.data(), ieee.size(), 1);
  // Block 0 uses the encrypted IV before any step, so the two variants agree there and first
  // differ in block 1.
  EXPECT_EQ(0, std::memcmp(gb.data(), ieee.data(), 16));
  EXPECT_NE(0, std::memcmp(gb.data() + 16, ieee.data() + 16, 16));
  unsigned char t[16], b[16];
  aes_enc(iv.data(), t, &x.k2.enc);
  for (size_t blk = 0; blk < kBlocks; ++blk) {
    for (int i = 0; i < 16; ++i) b[i] = static_cast<unsigned char>(pt[16 * blk + i] ^ t[i]);
    aes_enc(b, b, &x.k1.enc);
    for (int i = 0; i < 16; ++i) b[i] ^= t[i];
    EXPECT_EQ(0, std::memcmp(b, gb.data() + 16 * blk, 16)) << blk;
    unsigned char t2[16];
    // The lowest bit of each byte moves to the top of the next: 0x01 in byte 0 becomes 0x80 in
    // byte 1. The cast drops the other bits of the left shift.
    for (int i = 0; i < 16; ++i) t2[i] = static_cast<unsigned char>((t[i] >> 1) | (i ? t[i - 1] << 7 : 0));
    // The bit that falls off the end of byte 15 decides whether 0xE1 is folded in.
    t2[0] ^= static_cast<unsigned char>((t[15] & 1) * 0xE1);
    // The step comes after the block is checked, so block blk uses a tweak stepped blk times.
    std::memcpy(t, t2, 16);
  }
}

// The stream forms pass the key untyped and choose the direction through enc, so the caller must
// supply the schedule that fits it.
void aes_cbc(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
             int enc) {
  AES_cbc_encrypt(in, out, len, static_cast<const AES_KEY *>(key), ivec, enc);
}

TEST(Cts, LengthLimitsAndLayouts) {
  Key k(pattern(16, 7));
  const Bytes pt = pattern(80, 8), iv0 = pattern(16, 9);
  Bytes out(80, 0x44), iv = iv0;
  // These forms need more than one block, so exactly 16 bytes is refused with 0. The nistcts forms
  // accept 16, so they are tried with 15.
  EXPECT_EQ(CRYPTO_cts128_encrypt_block(pt.data(), out.data(), 16, &k.enc, iv.data(), aes_enc), 0u);
  EXPECT_EQ(CRYPTO_cts128_encrypt(pt.data(), out.data(), 16, &k.enc, iv.data(), aes_cbc), 0u);
  EXPECT_EQ(CRYPTO_cts128_decrypt_block(pt.data(), out.data(), 16, &k.dec, iv.data(), aes_dec), 0u);
  EXPECT_EQ(CRYPTO_cts128_decrypt(pt.data(), out.data(), 16, &k.dec, iv.data(), aes_cbc), 0u);
  EXPECT_EQ(CRYPTO_nistcts128_encrypt_block(pt.data(), out.data(), 15, &k.enc, iv.data(), aes_enc), 0u);
  EXPECT_EQ(CRYPTO_nistcts128_decrypt(pt.data(), out.data(), 15, &k.dec, iv.data(), aes_cbc), 0u);
  // A refused call must leave both the output and the IV as they were.
  EXPECT_EQ(out, Bytes(80, 0x44));
  EXPECT_EQ(iv, iv0);

  // CS3 over 32 bytes swaps the two CBC blocks.
  Bytes cbc(32), ivc = iv0, cs3(32);
  CRYPTO_cbc128_encrypt(pt.data(), cbc.data(), 32, &k.enc, ivc.data(), aes_enc);
  iv = iv0;
  CRYPTO_cts128_encrypt_block(pt.data(), cs3.data(), 32, &k.enc, iv.data(), aes_enc);
  EXPECT_EQ(0, std::memcmp(cs3.data(), cbc.data() + 16, 16));
  EXPECT_EQ(0, std::memcmp(cs3.data() + 16, cbc.data(), 16));

  // CS1 with whole blocks is plain CBC, final ivec included.
  for (size_t len : {size_t{16}, size_t{48}}) {
    Bytes a(len), b(len), iva = iv0, ivb = iv0;
    EXPECT_EQ(CRYPTO_nistcts128_encrypt_block(pt.data(), a.data(), len, &k.enc, iva.data(), aes_enc), len);
    CRYPTO_cbc128_encrypt(pt.data(), b.data(), len, &k.enc, ivb.data(), aes_enc);
    EXPECT_EQ(a, b);
    EXPECT_EQ(iva, ivb);
  }
}

TEST(Cts, EveryFormRoundTrips) {
  Key k(pattern(32, 10));
  const Bytes pt = pattern(80, 11), iv0 = pattern(16, 12);
  // Lengths from 16 to 80 take in each possible tail size several times, including none.
  for (size_t len = 16; len <= 80; ++len) {
    for (int layout = 0; layout < 2; ++layout) {
      // Layout 0 refuses a single block, as the test above checks.
      if (layout == 0 && len == 16) continue;
      Bytes e1(len), e2(len), iv1 = iv0, iv2 = iv0;
      size_t r1 = layout ? CRYPTO_nistcts128_encrypt_block(pt.data(), e1.data(), len, &k.enc, iv1.data(), aes_enc)
                         : CRYPTO_cts128_encrypt_block(pt.data(), e1.data(), len, &k.enc, iv1.data(), aes_enc);
      size_t r2 = layout ? CRYPTO_nistcts128_encrypt(pt.data(), e2.data(), len, &k.enc, iv2.data(), aes_cbc)
                         : CRYPTO_cts128_encrypt(pt.data(), e2.data(), len, &k.enc, iv2.data(), aes_cbc);
      EXPECT_EQ(r1, len);
      EXPECT_EQ(r2, len);
      EXPECT_EQ(e1, e2) << len << " " << layout;
      EXPECT_EQ(iv1, iv2);
      for (int form = 0; form < 2; ++form) {
        // Each decryption works in place on a fresh copy of the ciphertext and starts from the
        // original IV.
        Bytes d = e1, ivd = iv0;
        size_t r;
        if (layout)
          r = form ? CRYPTO_nistcts128_decrypt(d.data(), d.data(), len, &k.dec, ivd.data(), aes_cbc)
                   : CRYPTO_nistcts128_decrypt_block(d.data(), d.data(), len, &k.dec, ivd.data(), aes_dec);
        else
          r = form ? CRYPTO_cts128_decrypt(d.data(), d.data(), len, &k.dec, ivd.data(), aes_cbc)
                   : CRYPTO_cts128_decrypt_block(d.data(), d.data(), len, &k.dec, ivd.data(), aes_dec);
        EXPECT_EQ(r, len);
        EXPECT_EQ(0, std::memcmp(d.data(), pt.data(), len)) << len << " " << layout << " " << form;
        // Decryption must leave the same IV as encryption did, or a following message would not
        // chain alike on both sides.
        EXPECT_EQ(ivd, iv1) << len << " " << layout << " " << form;
      }
    }
  }
}

TEST(KeyWrap, LengthsAndIntegrityFailures) {
  Key k(pattern(24, 13)), other(pattern(24, 14));
  const Bytes data = pattern(32, 15);
  Bytes out(48, 0x66);
  // The refusals in turn: wrapping needs at least 16 bytes, a multiple of 8, and unwrapping at
  // least 24. The padded form refuses empty input.
  EXPECT_EQ(CRYPTO_128_wrap(&k.enc, nullptr, out.data(), data.data(), 8, aes_enc), 0u);
  EXPECT_EQ(CRYPTO_128_wrap(&k.enc, nullptr, out.data(), data.data(), 12, aes_enc), 0u);
  EXPECT_EQ(CRYPTO_128_unwrap(&k.dec, nullptr, out.data(), data.data(), 16, aes_dec), 0u);
  EXPECT_EQ(CRYPTO_128_wrap_pad(&k.enc, nullptr, out.data(), data.data(), 0, aes_enc), 0u);
  EXPECT_EQ(out, Bytes(48, 0x66));

  Bytes w(40);
  // Wrapping adds one 8-byte check block, so 32 bytes become 40.
  ASSERT_EQ(CRYPTO_128_wrap(&k.enc, nullptr, w.data(), data.data(), 32, aes_enc), 40u);
  Bytes back(32, 0x77);
  // With the wrong key the check value does not match. The result is 0 and the 0x77 filler must be
  // replaced by zeros, so no unverified key bytes remain.
  EXPECT_EQ(CRYPTO_128_unwrap(&other.dec, nullptr, back.data(), w.data(), 40, aes_dec), 0u);
  EXPECT_EQ(back, Bytes(32, 0));
  // A caller's IV must be given again; the default does not match it.
  const unsigned char myiv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(CRYPTO_128_wrap(&k.enc, myiv, w.data(), data.data(), 32, aes_enc), 40u);
  EXPECT_EQ(CRYPTO_128_unwrap(&k.dec, nullptr, back.data(), w.data(), 40, aes_dec), 0u);
  EXPECT_EQ(CRYPTO_128_unwrap(&k.dec, myiv, back.data(), w.data(), 40, aes_dec), 32u);
  EXPECT_EQ(back, data);
  // In place.
  Bytes inplace(40);
  std::memcpy(inplace.data(), data.data(), 32);
  ASSERT_EQ(CRYPTO_128_wrap(&k.enc, myiv, inplace.data(), inplace.data(), 32, aes_enc), 40u);
  EXPECT_EQ(inplace, w);
}

TEST(KeyWrap, PaddedForm) {
  Key k(pattern(16, 16));
  const Bytes data = pattern(20, 17);
  for (size_t n = 1; n <= 9; ++n) {
    Bytes w(32), back(24);
    // Up to 8 bytes pad to a single half-block and give 16 bytes. Nine bytes pad to 16 and give
    // 24.
    const size_t want = n <= 8 ? 16 : 24;
    ASSERT_EQ(CRYPTO_128_wrap_pad(&k.enc, nullptr, w.data(), data.data(), n, aes_enc), want) << n;
    if (n <= 8) {
      // One block operation: AIV || data || zeros.
      unsigned char b[16] = {0xA6, 0x59, 0x59, 0xA6, 0, 0, 0, static_cast<unsigned char>(n)};
      // The initializer has already zeroed the rest of b, which supplies the padding after the n
      // data bytes.
      std::memcpy(b + 8, data.data(), n);
      aes_enc(b, b, &k.enc);
      EXPECT_EQ(0, std::memcmp(b, w.data(), 16));
    }
    EXPECT_EQ(CRYPTO_128_unwrap_pad(&k.dec, nullptr, back.data(), w.data(), want, aes_dec), n);
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), n));
  }
  // Hand-made AIVs over 16 bytes of data (n = 2): the length field must lie
  // in 9..16 and the padding must be zero.
  struct Case {
    // plen is the length claimed in the check value, pad is the last data byte when plen is below
    // 16, and want is the expected return, with 0 for rejection.
    uint32_t plen;
    unsigned char pad;
    size_t want;
  } cases[] = {{0, 0, 0}, {8, 0, 0}, {17, 0, 0}, {9, 0, 9}, {16, 0, 16}, {9, 1, 0}, {12, 0x80, 0}};
  for (const Case &c : cases) {
    Bytes d(16, 0);
    // Copies at most 16 bytes, so the claim of 17 does not overrun d. For shorter claims the rest
    // stays zero as padding.
    std::memcpy(d.data(), data.data(), c.plen < 16 ? c.plen : 16);
    // Plants the padding byte at the very end: with plen 9 and pad 1, bytes 9 to 14 are zero and
    // byte 15 alone must cause the rejection.
    if (c.plen < 16) d[15] = c.pad;
    unsigned char aiv[8] = {0xA6, 0x59, 0x59, 0xA6, static_cast<unsigned char>(c.plen >> 24),
                            static_cast<unsigned char>(c.plen >> 16), static_cast<unsigned char>(c.plen >> 8),
                            static_cast<unsigned char>(c.plen)};
    Bytes w(24), back(16, 0x55);
    // The unpadded wrap accepts the hand-made check value as its IV, which allows length fields
    // that the padded wrap would not produce for this data.
    ASSERT_EQ(CRYPTO_128_wrap(&k.enc, aiv, w.data(), d.data(), 16, aes_enc), 24u);
    EXPECT_EQ(CRYPTO_128_unwrap_pad(&k.dec, nullptr, back.data(), w.data(), 24, aes_dec), c.want) << c.plen;
    if (c.want == 0) {
      // A rejected unwrap must also clear the 0x55 filler.
      EXPECT_EQ(back, Bytes(16, 0)) << c.plen;
    }
  }
  // A caller's four bytes replace the fixed first half of the check value, while the length half
  // is still filled in. Twelve bytes pad to 16 and wrap to 24. Unwrapping with the default then
  // fails, and giving the same four bytes returns 12.
  const unsigned char icv[4] = {9, 9, 9, 9};
  Bytes w(24), back(16);
  ASSERT_EQ(CRYPTO_128_wrap_pad(&k.enc, icv, w.data(), data.data(), 12, aes_enc), 24u);
  EXPECT_EQ(CRYPTO_128_unwrap_pad(&k.dec, nullptr, back.data(), w.data(), 24, aes_dec), 0u);
  EXPECT_EQ(CRYPTO_128_unwrap_pad(&k.dec, icv, back.data(), w.data(), 24, aes_dec), 12u);
}

}  // namespace
