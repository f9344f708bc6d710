// The AES whole-message functions: direction values, IGE and bi-directional
// IGE, and the schedules each mode needs.
#include <gtest/gtest.h>

#include <cstring>

#include "aes_support.h"
#include "include/korvane/aes.h"

namespace {

using namespace aestest;

// Drives each mode through the public functions with schedules paired by seed: Keys expands the
// same bytes into enc and dec, so a test can pass the fitting schedule or, on purpose, the other
// one. Expected values come from the single-block functions, from a second call that must agree,
// from an IGE written out here, or from fixed bytes for key wrap. IGE advances the IV it is given,
// so the tests copy it wherever a message must start over, while bi-directional IGE can be given
// the same constant IV again.
struct Keys {
  AES_KEY enc, dec;
  explicit Keys(uint32_t seed, int bits = 128) {
    Bytes k = pattern(32, seed);
    AES_set_encrypt_key(k.data(), bits, &enc);
    AES_set_decrypt_key(k.data(), bits, &dec);
  }
};

TEST(AesModes, EcbEncryptsOnlyForOne) {
  Keys k(1);
  const Bytes pt = pattern(16, 2);
  unsigned char e[16], d[16], x[16];
  AES_encrypt(pt.data(), e, &k.enc);
  AES_decrypt(pt.data(), d, &k.dec);
  AES_ecb_encrypt(pt.data(), x, &k.enc, AES_ENCRYPT);
  EXPECT_EQ(0, std::memcmp(x, e, 16));
  // For ECB, 2 and -1 decrypt just as 0 does. CBC differs: the next test passes 7 and expects
  // encryption, so the two direction checks cannot be shared.
  for (int enc : {0, 2, -1}) {
    AES_ecb_encrypt(pt.data(), x, &k.dec, enc);
    EXPECT_EQ(0, std::memcmp(x, d, 16)) << enc;
  }
}

TEST(AesModes, CbcEncryptsForAnyNonZeroDirection) {
  Keys k(3);
  const Bytes pt = pattern(48, 4);
  Bytes iv1 = pattern(16, 5), iv2 = iv1, a(48), b(48);
  AES_cbc_encrypt(pt.data(), a.data(), 48, &k.enc, iv1.data(), AES_ENCRYPT);
  AES_cbc_encrypt(pt.data(), b.data(), 48, &k.enc, iv2.data(), 7);
  EXPECT_EQ(a, b);
  EXPECT_EQ(iv1, iv2);
  Bytes iv3 = pattern(16, 5), back(48);
  AES_cbc_encrypt(a.data(), back.data(), 48, &k.dec, iv3.data(), AES_DECRYPT);
  EXPECT_EQ(back, pt);
}

TEST(AesModes, CfbAndOfbDecryptWithTheEncryptionSchedule) {
  Keys k(6);
  const Bytes pt = pattern(37, 7);
  for (int mode = 0; mode < 2; ++mode) {
    Bytes iv = pattern(16, 8), c(37), back(37), wrong(37);
    int num = 0;
    if (mode == 0) AES_cfb128_encrypt(pt.data(), c.data(), 37, &k.enc, iv.data(), &num, AES_ENCRYPT);
    if (mode == 1) AES_ofb128_encrypt(pt.data(), c.data(), 37, &k.enc, iv.data(), &num);
    // 37 bytes are two whole blocks and 5 more, so num ends at 37 - 32 = 5, the place in the block
    // where a further call would carry on.
    EXPECT_EQ(num, 5);
    // Both modes run the block cipher forwards even when decrypting, so only the encryption
    // schedule may recover the text. The second pass uses the decryption schedule and must not.
    for (AES_KEY *key : {&k.enc, &k.dec}) {
      Bytes iv2 = pattern(16, 8), &out = key == &k.enc ? back : wrong;
      // After encryption num is still 5; without the reset, decryption would start in the middle
      // of a block.
      num = 0;
      if (mode == 0) AES_cfb128_encrypt(c.data(), out.data(), 37, key, iv2.data(), &num, AES_DECRYPT);
      if (mode == 1) AES_ofb128_encrypt(c.data(), out.data(), 37, key, iv2.data(), &num);
    }
    EXPECT_EQ(back, pt) << mode;
    EXPECT_NE(wrong, pt) << mode;
  }
}

// IGE written out from its definition over the block functions.
Bytes ige_reference(const Bytes &in, const AES_KEY &key, const unsigned char iv[32], bool enc) {
  // The input must be a multiple of 16 bytes, since the loop takes whole blocks without a check;
  // an empty input gives an empty result. The first half of iv serves as the ciphertext before the
  // first block, the second half as the plaintext before it.
  Bytes out(in.size());
  unsigned char x0[16], y0[16], t[16];
  std::memcpy(x0, iv, 16);
  std::memcpy(y0, iv + 16, 16);
  for (size_t i = 0; i < in.size(); i += 16) {
    // Encryption: c = E(p ^ c_prev) ^ p_prev; decryption: p = D(c ^ p_prev) ^ c_prev.
    unsigned char *chain_in = enc ? x0 : y0, *chain_out = enc ? y0 : x0;
    for (int j = 0; j < 16; ++j) t[j] = static_cast<unsigned char>(in[i + j] ^ chain_in[j]);
    enc ? AES_encrypt(t, t, &key) : AES_decrypt(t, t, &key);
    for (int j = 0; j < 16; ++j) out[i + j] = static_cast<unsigned char>(t[j] ^ chain_out[j]);
    // In either direction this leaves the latest ciphertext block in x0 and the latest plaintext
    // block in y0, because chain_in and chain_out swap roles along with input and output.
    std::memcpy(chain_out, &in[i], 16);
    std::memcpy(chain_in, &out[i], 16);
  }
  return out;
}

TEST(AesModes, IgeInOneCallInTwoCallsAndInPlace) {
  Keys k(9, 192);
  const Bytes pt = pattern(96, 10), iv = pattern(32, 11);
  const Bytes want = ige_reference(pt, k.enc, iv.data(), true);
  for (size_t at : {size_t{0}, size_t{1}, size_t{3}}) {
    Bytes buf(at + 96), ivc = iv;
    std::memcpy(buf.data() + at, pt.data(), 96);
    AES_ige_encrypt(buf.data() + at, buf.data() + at, 96, &k.enc, ivc.data(), AES_ENCRYPT);
    EXPECT_EQ(Bytes(buf.begin() + static_cast<long>(at), buf.end()), want) << at;

    Bytes split(96), ivs = iv;
    // The 32 and 64 byte pieces match the single call only if the first call leaves its chaining
    // state in ivs for the second.
    AES_ige_encrypt(pt.data(), split.data(), 32, &k.enc, ivs.data(), AES_ENCRYPT);
    AES_ige_encrypt(pt.data() + 32, split.data() + 32, 64, &k.enc, ivs.data(), AES_ENCRYPT);
    EXPECT_EQ(split, want);
    EXPECT_EQ(ivs, ivc);
    // The last block of 96 bytes starts at 80, so the returned IV is ciphertext bytes 80 to 95
    // followed by plaintext bytes 80 to 95.
    EXPECT_EQ(0, std::memcmp(ivs.data(), want.data() + 80, 16));
    EXPECT_EQ(0, std::memcmp(ivs.data() + 16, pt.data() + 80, 16));

    Bytes back(96), ivd = iv;
    AES_ige_encrypt(want.data(), back.data(), 48, &k.dec, ivd.data(), AES_DECRYPT);
    AES_ige_encrypt(want.data() + 48, back.data() + 48, 48, &k.dec, ivd.data(), AES_DECRYPT);
    EXPECT_EQ(back, pt);
    // Decryption ends with the same IV as encryption, as its halves belong to ciphertext and
    // plaintext, not to input and output.
    EXPECT_EQ(ivd, ivc);
    EXPECT_EQ(ige_reference(want, k.dec, iv.data(), false), pt);
  }
}

TEST(AesModes, IgeRefusesBrokenPreconditionsWithoutWriting) {
  Keys k(12);
  Bytes in = pattern(32, 13), out(32, 0x77), iv = pattern(64, 14), iv0 = iv;
  AES_ige_encrypt(nullptr, nullptr, 0, nullptr, nullptr, AES_ENCRYPT);  // length 0: nothing is looked at
  // Each of these calls breaks one rule: 20 is not a multiple of 16, 2 is not a direction, and the
  // schedule is null.
  AES_ige_encrypt(in.data(), out.data(), 20, &k.enc, iv.data(), AES_ENCRYPT);
  AES_ige_encrypt(in.data(), out.data(), 32, &k.enc, iv.data(), 2);
  AES_ige_encrypt(in.data(), out.data(), 32, nullptr, iv.data(), AES_ENCRYPT);
  AES_bi_ige_encrypt(in.data(), out.data(), 24, &k.enc, nullptr, iv.data(), AES_ENCRYPT);
  AES_bi_ige_encrypt(in.data(), out.data(), 32, &k.enc, nullptr, iv.data(), -1);
  AES_bi_ige_encrypt(in.data(), out.data(), 0, &k.enc, nullptr, iv.data(), AES_ENCRYPT);
  EXPECT_EQ(out, Bytes(32, 0x77));
  EXPECT_EQ(iv, iv0);
}

TEST(AesModes, BiIgeRoundTripsAndSpreadsEveryChange) {
  Keys k(15), other(16);
  const Bytes pt = pattern(80, 17), iv = pattern(64, 18);
  Bytes c(80), c2(80), c3(80);
  // The second schedule must have no effect: a different key, a null pointer and the same key all
  // give the same ciphertext.
  AES_bi_ige_encrypt(pt.data(), c.data(), 80, &k.enc, &other.enc, iv.data(), AES_ENCRYPT);
  AES_bi_ige_encrypt(pt.data(), c2.data(), 80, &k.enc, nullptr, iv.data(), AES_ENCRYPT);
  AES_bi_ige_encrypt(pt.data(), c3.data(), 80, &k.enc, &k.enc, iv.data(), AES_ENCRYPT);
  EXPECT_EQ(c, c2);
  EXPECT_EQ(c, c3);
  // The backward pass over the forward IGE output.
  Bytes fwd = ige_reference(pt, k.enc, iv.data(), true);
  Bytes rev(80);
  // The backward pass is modelled as ordinary IGE over the blocks in reverse order, with IV bytes
  // 32 to 63. Block 4 of fwd moves to place 0, and the comparison below turns the order round
  // again.
  for (size_t i = 0; i < 5; ++i) std::memcpy(&rev[16 * i], &fwd[16 * (4 - i)], 16);
  Bytes crev = ige_reference(rev, k.enc, iv.data() + 32, true);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(0, std::memcmp(&c[16 * i], &crev[16 * (4 - i)], 16)) << i;

  Bytes back = c;
  AES_bi_ige_encrypt(back.data(), back.data(), 80, &k.dec, nullptr, iv.data(), AES_DECRYPT);
  EXPECT_EQ(back, pt);
  // One flipped bit must alter all five plaintext blocks. Undoing the backward pass carries the
  // change from its block down to block 0, and undoing the forward pass then carries it up to
  // block 4.
  for (size_t blk = 0; blk < 5; ++blk) {
    Bytes bad = c, p(80);
    bad[16 * blk + 3] ^= 1;
    AES_bi_ige_encrypt(bad.data(), p.data(), 80, &k.dec, nullptr, iv.data(), AES_DECRYPT);
    for (size_t j = 0; j < 5; ++j) EXPECT_NE(0, std::memcmp(&p[16 * j], &pt[16 * j], 16)) << blk << " " << j;
  }
}

TEST(AesModes, KeyWrapThroughTheAesFunctions) {
  const Bytes kek = unhex("000102030405060708090a0b0c0d0e0f"), data = unhex("00112233445566778899aabbccddeeff");
  AES_KEY ek, dk;
  AES_set_encrypt_key(kek.data(), 128, &ek);
  AES_set_decrypt_key(kek.data(), 128, &dk);
  Bytes w(24), back(16);
  // Wrapping adds one 8-byte integrity block, so 16 bytes of data become 24.
  EXPECT_EQ(AES_wrap_key(&ek, nullptr, w.data(), data.data(), 16), 24);
  EXPECT_EQ(hex(w), "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5");
  EXPECT_EQ(AES_unwrap_key(&dk, nullptr, back.data(), w.data(), 24), 16);
  EXPECT_EQ(back, data);
  // A single changed bit must make unwrapping return 0 instead of a length. Since back still holds
  // the data from the good call, the zeros show that the failed call cleared it.
  w[5] ^= 0x10;
  EXPECT_EQ(AES_unwrap_key(&dk, nullptr, back.data(), w.data(), 24), 0);
  EXPECT_EQ(back, Bytes(16, 0));
}

}  // namespace
