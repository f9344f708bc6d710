// The generic mode functions of the method tables, run on AES contexts:
// partial blocks, keystream positions across calls, bit counts of 1-bit
// CFB, the chunked forms, and the variable-key-length settings of the
// frame.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/aes.h"
#include "include/korvane/modes.h"
#include "prov_cipher.h"
#include "providers/implementations/ciphers/cipher_aes.h"

namespace {

using namespace pctest;

// The key is 16 bytes, as the AES-128 rows need, and the IV is one 16-byte block, so it can serve
// as chaining value, feedback register or counter block.
const Bytes kKey = unhex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = unhex("000102030405060708090a0b0c0d0e0f");

TEST(CipherModes, EcbLeavesAPartialBlockUntouched) {
  Cipher ci("AES-128-ECB");
  ASSERT_EQ(ci.init(true, kKey, {}), 1);
  const Bytes in = ctest::pattern(40, 1);
  Bytes out(40, 0xee);
  // Ten bytes are less than one block, so the call succeeds and writes nothing; the 0xee fill
  // would show a stray write.
  EXPECT_EQ(krvn_cipher_hw_generic_ecb(ci.ctx(), out.data(), in.data(), 10), 1);
  EXPECT_EQ(hex(out), hex(Bytes(40, 0xee)));
  // Of 40 bytes, two whole blocks (32 bytes) are processed and the last 8 stay 0xee.
  EXPECT_EQ(krvn_cipher_hw_generic_ecb(ci.ctx(), out.data(), in.data(), 40), 1);
  AES_KEY k;
  AES_set_encrypt_key(kKey.data(), 128, &k);
  unsigned char want[16];
  // ECB blocks are independent, so each one can be checked against a single AES_encrypt under the
  // same key.
  for (size_t i = 0; i < 32; i += 16) {
    AES_encrypt(&in[i], want, &k);
    EXPECT_EQ(hex(&out[i], 16), hex(want, 16)) << i;
  }
  EXPECT_EQ(hex(&out[32], 8), hex(Bytes(8, 0xee)));
}

// Keystream modes give the same bytes whichever way the input is cut.
TEST(CipherModes, SplitsCarryTheKeystreamPosition) {
  const Bytes in = ctest::pattern(16, 2);
  for (const char *name : {"AES-128-OFB", "AES-128-CTR", "AES-128-CFB", "AES-128-CFB8", "AES-128-CFB1"}) {
    // CFB feeds back ciphertext, which is the output when encrypting and the input when
    // decrypting, so both directions need the split.
    for (bool enc : {true, false}) {
      Cipher whole(name), split(name);
      ASSERT_EQ(whole.init(enc, kKey, kIv), 1);
      ASSERT_EQ(split.init(enc, kKey, kIv), 1);
      Bytes a(16), b(16);
      ASSERT_EQ(whole.ctx()->hw->cipher(whole.ctx(), a.data(), in.data(), 16), 1);
      // Five bytes stop inside a keystream block; the next call has to go on at byte 5 and take
      // the other 11.
      ASSERT_EQ(split.ctx()->hw->cipher(split.ctx(), b.data(), in.data(), 5), 1);
      ASSERT_EQ(split.ctx()->hw->cipher(split.ctx(), b.data() + 5, in.data() + 5, 11), 1);
      EXPECT_EQ(hex(a), hex(b)) << name << " " << enc;
      // Equal output does not show that a further call would continue alike, so the carried state
      // is compared too.
      EXPECT_EQ(whole.ctx()->position, split.ctx()->position) << name;
      EXPECT_EQ(hex(whole.ctx()->running_iv, 16), hex(split.ctx()->running_iv, 16)) << name;
    }
  }
}

// With "use-bits" the length counts bits: three bits change three bits.
TEST(CipherModes, Cfb1CountsBitsWhenAsked) {
  Cipher bits("AES-128-CFB1"), bytes("AES-128-CFB1");
  ASSERT_EQ(bits.init(true, kKey, kIv), 1);
  ASSERT_EQ(bytes.init(true, kKey, kIv), 1);
  ASSERT_EQ(bits.set_uint(KRVN_CIPHER_PARAM_USE_BITS, 1), 1);
  const unsigned char in[2] = {0xff, 0xff};
  unsigned char three[2] = {0, 0}, sixteen[2] = {0, 0};
  // The 3 here is a count of bits, while the 2 in the next call is a count of bytes, that is 16
  // bits.
  ASSERT_EQ(bits.ctx()->hw->cipher(bits.ctx(), three, in, 3), 1);
  ASSERT_EQ(bytes.ctx()->hw->cipher(bytes.ctx(), sixteen, in, 2), 1);
  // CFB1 starts at the most significant bit and each bit depends only on earlier ones, so the top
  // three (0xe0) must match the longer run.
  EXPECT_EQ(three[0] & 0xe0, sixteen[0] & 0xe0);
  // The buffer began as zero, so the five bits not asked for must still be zero.
  EXPECT_EQ(three[0] & 0x1f, 0);
  EXPECT_EQ(three[1], 0);
}

// The chunked forms are the generic ones over any length that is not a
// whole number of chunks (2^30 bytes).
TEST(CipherModes, ChunkedFormsMatchTheGenericOnes) {
  struct Case {
    const char *row;
    PROV_CIPHER_HW_FN *chunked;
  };
  const Case cases[] = {{"AES-128-CBC", krvn_cipher_hw_chunked_cbc},
                        {"AES-128-OFB", krvn_cipher_hw_chunked_ofb128},
                        {"AES-128-CFB", krvn_cipher_hw_chunked_cfb128},
                        {"AES-128-CFB8", krvn_cipher_hw_chunked_cfb8}};
  const Bytes in = ctest::pattern(1000, 3);
  for (const Case &c : cases) {
    for (size_t len : {0, 1, 16, 999, 1000}) {
      // CBC takes whole blocks only, which leaves it lengths 0 and 16 from this list.
      if (std::string(c.row) == "AES-128-CBC" && len % 16 != 0) continue;
      Cipher a(c.row), b(c.row);
      ASSERT_EQ(a.init(true, kKey, kIv), 1);
      ASSERT_EQ(b.init(true, kKey, kIv), 1);
      // The spare byte keeps the buffers non-empty at length 0 and exposes a write past len made
      // by just one of the two forms.
      Bytes x(len + 1, 0xee), y(len + 1, 0xee);
      ASSERT_EQ(a.ctx()->hw->cipher(a.ctx(), x.data(), in.data(), len), 1);
      ASSERT_EQ(c.chunked(b.ctx(), y.data(), in.data(), len), 1);
      EXPECT_EQ(hex(x), hex(y)) << c.row << " " << len;
      EXPECT_EQ(a.ctx()->position, b.ctx()->position) << c.row << " " << len;
    }
  }
}

// CTR through a 32-bit-counter stream function, where a family installs
// one, and through the block function agree, across a counter wrap of the
// low word too.
void ctr32_over_aes(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                    const unsigned char ivec[16]) {
  // The counter is stepped in a local copy and never handed back, so the caller must advance its
  // own IV by the blocks done.
  unsigned char ctr[16], ks[16];
  std::memcpy(ctr, ivec, 16);
  for (uint32_t b = 0; b < blocks; ++b) {
    AES_encrypt(ctr, ks, static_cast<const AES_KEY *>(key));
    for (int i = 0; i < 16; ++i) out[16 * b + i] = in[16 * b + i] ^ ks[i];
    // Big-endian increment of bytes 12 to 15 only: fffffffe becomes ffffffff, then 00000000 with
    // no carry into byte 11. That carry is left to the caller.
    for (int i = 15; i >= 12 && ++ctr[i] == 0; --i) {
    }
  }
}

TEST(CipherModes, CtrStreamFunctionAndBlockFunctionAgree) {
  // Blocks 0 and 1 use low words fffffffe and ffffffff; block 2, from byte 32, needs low word 0
  // and byte 11 raised from fb to fc.
  const Bytes iv = unhex("f0f1f2f3f4f5f6f7f8f9fafbfffffffe");
  const Bytes in = ctest::pattern(77, 4);
  // Must come before the inits, because key set-up runs under this word and ctr32_over_aes reads
  // the resulting schedule as an AES_KEY.
  CapsScope caps(0);
  Cipher a("AES-128-CTR"), b("AES-128-CTR");
  ASSERT_EQ(a.init(true, kKey, iv), 1);
  ASSERT_EQ(b.init(true, kKey, iv), 1);
  // Both contexts are set up alike, so a null pointer here means that a runs on the block function
  // and the assignment below is their only difference.
  ASSERT_EQ(b.ctx()->stream_fn.ctr, nullptr);
  b.ctx()->stream_fn.ctr = ctr32_over_aes;
  Bytes x(77), y(77);
  // The pieces are 5, 35 and 37 bytes, 77 in all. The second uses up 11 left-over keystream bytes,
  // does one whole block, then stops 8 bytes into the block after the wrap.
  for (size_t off : {0, 5, 40}) {
    const size_t n = (off == 0 ? 5 : off == 5 ? 35 : 37);
    ASSERT_EQ(krvn_cipher_hw_generic_ctr(a.ctx(), x.data() + off, in.data() + off, n), 1);
    ASSERT_EQ(krvn_cipher_hw_generic_ctr(b.ctx(), y.data() + off, in.data() + off, n), 1);
  }
  EXPECT_EQ(hex(x), hex(y));
}

TEST(CipherFrameVariableKey, LengthFollowsTheKeyAndTheParameter) {
  // An AES context made with the variable-length flag, as such a family
  // would make one.
  PROV_AES_CTX h{};
  krvn_cipher_generic_init_ctx(&h.base, 128, 128, 128, EVP_CIPH_CBC_MODE,
                               PROV_CIPHER_FLAG_VARIABLE_LENGTH | PROV_CIPHER_FLAG_INVERSE_CIPHER,
                               krvn_prov_cipher_hw_aes_cbc(128), nullptr);
  EXPECT_TRUE(h.base.variable_key_length);
  EXPECT_TRUE(h.base.inverse_cipher);
  EXPECT_TRUE(h.base.padding);
  const Bytes key24(24, 5);
  // The context was made for 128-bit keys, yet 24 bytes are accepted and become the new
  // key_length.
  ASSERT_EQ(krvn_cipher_generic_encrypt_init(&h.base, key24.data(), 24, kIv.data(), 16, nullptr), 1);
  EXPECT_EQ(h.base.key_length, 24u);
  EXPECT_TRUE(h.base.key_set);
  // A key length the schedule cannot take fails in key set-up, with
  // either routines.
  for (const Caps &caps : capability_settings()) {
    CapsScope s(caps.word);
    // Twenty bytes is no AES key size. With a variable length the frame lets it through, so the
    // reason is failed key set-up, not a bad key length.
    EXPECT_EQ(krvn_cipher_generic_encrypt_init(&h.base, key24.data(), 20, nullptr, 0, nullptr), 0) << caps.name;
    EXPECT_EQ(last_reason(), PROV_R_KEY_SETUP_FAILED) << caps.name;
  }

  // Length and key flag are set by hand, so the parameter checks do not depend on what the refused
  // inits left behind.
  size_t same = h.base.key_length = 24;
  h.base.key_set = 1;
  KRVN_PARAM keep[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &same), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_cipher_var_keylen_set_ctx_params(&h.base, keep), 1);
  EXPECT_TRUE(h.base.key_set);
  size_t other = 32;
  KRVN_PARAM change[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &other), KRVN_PARAM_construct_end()};
  // Going from 24 to 32 bytes clears key_set, since a schedule built for the old length cannot
  // serve the new one; setting 24 again above kept it.
  ASSERT_EQ(krvn_cipher_var_keylen_set_ctx_params(&h.base, change), 1);
  EXPECT_EQ(h.base.key_length, 32u);
  EXPECT_FALSE(h.base.key_set);
  EXPECT_EQ(krvn_cipher_var_keylen_set_ctx_params(&h.base, nullptr), 1);
  pdtest::expect_text_number_refused([&](const KRVN_PARAM *p) { return krvn_cipher_var_keylen_set_ctx_params(&h.base, p); },
                                     KRVN_CIPHER_PARAM_KEYLEN);
  pdtest::expect_text_number_refused([&](const KRVN_PARAM *p) { return krvn_cipher_var_keylen_set_ctx_params(&h.base, p); },
                                     KRVN_CIPHER_PARAM_PADDING);
  // There is no result to check: the call only has to accept null and return.
  krvn_cipher_generic_free_tls_mac(nullptr);
}

}  // namespace
