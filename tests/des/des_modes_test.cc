/*
 * Tests the DES chaining and stream modes, the two checksums and the derivation of keys from text.
 * Expected output comes from vectors, from a mode rebuilt out of single ECB blocks with ecb and
 * xor8, or from another function that must give the same result. Many of the calls update the
 * chaining value in place, so it is loaded again from a constant before a new message starts.
 * Buffers filled with 0xEE reveal writes beyond the expected length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/des.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Three different fixed schedules. Single DES tests use a, and passing a three times makes triple
// DES collapse to single DES.
struct Keys {
  DES_key_schedule a, b, c;
  Keys() {
    const DES_cblock ka = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const DES_cblock kb = {0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01};
    const DES_cblock kc = {0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23};
    DES_set_key_unchecked(&ka, &a);
    DES_set_key_unchecked(&kb, &b);
    DES_set_key_unchecked(&kc, &c);
  }
};

Bytes pattern(size_t n, unsigned seed = 1) {
  Bytes b(n);
  // Values wrap modulo 256. A byte and the one 8 places later differ by 8 * 29 + 1 = 233, so
  // neighbouring blocks are never equal.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 29 + seed * 7 + (i >> 3));
  return b;
}

// Handles the single block at offset at; both vectors must reach at + 8 bytes. Going through local
// blocks lets in and out be the same vector.
void ecb(const Bytes &in, Bytes &out, const DES_key_schedule &ks, int enc, size_t at) {
  DES_cblock i, o;
  std::memcpy(i, in.data() + at, 8);
  DES_ecb_encrypt(&i, &o, &ks, enc);
  std::memcpy(out.data() + at, o, 8);
}

Bytes xor8(const unsigned char *a, const unsigned char *b) {
  Bytes r(8);
  for (int i = 0; i < 8; ++i) r[i] = a[i] ^ b[i];
  return r;
}

TEST(DesModes, Fips81CbcExample) {
  Keys k;
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/des/des_modes.txt")) {
    if (c["Mode"] != "cbc") continue;
    Bytes plain = qtest::unhex(c["Plain"]), iv = qtest::unhex(c["IV"]), out(plain.size());
    DES_cblock ivec;
    std::memcpy(ivec, iv.data(), 8);
    // The key in the file is not read: these vectors must belong to the first key of Keys.
    DES_ncbc_encrypt(plain.data(), out.data(), static_cast<int32_t>(plain.size()), &k.a, &ivec, DES_ENCRYPT);
    EXPECT_EQ(qtest::hex(out.data(), out.size()), c["Cipher"]);
    // After the call the chaining value is the last ciphertext block, ready for a following piece
    // of the same message.
    EXPECT_EQ(0, std::memcmp(ivec, out.data() + out.size() - 8, 8));
  }
}

TEST(DesModes, CbcPartialBlockAndChainingValue) {
  Keys k;
  // 13 bytes are padded with zeros to two blocks, so the ciphertext needs 16 bytes of room.
  Bytes plain = pattern(13), out(16, 0xEE), back(16, 0xEE);
  const DES_cblock iv0 = {9, 8, 7, 6, 5, 4, 3, 2};
  DES_cblock iv;
  std::memcpy(iv, iv0, 8);
  DES_ncbc_encrypt(plain.data(), out.data(), 13, &k.a, &iv, DES_ENCRYPT);
  EXPECT_EQ(0, std::memcmp(iv, out.data() + 8, 8));
  std::memcpy(iv, iv0, 8);
  DES_ncbc_encrypt(out.data(), back.data(), 16, &k.a, &iv, DES_DECRYPT);
  EXPECT_EQ(0, std::memcmp(back.data(), plain.data(), 13));
  // The padding comes back as three zero bytes; the mode does not record the true length, so the
  // caller has to keep it.
  EXPECT_EQ(Bytes(back.begin() + 13, back.end()), Bytes(3, 0));
  EXPECT_EQ(0, std::memcmp(iv, out.data() + 8, 8));
  // Decrypting with the true length writes only those bytes.
  Bytes part(16, 0xEE);
  std::memcpy(iv, iv0, 8);
  DES_ncbc_encrypt(out.data(), part.data(), 13, &k.a, &iv, DES_DECRYPT);
  EXPECT_EQ(0, std::memcmp(part.data(), plain.data(), 13));
  EXPECT_EQ(Bytes(part.begin() + 13, part.end()), Bytes(3, 0xEE));
  // Although 13 was passed, the second ciphertext block was read in full, as it has become the
  // chaining value.
  EXPECT_EQ(0, std::memcmp(iv, out.data() + 8, 8));
  // The plain form never writes the chaining value back.
  Bytes again(16);
  std::memcpy(iv, iv0, 8);
  DES_cbc_encrypt(plain.data(), again.data(), 13, &k.a, &iv, DES_ENCRYPT);
  EXPECT_EQ(again, out);
  // As iv is unchanged here, the triple DES call that follows can start from it without a reload.
  EXPECT_EQ(0, std::memcmp(iv, iv0, 8));
  // Triple DES with one key is the same.
  DES_ede3_cbc_encrypt(plain.data(), again.data(), 13, &k.a, &k.a, &k.a, &iv, DES_ENCRYPT);
  EXPECT_EQ(again, out);
  EXPECT_EQ(0, std::memcmp(iv, out.data() + 8, 8));
}

TEST(DesModes, PropagatingCbcFollowsItsEquations) {
  Keys k;
  Bytes p = pattern(20), c(24), expect(24);
  const DES_cblock iv0 = {1, 2, 3, 4, 5, 6, 7, 8};
  DES_cblock iv;
  std::memcpy(iv, iv0, 8);
  DES_pcbc_encrypt(p.data(), c.data(), 20, &k.a, &iv, DES_ENCRYPT);
  // This mode leaves the caller's chaining value alone, which is why the decryption below can use
  // iv again directly.
  EXPECT_EQ(0, std::memcmp(iv, iv0, 8));
  Bytes padded = p;
  padded.resize(24, 0);
  // The chaining block starts as the IV and is then plaintext XOR ciphertext of the block just
  // done, so both feed into the next one.
  Bytes x(iv0, iv0 + 8);
  for (size_t at = 0; at < 24; at += 8) {
    Bytes blk = xor8(padded.data() + at, x.data());
    Bytes tmp(8);
    ecb(blk, tmp, k.a, DES_ENCRYPT, 0);
    std::memcpy(expect.data() + at, tmp.data(), 8);
    x = xor8(padded.data() + at, tmp.data());
  }
  EXPECT_EQ(c, expect);
  Bytes back(24, 0xEE);
  // Length 20 still needs all 24 ciphertext bytes as input, but only 20 plaintext bytes are
  // written.
  DES_pcbc_encrypt(c.data(), back.data(), 20, &k.a, &iv, DES_DECRYPT);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 20), p);
  EXPECT_EQ(Bytes(back.begin() + 20, back.end()), Bytes(4, 0xEE));
}

TEST(DesModes, DesxWhitening) {
  Keys k;
  Bytes p = pattern(27);
  const DES_cblock iv0 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, zero = {};
  const DES_cblock inw = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
  const DES_cblock outw = {0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F, 0xF0, 0xE1};
  DES_cblock iv;
  // Zero whitening is CBC.
  Bytes x(32), cbc(32);
  std::memcpy(iv, iv0, 8);
  DES_xcbc_encrypt(p.data(), x.data(), 27, &k.a, &iv, &zero, &zero, DES_ENCRYPT);
  DES_cblock iv2;
  std::memcpy(iv2, iv0, 8);
  DES_ncbc_encrypt(p.data(), cbc.data(), 27, &k.a, &iv2, DES_ENCRYPT);
  // The 27 bytes are padded to 32 in both calls, so the padded block is compared too.
  EXPECT_EQ(x, cbc);
  EXPECT_EQ(0, std::memcmp(iv, iv2, 8));
  // One whitened block by its equation, then the round trip.
  std::memcpy(iv, iv0, 8);
  DES_xcbc_encrypt(p.data(), x.data(), 27, &k.a, &iv, &inw, &outw, DES_ENCRYPT);
  Bytes first = xor8(p.data(), iv0), t(8);
  // The first block is E(P ^ IV ^ inw) ^ outw: the input whitening is added before the cipher and
  // the output whitening after it.
  first = xor8(first.data(), inw);
  ecb(first, t, k.a, DES_ENCRYPT, 0);
  EXPECT_EQ(Bytes(x.begin(), x.begin() + 8), xor8(t.data(), outw));
  // The chaining value is the last block after output whitening, that is, the ciphertext as sent.
  EXPECT_EQ(0, std::memcmp(iv, x.data() + 24, 8));
  Bytes back(32, 0xEE);
  std::memcpy(iv, iv0, 8);
  DES_xcbc_encrypt(x.data(), back.data(), 27, &k.a, &iv, &inw, &outw, DES_DECRYPT);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 27), p);
  EXPECT_EQ(back[27], 0xEE);
}

// CFB-8 by hand: the register shifts by one ciphertext byte at a time.
Bytes cfb8_reference(const Bytes &p, const DES_key_schedule &ks, const DES_cblock iv) {
  Bytes reg(iv, iv + 8), out(p.size()), ksb(8);
  for (size_t i = 0; i < p.size(); ++i) {
    // The whole register is encrypted for each byte, but only the first byte of the result is
    // used.
    ecb(reg, ksb, ks, DES_ENCRYPT, 0);
    out[i] = p[i] ^ ksb[0];
    // Dropping the oldest byte and appending the new ciphertext byte keeps the register at 8
    // bytes.
    reg.erase(reg.begin());
    reg.push_back(out[i]);
  }
  return out;
}

TEST(DesModes, CfbWithFeedbackWidths) {
  Keys k;
  const DES_cblock iv0 = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  DES_cblock iv;
  Bytes p = pattern(10), c(10);
  std::memcpy(iv, iv0, 8);
  DES_cfb_encrypt(p.data(), c.data(), 8, 10, &k.a, &iv, DES_ENCRYPT);
  EXPECT_EQ(c, cfb8_reference(p, k.a, iv0));
  // After ten one-byte steps the register holds the last eight ciphertext bytes, c[2] to c[9].
  EXPECT_EQ(0, std::memcmp(iv, c.data() + 2, 8));

  // Width 12: units of 2 bytes; the fifth byte is left alone.
  Bytes five = pattern(5), o5(5, 0xEE);
  std::memcpy(iv, iv0, 8);
  DES_cfb_encrypt(five.data(), o5.data(), 12, 5, &k.a, &iv, DES_ENCRYPT);
  // The length counts bytes here, and only whole units are processed: (12 + 7) / 8 = 2 bytes per
  // unit, so 5 bytes give two units and one byte left over.
  EXPECT_EQ(o5[4], 0xEE);
  EXPECT_NE(0, std::memcmp(iv, iv0, 8));

  // Widths outside 1 to 64 must do nothing at all, neither write output nor move the chaining
  // value.
  for (int bad : {0, 65, -1}) {
    Bytes o(10, 0xEE);
    std::memcpy(iv, iv0, 8);
    DES_cfb_encrypt(p.data(), o.data(), bad, 10, &k.a, &iv, DES_ENCRYPT);
    DES_ede3_cfb_encrypt(p.data(), o.data(), bad, 10, &k.a, &k.b, &k.c, &iv, DES_ENCRYPT);
    EXPECT_EQ(o, Bytes(10, 0xEE));
    EXPECT_EQ(0, std::memcmp(iv, iv0, 8));
  }

  // Every width decrypts what it encrypted, and width 64 is block CFB.
  Bytes msg = pattern(48, 3);
  for (int bits = 1; bits <= 64; ++bits) {
    Bytes ct(48), pt(48);
    std::memcpy(iv, iv0, 8);
    DES_ede3_cfb_encrypt(msg.data(), ct.data(), bits, 48, &k.a, &k.b, &k.c, &iv, DES_ENCRYPT);
    std::memcpy(iv, iv0, 8);
    DES_ede3_cfb_encrypt(ct.data(), pt.data(), bits, 48, &k.a, &k.b, &k.c, &iv, DES_DECRYPT);
    // 48 is not a multiple of each unit size: 5-byte units cover 45 bytes and 7-byte units 42. The
    // rest is not processed, so it is left out of the comparison.
    int unit = (bits + 7) / 8, used = 48 / unit * unit;
    EXPECT_EQ(Bytes(pt.begin(), pt.begin() + used), Bytes(msg.begin(), msg.begin() + used)) << bits;
    if (bits == 64) {
      Bytes c64(48);
      DES_cblock iv64;
      std::memcpy(iv64, iv0, 8);
      // The position inside the block has to start at 0 for a new message.
      int32_t num = 0;
      DES_ede3_cfb64_encrypt(msg.data(), c64.data(), 48, &k.a, &k.b, &k.c, &iv64, &num, DES_ENCRYPT);
      EXPECT_EQ(ct, c64);
    }
  }
}

TEST(DesModes, OfbWithFeedbackWidths) {
  Keys k;
  const DES_cblock iv0 = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
  DES_cblock iv, iv64;
  Bytes p = pattern(40), c(40), c64(40);
  std::memcpy(iv, iv0, 8);
  // Unlike the CFB call, the length here counts units, not bytes: 5 units of 64 bits are the 40
  // bytes passed to DES_ofb64_encrypt below.
  DES_ofb_encrypt(p.data(), c.data(), 64, 5, &k.a, &iv);
  std::memcpy(iv64, iv0, 8);
  int32_t num = 0;
  DES_ofb64_encrypt(p.data(), c64.data(), 40, &k.a, &iv64, &num);
  EXPECT_EQ(c, c64);
  EXPECT_EQ(0, std::memcmp(iv, iv64, 8));

  // Width 8 is byte-wise OFB-8.
  Bytes reg(iv0, iv0 + 8), ks(8), expect(10);
  for (int i = 0; i < 10; ++i) {
    ecb(reg, ks, k.a, DES_ENCRYPT, 0);
    expect[i] = p[i] ^ ks[0];
    reg.erase(reg.begin());
    // OFB feeds back the keystream byte, not the ciphertext as CFB does, so the register never
    // depends on the message.
    reg.push_back(ks[0]);
  }
  Bytes o8(10);
  std::memcpy(iv, iv0, 8);
  DES_ofb_encrypt(p.data(), o8.data(), 8, 10, &k.a, &iv);
  EXPECT_EQ(o8, expect);
  EXPECT_EQ(0, std::memcmp(iv, reg.data(), 8));

  // Width 4: only the low four bits of each unit survive; the same call decrypts.
  Bytes ones(12, 0xFF), o4(12), back(12);
  std::memcpy(iv, iv0, 8);
  DES_ofb_encrypt(ones.data(), o4.data(), 4, 12, &k.a, &iv);
  // The high half of each output byte is cleared, so 0xFF can only come back as 0x0F; a width that
  // is not a multiple of 8 loses data held in the upper bits.
  for (unsigned char b : o4) EXPECT_EQ(b & 0xF0, 0);
  std::memcpy(iv, iv0, 8);
  DES_ofb_encrypt(o4.data(), back.data(), 4, 12, &k.a, &iv);
  EXPECT_EQ(back, Bytes(12, 0x0F));

  Bytes untouched(8, 0xEE);
  std::memcpy(iv, iv0, 8);
  // Widths 65 and 0 lie just outside the range and must leave output and chaining value as they
  // were.
  DES_ofb_encrypt(p.data(), untouched.data(), 65, 1, &k.a, &iv);
  DES_ofb_encrypt(p.data(), untouched.data(), 0, 1, &k.a, &iv);
  EXPECT_EQ(untouched, Bytes(8, 0xEE));
  EXPECT_EQ(0, std::memcmp(iv, iv0, 8));
}

TEST(DesModes, ByteWiseCfbAndOfbAcrossCalls) {
  Keys k;
  const DES_cblock iv0 = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17};
  Bytes p = pattern(16);
  for (int ofb = 0; ofb < 2; ++ofb) {
    Bytes one(16), split(16);
    DES_cblock a, b;
    std::memcpy(a, iv0, 8);
    std::memcpy(b, iv0, 8);
    int32_t na = 0, nb = 0;
    if (ofb) {
      DES_ofb64_encrypt(p.data(), one.data(), 16, &k.a, &a, &na);
      DES_ofb64_encrypt(p.data(), split.data(), 5, &k.a, &b, &nb);
      // The counter is the number of keystream bytes already used in the current block. It must be
      // passed on together with the chaining value, or the second piece would start at the wrong
      // byte.
      EXPECT_EQ(nb, 5);
      DES_ofb64_encrypt(p.data() + 5, split.data() + 5, 11, &k.a, &b, &nb);
    } else {
      DES_cfb64_encrypt(p.data(), one.data(), 16, &k.a, &a, &na, DES_ENCRYPT);
      DES_cfb64_encrypt(p.data(), split.data(), 5, &k.a, &b, &nb, DES_ENCRYPT);
      DES_cfb64_encrypt(p.data() + 5, split.data() + 5, 11, &k.a, &b, &nb, DES_ENCRYPT);
      Bytes back(16);
      DES_cblock c;
      std::memcpy(c, iv0, 8);
      int32_t nc = 0;
      DES_cfb64_encrypt(one.data(), back.data(), 16, &k.a, &c, &nc, DES_DECRYPT);
      EXPECT_EQ(back, p);
    }
    EXPECT_EQ(one, split) << ofb;
    // 16 bytes end on a block boundary, as do 5 + 11, so both counters are back at 0.
    EXPECT_EQ(na, 0);
    EXPECT_EQ(nb, 0);
    EXPECT_EQ(0, std::memcmp(a, b, 8));
    // Triple DES with one key is the same.
    Bytes t(16);
    DES_cblock c;
    std::memcpy(c, iv0, 8);
    int32_t nc = 0;
    if (ofb)
      DES_ede3_ofb64_encrypt(p.data(), t.data(), 16, &k.a, &k.a, &k.a, &c, &nc);
    else
      DES_ede3_cfb64_encrypt(p.data(), t.data(), 16, &k.a, &k.a, &k.a, &c, &nc, DES_ENCRYPT);
    EXPECT_EQ(t, one);
  }
}

TEST(DesModes, CbcChecksum) {
  Keys k;
  const DES_cblock iv = {0x01, 0x02, 0x03, 0x04, 0xA5, 0xB6, 0xC7, 0xD8};
  DES_cblock out;
  // With length 0 the input may be null and the checksum is the IV itself. The returned number is
  // its last four bytes, read with the highest byte first.
  EXPECT_EQ(DES_cbc_cksum(nullptr, &out, 0, &k.a, &iv), 0xA5B6C7D8u);
  EXPECT_EQ(0, std::memcmp(out, iv, 8));
  Bytes p = pattern(21), c(24);
  DES_cblock civ;
  std::memcpy(civ, iv, 8);
  DES_ncbc_encrypt(p.data(), c.data(), 21, &k.a, &civ, DES_ENCRYPT);
  uint32_t sum = DES_cbc_cksum(p.data(), &out, 21, &k.a, &iv);
  // The checksum is the last CBC ciphertext block; 21 bytes are padded to 24, so it is found at
  // offset 16.
  EXPECT_EQ(0, std::memcmp(out, c.data() + 16, 8));
  EXPECT_EQ(sum, (uint32_t{c[20]} << 24) | (uint32_t{c[21]} << 16) | (uint32_t{c[22]} << 8) | c[23]);
  // The output block is optional; the returned word is the same without it.
  EXPECT_EQ(DES_cbc_cksum(p.data(), nullptr, 21, &k.a, &iv), sum);
}

TEST(DesModes, QuadraticChecksum) {
  const DES_cblock zero = {};
  const unsigned char a = 0x61;
  DES_cblock out[5];
  std::memset(out, 0xEE, sizeof out);
  // t = 97: z0 = 97^2, z1 = 97 * 83653421 mod 2^32 mod 2^31 - 1, by hand.
  EXPECT_EQ(DES_quad_cksum(&a, out, 1, 0, &zero), 9409u);
  // 9409 is 0x24C1, so the first word is stored first and with its highest byte first.
  EXPECT_EQ(qtest::hex(out[0], 8), "000024c163a7a40e");
  // A requested count of 0 still produces one block, and no more than one.
  EXPECT_EQ(out[1][0], 0xEE);
  std::memset(out, 0xEE, sizeof out);
  Bytes text = pattern(11);
  const DES_cblock seed = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t four = DES_quad_cksum(text.data(), out, 11, 9, &seed);
  // A count of 9 is cut to 4, so the fifth block must keep its fill bytes.
  EXPECT_EQ(out[4][0], 0xEE);
  // The return value is the first word of the last block produced, not of the first.
  EXPECT_EQ(four, (uint32_t{out[3][0]} << 24) | (uint32_t{out[3][1]} << 16) | (uint32_t{out[3][2]} << 8) | out[3][3]);
  DES_cblock two[2];
  DES_quad_cksum(text.data(), two, 11, 2, &seed);
  // Asking for fewer blocks gives the beginning of the longer result, as each block continues from
  // the one before.
  EXPECT_EQ(0, std::memcmp(two, out, 16));
  EXPECT_EQ(DES_quad_cksum(text.data(), nullptr, 11, 4, &seed), four);
}

TEST(DesModes, KeysFromText) {
  // The lengths lie on both sides of the limits: empty, below 8, exactly 8, and then 20 and 33
  // bytes, which have to be folded into the keys.
  for (const char *text : {"", "a", "password", "exactly8", "a longer pass phrase", "0123456789abcdef0123456789abcdef!"}) {
    DES_cblock k, k1, k2;
    DES_string_to_key(text, &k);
    DES_string_to_2keys(text, &k1, &k2);
    EXPECT_EQ(DES_check_key_parity(&k), 1) << text;
    EXPECT_EQ(DES_check_key_parity(&k1), 1) << text;
    EXPECT_EQ(DES_check_key_parity(&k2), 1) << text;
    // A text of at most 8 bytes cannot fill two separate keys, so both come out equal and the pair
    // is worth no more than one key.
    if (std::strlen(text) <= 8) {
      EXPECT_EQ(0, std::memcmp(k1, k2, 8)) << text;
      // Up to 8 bytes both fold the text the same way into the first key.
      EXPECT_EQ(0, std::memcmp(k, k1, 8)) << text;
    } else {
      EXPECT_NE(0, std::memcmp(k1, k2, 8)) << text;
    }
  }
  DES_cblock a, b;
  DES_string_to_key("password", &a);
  // The last letters, 0x64 and 0x65, differ only in the lowest bit. In a DES key that bit is
  // parity, so the text must not simply be copied into the key, or this difference would vanish.
  DES_string_to_key("passwore", &b);
  EXPECT_NE(0, std::memcmp(a, b, 8));
}

}  // namespace
