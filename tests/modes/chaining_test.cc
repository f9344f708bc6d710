// CBC, CFB, OFB and CTR: partial blocks, position counters, split calls and
// counter wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/modes.h"
#include "modes_support.h"

namespace {

using namespace modestest;

const Key &key() {
  static const Key k(unhex("2b7e151628aed2a6abf7158809cf4f3c"));
  return k;
}

TEST(Chaining, CbcPartialBlockIsZeroPadded) {
  const Bytes pt = pattern(20, 1), iv0 = pattern(16, 2);
  Bytes iv = iv0, out(32, 0xCC);
  CRYPTO_cbc128_encrypt(pt.data(), out.data(), 20, &key().enc, iv.data(), aes_enc);
  unsigned char blk[16];
  // Rebuilds the second block by hand: the four remaining text bytes, then zeros, XORed with the
  // first ciphertext block. The result must also be left in iv for the next call.
  for (int i = 0; i < 16; ++i) blk[i] = static_cast<unsigned char>((i < 4 ? pt[16 + i] : 0) ^ out[i]);
  aes_enc(blk, blk, &key().enc);
  EXPECT_EQ(0, std::memcmp(blk, &out[16], 16));
  EXPECT_EQ(0, std::memcmp(iv.data(), &out[16], 16));

  // In place, the plaintext overwrites the ciphertext, yet the IV left behind must still be the
  // last ciphertext block.
  for (bool in_place : {false, true}) {
    Bytes div = iv0, buf = out, back(32, 0xDD);
    unsigned char *dst = in_place ? buf.data() : back.data();
    // The length is that of the text, 20, but the whole second ciphertext block is read, so the
    // input must hold 32 bytes.
    CRYPTO_cbc128_decrypt(buf.data(), dst, 20, &key().dec, div.data(), aes_dec);
    EXPECT_EQ(0, std::memcmp(dst, pt.data(), 20)) << in_place;
    EXPECT_EQ(0, std::memcmp(div.data(), &out[16], 16)) << in_place;
    if (!in_place) {
      // Only 20 bytes are written; the twelve after them keep their fill.
      EXPECT_EQ(Bytes(back.begin() + 20, back.end()), Bytes(12, 0xDD));
    }
  }
  Bytes iv2 = iv0;
  CRYPTO_cbc128_encrypt(pt.data(), out.data(), 0, &key().enc, iv2.data(), aes_enc);
  EXPECT_EQ(iv2, iv0);
}

TEST(Chaining, NegativeAndMidBlockPositions) {
  for (int mode = 0; mode < 2; ++mode) {
    Bytes iv = pattern(16, 3), iv0 = iv, in = pattern(2, 4), out(2, 0x11);
    // A negative position is refused: it comes back as -1 and the output stays as it was.
    int num = -5;
    if (mode == 0) CRYPTO_cfb128_encrypt(in.data(), out.data(), 2, &key().enc, iv.data(), &num, 1, aes_enc);
    if (mode == 1) CRYPTO_ofb128_encrypt(in.data(), out.data(), 2, &key().enc, iv.data(), &num, aes_enc);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(out, Bytes(2, 0x11));
    // From position 3 the two bytes stay within the current block, so iv itself serves as
    // keystream from byte 3 and no block is encrypted. iv0 keeps the old bytes, as CFB writes its
    // ciphertext into iv.
    num = 3;
    if (mode == 0) CRYPTO_cfb128_encrypt(in.data(), out.data(), 2, &key().enc, iv.data(), &num, 1, aes_enc);
    if (mode == 1) CRYPTO_ofb128_encrypt(in.data(), out.data(), 2, &key().enc, iv.data(), &num, aes_enc);
    EXPECT_EQ(num, 5);
    EXPECT_EQ(out[0], static_cast<unsigned char>(in[0] ^ iv0[3]));
    EXPECT_EQ(out[1], static_cast<unsigned char>(in[1] ^ iv0[4]));
  }
}

// One call of 100 bytes against calls of 1, 15, 16, 17 and 51 bytes.
TEST(Chaining, SplitCallsMatchOneCall) {
  const Bytes pt = pattern(100, 5);
  // From the start of a block 1 and 15 fill one block, 16 is a whole one, and 17 leaves position
  // 1. The 51 then split into 15, 32 and 4.
  const size_t pieces[] = {1, 15, 16, 17, 51};
  for (int mode = 0; mode < 4; ++mode) {
    auto run = [&](unsigned char *out, const unsigned char *in, size_t n, Bytes &iv, Bytes &ec, unsigned &num) {
      // CFB and OFB take the position as a signed int and CTR as unsigned, so it is copied in here
      // and copied back only for the first two modes.
      int snum = static_cast<int>(num);
      if (mode == 0) CRYPTO_cfb128_encrypt(in, out, n, &key().enc, iv.data(), &snum, 1, aes_enc);
      if (mode == 1) CRYPTO_ofb128_encrypt(in, out, n, &key().enc, iv.data(), &snum, aes_enc);
      if (mode == 2) CRYPTO_ctr128_encrypt(in, out, n, &key().enc, iv.data(), ec.data(), &num, aes_enc);
      if (mode == 3) CRYPTO_ctr128_encrypt_ctr32(in, out, n, &key().enc, iv.data(), ec.data(), &num, aes_ctr32);
      if (mode < 2) num = static_cast<unsigned>(snum);
    };
    Bytes iv1 = pattern(16, 6), ec1(16), one(100);
    unsigned num1 = 0;
    run(one.data(), pt.data(), 100, iv1, ec1, num1);
    Bytes iv2 = pattern(16, 6), ec2(16), many(100);
    unsigned num2 = 0;
    size_t at = 0;
    for (size_t p : pieces) {
      run(many.data() + at, pt.data() + at, p, iv2, ec2, num2);
      at += p;
    }
    EXPECT_EQ(one, many) << mode;
    EXPECT_EQ(iv1, iv2) << mode;
    // 100 bytes are six blocks and four bytes, so the next call would start at position 4.
    EXPECT_EQ(num1, 4u);
    EXPECT_EQ(num2, 4u);
  }
}

// A CTR position beyond the keystream block counts only by its low four
// bits, like the other positions, and reads nothing past the buffer.
TEST(Chaining, CtrPositionOutOfRangeIsTakenModuloTheBlock) {
  const Bytes pt = pattern(20, 7);
  for (int stream = 0; stream < 2; ++stream) {
    Bytes iv_far = pattern(16, 8), iv_near = iv_far, ec_far = pattern(16, 9), ec_near = ec_far;
    Bytes far(20), near(20);
    // 21 and 5 have the same low four bits. The keystream buffers start equal and filled, because
    // the first eleven bytes are taken from them before any block is encrypted.
    unsigned num_far = 16 + 5, num_near = 5;
    if (stream == 0) {
      CRYPTO_ctr128_encrypt(pt.data(), far.data(), 20, &key().enc, iv_far.data(), ec_far.data(), &num_far, aes_enc);
      CRYPTO_ctr128_encrypt(pt.data(), near.data(), 20, &key().enc, iv_near.data(), ec_near.data(), &num_near,
                            aes_enc);
    } else {
      CRYPTO_ctr128_encrypt_ctr32(pt.data(), far.data(), 20, &key().enc, iv_far.data(), ec_far.data(), &num_far,
                                  aes_ctr32);
      CRYPTO_ctr128_encrypt_ctr32(pt.data(), near.data(), 20, &key().enc, iv_near.data(), ec_near.data(),
                                  &num_near, aes_ctr32);
    }
    EXPECT_EQ(far, near) << stream;
    EXPECT_EQ(iv_far, iv_near) << stream;
    EXPECT_EQ(num_far, num_near) << stream;
    // 5 + 20 = 25, which is position 9 in the second block.
    EXPECT_EQ(num_far, 9u) << stream;
  }
}

struct Recorded {
  std::vector<std::pair<uint32_t, Bytes>> calls;
};
// The stream function has no parameter for user data, so the log is reached through this global.
// It must be set before recording_ctr32 runs and points to a local of the test.
Recorded *g_rec;
void recording_ctr32(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                     const unsigned char ivec[16]) {
  // The counter is copied because ivec belongs to the caller and is only lent for the call.
  g_rec->calls.push_back({blocks, Bytes(ivec, ivec + 16)});
  aes_ctr32(in, out, blocks, key, ivec);
}

TEST(Chaining, CounterWrap) {
  // 128-bit counter: the carry runs into the upper bytes.
  Bytes iv = unhex("0000000000000000000000ffffffffff"), ec(16), in(16), out(16);
  unsigned num = 0;
  CRYPTO_ctr128_encrypt(in.data(), out.data(), 16, &key().enc, iv.data(), ec.data(), &num, aes_enc);
  // The five low bytes turn from FF to 0 and the carry makes byte 10 a 1. A full block was used,
  // so num is 0 again for the next call.
  EXPECT_EQ(hex(iv), "00000000000000000000010000000000");
  Bytes all = unhex("ffffffffffffffffffffffffffffffff");
  CRYPTO_ctr128_encrypt(in.data(), out.data(), 16, &key().enc, all.data(), ec.data(), &num, aes_enc);
  EXPECT_EQ(all, Bytes(16, 0));

  // 32-bit counter with a stream function: split exactly at the wrap.
  Recorded rec;
  g_rec = &rec;
  Bytes civ = unhex("000102030405060708090a0bfffffffe"), pt = pattern(48, 9), c32(48), c128(48);
  num = 0;
  CRYPTO_ctr128_encrypt_ctr32(pt.data(), c32.data(), 48, &key().enc, civ.data(), ec.data(), &num, recording_ctr32);
  // The stream function counts in 32 bits only, so blocks FFFFFFFE and FFFFFFFF go in one call.
  // The caller then carries into byte 11, 0b to 0c, and passes the third block with counter 0.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].first, 2u);
  EXPECT_EQ(hex(rec.calls[0].second), "000102030405060708090a0bfffffffe");
  EXPECT_EQ(rec.calls[1].first, 1u);
  EXPECT_EQ(hex(rec.calls[1].second), "000102030405060708090a0c00000000");
  EXPECT_EQ(hex(civ), "000102030405060708090a0c00000001");
  Bytes iv128 = unhex("000102030405060708090a0bfffffffe");
  num = 0;
  CRYPTO_ctr128_encrypt(pt.data(), c128.data(), 48, &key().enc, iv128.data(), ec.data(), &num, aes_enc);
  // The 128-bit counter run block by block is the reference: splitting at the wrap must change
  // neither the text nor the final counter.
  EXPECT_EQ(c32, c128);
  EXPECT_EQ(iv128, civ);
}

TEST(Chaining, NarrowCfbWidthsAndBits) {
  Bytes iv = pattern(16, 10), iv0 = iv, in = pattern(17, 11), out(17, 0x5A);
  // Widths outside 1 to 128 do nothing at all, neither to the output nor to the IV.
  for (int width : {0, 129, -3}) {
    cfbr_encrypt_block(in.data(), out.data(), width, &key().enc, iv.data(), 1, aes_enc);
    EXPECT_EQ(iv, iv0);
    EXPECT_EQ(out, Bytes(17, 0x5A));
  }
  // Three bits change only the top three bits of the first output byte.
  Bytes o1(2, 0x1F);
  int num = 0;
  // The length counts bits here. The start value 0x1F has its five low bits set, so clearing any
  // of them would show.
  CRYPTO_cfb128_1_encrypt(in.data(), o1.data(), 3, &key().enc, iv.data(), &num, 1, aes_enc);
  EXPECT_EQ(o1[0] & 0x1F, 0x1F);
  EXPECT_EQ(o1[1], 0x1F);
  // A width of 128 is full-block CFB.
  Bytes ivw = iv0, ivf = iv0, w(16), f(16);
  cfbr_encrypt_block(in.data(), w.data(), 128, &key().enc, ivw.data(), 1, aes_enc);
  num = 0;
  CRYPTO_cfb128_encrypt(in.data(), f.data(), 16, &key().enc, ivf.data(), &num, 1, aes_enc);
  EXPECT_EQ(w, f);
  EXPECT_EQ(ivw, ivf);
  // Narrow widths decrypt what they encrypt.
  for (int width : {1, 7, 8, 9, 63, 100}) {
    Bytes ive = iv0, ivd = iv0, c(17), p(17);
    cfbr_encrypt_block(in.data(), c.data(), width, &key().enc, ive.data(), 1, aes_enc);
    // Decryption also runs the forward cipher with the encryption key, since CFB only uses it to
    // make keystream; the direction flag alone changes.
    cfbr_encrypt_block(c.data(), p.data(), width, &key().enc, ivd.data(), 0, aes_enc);
    // Rounds the width up to bytes, 9 bits to 2 and 100 to 13, and these bytes are compared whole.
    const size_t bytes = static_cast<size_t>(width + 7) / 8;
    EXPECT_EQ(0, std::memcmp(p.data(), in.data(), bytes)) << width;
    // Both directions shift ciphertext bits into the IV, so the two copies must end up equal.
    EXPECT_EQ(ive, ivd) << width;
  }
}

}  // namespace
