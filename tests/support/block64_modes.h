// The mode family shared by the 64-bit block ciphers: the cases each
// member's test program instantiates for its cipher.
#ifndef QUORIX_TESTS_SUPPORT_BLOCK64_MODES_H
#define QUORIX_TESTS_SUPPORT_BLOCK64_MODES_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/block64_members.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

// Fixture keyed afresh before each case. The mode calls write to the IV they are given, so cases
// pass a copy of iv0 and restore it before starting another message.
template <class M>
class Block64Modes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fifteen characters and the terminating zero make up the 16 key bytes.
    const unsigned char key[] = "family key 16 b";
    m.set_key(key, 16);
  }
  M m;
  const unsigned char iv0[8] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};
  // The factor 37 is odd, so no value repeats within 256 bytes (5, 42, 79, ...) and a misplaced
  // byte shows.
  static Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 37 + 5);
    return b;
  }
};

TYPED_TEST_SUITE_P(Block64Modes);

TYPED_TEST_P(Block64Modes, CbcPadsAPartialBlockWithZerosAtItsEnd) {
  Bytes p = this->pattern(12), c(24, 0xEE);
  unsigned char iv[8];
  std::memcpy(iv, this->iv0, 8);
  this->m.cbc(p.data(), c.data(), 12, iv, 1);
  // Twelve bytes of input produce two full blocks, 16 bytes; the last 8 of the 24 must keep their
  // filler.
  EXPECT_EQ(Bytes(c.begin() + 16, c.end()), Bytes(8, 0xEE));
  // The second block by its definition.
  unsigned char blk[8] = {p[8], p[9], p[10], p[11], 0, 0, 0, 0}, expect[8];
  // Chaining: the zero-padded block is XORed with the first ciphertext block before encryption.
  for (int i = 0; i < 8; ++i) blk[i] ^= c[i];
  this->m.ecb(blk, expect, 1);
  EXPECT_EQ(0, std::memcmp(c.data() + 8, expect, 8));
  EXPECT_EQ(0, std::memcmp(iv, c.data() + 8, 8));

  // Decrypting with length 12 still consumes the whole second ciphertext block, but writes only 12
  // bytes. The IV ends as that full block, not as a truncated one.
  Bytes back(16, 0xEE);
  std::memcpy(iv, this->iv0, 8);
  this->m.cbc(c.data(), back.data(), 12, iv, 0);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 12), p);
  EXPECT_EQ(Bytes(back.begin() + 12, back.end()), Bytes(4, 0xEE));
  EXPECT_EQ(0, std::memcmp(iv, c.data() + 8, 8));

  // In place, whole blocks.
  Bytes q = this->pattern(32), inplace = q;
  std::memcpy(iv, this->iv0, 8);
  this->m.cbc(inplace.data(), inplace.data(), 32, iv, 1);
  std::memcpy(iv, this->iv0, 8);
  // In-place decryption overwrites each ciphertext block that the next one still needs for
  // chaining, so this fails unless the block is saved first.
  this->m.cbc(inplace.data(), inplace.data(), 32, iv, 0);
  EXPECT_EQ(inplace, q);
}

TYPED_TEST_P(Block64Modes, CbcOfNothingChangesNothing) {
  unsigned char iv[8], out[8];
  std::memcpy(iv, this->iv0, 8);
  std::memset(out, 0xEE, 8);
  this->m.cbc(out, out, 0, iv, 1);
  this->m.cbc(out, out, 0, iv, 0);
  EXPECT_EQ(0, std::memcmp(iv, this->iv0, 8));
  EXPECT_EQ(Bytes(out, out + 8), Bytes(8, 0xEE));
}

TYPED_TEST_P(Block64Modes, CfbAndOfbContinueAcrossCalls) {
  Bytes p = this->pattern(20);
  for (int ofb = 0; ofb < 2; ++ofb) {
    Bytes one(20), pieces(20);
    unsigned char a[8], b[8];
    std::memcpy(a, this->iv0, 8);
    std::memcpy(b, this->iv0, 8);
    int32_t na = 0, nb = 0;
    if (ofb)
      this->m.ofb(p.data(), one.data(), 20, a, &na);
    else
      this->m.cfb(p.data(), one.data(), 20, a, &na, 1);
    size_t at = 0;
    // The pieces add up to 20 and leave the position at 3, 0, 0 and 4: one stops mid-block, one
    // completes that block, one is a whole block, one stops mid-block again.
    for (int32_t step : {3, 5, 8, 4}) {
      if (ofb)
        this->m.ofb(p.data() + at, pieces.data() + at, step, b, &nb);
      else
        this->m.cfb(p.data() + at, pieces.data() + at, step, b, &nb, 1);
      at += step;
    }
    EXPECT_EQ(one, pieces) << ofb;
    EXPECT_EQ(na, 4);
    EXPECT_EQ(nb, 4);
    EXPECT_EQ(0, std::memcmp(a, b, 8));

    // Decryption, in place.
    Bytes back = one;
    // OFB undoes itself with the same call, while CFB needs enc 0 because its feedback is the
    // ciphertext, here the input.
    std::memcpy(a, this->iv0, 8);
    na = 0;
    if (ofb)
      this->m.ofb(back.data(), back.data(), 20, a, &na);
    else
      this->m.cfb(back.data(), back.data(), 20, a, &na, 0);
    EXPECT_EQ(back, p) << ofb;
  }
}

TYPED_TEST_P(Block64Modes, CfbLeavesCiphertextAndKeystreamInIvec) {
  Bytes p = this->pattern(3), c(3);
  unsigned char iv[8], ks[8];
  std::memcpy(iv, this->iv0, 8);
  this->m.ecb(this->iv0, ks, 1);
  int32_t num = 0;
  this->m.cfb(p.data(), c.data(), 3, iv, &num, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c[i], p[i] ^ ks[i]);
    EXPECT_EQ(iv[i], c[i]);
  }
  // Bytes 3 to 7 are the unused keystream that the next call would continue with.
  EXPECT_EQ(0, std::memcmp(iv + 3, ks + 3, 5));
}

TYPED_TEST_P(Block64Modes, OfbInsideABlockUsesTheKeystreamInIvec) {
  unsigned char iv[8];
  std::memcpy(iv, this->iv0, 8);
  // With position 3 the IV already counts as keystream, so no block is encrypted; a zero byte
  // exposes the keystream and 0xFF its complement.
  const unsigned char in[2] = {0x00, 0xFF};
  unsigned char out[2];
  int32_t num = 3;
  this->m.ofb(in, out, 2, iv, &num);
  EXPECT_EQ(out[0], this->iv0[3]);
  EXPECT_EQ(out[1], this->iv0[4] ^ 0xFF);
  EXPECT_EQ(num, 5);
  EXPECT_EQ(0, std::memcmp(iv, this->iv0, 8));
}

// Only the low three bits of the position count: a counter out of range
// works as its in-range residue and never reaches past the 8-byte ivec
// (held on the heap here, so a stray byte would be seen).
TYPED_TEST_P(Block64Modes, AnOutOfRangePositionIsTakenModuloTheBlock) {
  const Bytes p = this->pattern(13);
  // The residues are 4, 0, 7 and 1, so after 13 bytes the positions are 1, 5, 4 and 6. Adding 13
  // to the last start unreduced would overflow int32_t.
  for (const int32_t start : {12, 8, 15, 0x7FFFFFF9}) {
    for (const bool ofb : {false, true}) {
      SCOPED_TRACE(testing::Message() << start << (ofb ? " ofb" : " cfb"));
      Bytes iv_far(this->iv0, this->iv0 + 8), iv_near(this->iv0, this->iv0 + 8);
      Bytes far(p.size()), near(p.size());
      int32_t num_far = start, num_near = start & 7;
      if (ofb) {
        this->m.ofb(p.data(), far.data(), 13, iv_far.data(), &num_far);
        this->m.ofb(p.data(), near.data(), 13, iv_near.data(), &num_near);
      } else {
        this->m.cfb(p.data(), far.data(), 13, iv_far.data(), &num_far, 1);
        this->m.cfb(p.data(), near.data(), 13, iv_near.data(), &num_near, 1);
      }
      EXPECT_EQ(far, near);
      EXPECT_EQ(iv_far, iv_near);
      EXPECT_EQ(num_far, num_near);
      EXPECT_EQ(num_far, ((start & 7) + 13) & 7);
    }
  }
}

TYPED_TEST_P(Block64Modes, EcbInPlace) {
  unsigned char blk[8], out[8];
  std::memcpy(blk, this->iv0, 8);
  // The separate output buffer gives the reference for the in-place call.
  this->m.ecb(blk, out, 1);
  this->m.ecb(blk, blk, 1);
  EXPECT_EQ(0, std::memcmp(blk, out, 8));
  this->m.ecb(blk, blk, 0);
  EXPECT_EQ(0, std::memcmp(blk, this->iv0, 8));
}

// A new case must also be listed here, or GoogleTest reports it as missing.
REGISTER_TYPED_TEST_SUITE_P(Block64Modes, CbcPadsAPartialBlockWithZerosAtItsEnd, CbcOfNothingChangesNothing,
                            CfbAndOfbContinueAcrossCalls, CfbLeavesCiphertextAndKeystreamInIvec,
                            OfbInsideABlockUsesTheKeystreamInIvec, AnOutOfRangePositionIsTakenModuloTheBlock,
                            EcbInPlace);

}  // namespace qtest

#endif
