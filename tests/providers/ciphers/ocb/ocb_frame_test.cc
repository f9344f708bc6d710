// The OCB provider's own rules: partial blocks wait for the final, the
// nonce serves one message, the nonce and tag length bounds, the tag's
// direction, and a duplicate that carries on a message on its own.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "ocb_support.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using pctest::Cipher;
using pctest::last_reason;

const Bytes kKey = unhex("000102030405060708090a0b0c0d0e0f");
const Bytes kNonce = unhex("bbaa99887766554433221100");

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

int set_tag_len(Cipher &c, size_t len) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, len),
                    KRVN_PARAM_construct_end()};
  return c.set_params(p);
}

// Sealed output (ciphertext then tag) of one message with the given tag
// length, or the failing step's reason as a negative number.
Bytes seal(const Bytes &nonce, const Bytes &aad, const Bytes &pt, size_t taglen) {
  Cipher c("AES-128-OCB");
  EXPECT_EQ(set_tag_len(c, taglen), 1);
  EXPECT_EQ(c.init(true, kKey, nonce), 1);
  auto run = ocbtest::message(c, aad, pt, 0);
  EXPECT_TRUE(run);
  if (!run) return {};
  Bytes tag(taglen);
  EXPECT_EQ(ocbtest::get_tag(c, tag.data(), taglen), 1);
  run->out.insert(run->out.end(), tag.begin(), tag.end());
  return run->out;
}

TEST(OcbFrame, AdditionalDataAbsorbsWholeBlocksAndPayloadWaitsForFinal) {
  Cipher c("AES-128-OCB");
  ASSERT_EQ(c.init(true, kKey, kNonce), 1);
  const Bytes aad = pattern(20), pt = pattern(20);
  size_t outl = 99;
  ASSERT_EQ(c.update(nullptr, &outl, 36, aad.data(), aad.size()), 1);
  EXPECT_EQ(outl, 16u);
  Bytes out(40);
  ASSERT_EQ(c.update(out.data(), &outl, 36, pt.data(), pt.size()), 1);
  EXPECT_EQ(outl, 16u);
  size_t fin = 0;
  ASSERT_EQ(c.final(out.data() + 16, &fin, 16), 1);
  EXPECT_EQ(fin, 4u);
  out.resize(20);
  Bytes tag(16);
  ASSERT_EQ(ocbtest::get_tag(c, tag.data(), 16), 1);
  out.insert(out.end(), tag.begin(), tag.end());
  EXPECT_EQ(hex(out), hex(seal(kNonce, aad, pt, 16)));
  // An output room below a whole block is refused.
  Cipher d("AES-128-OCB");
  ASSERT_EQ(d.init(true, kKey, kNonce), 1);
  EXPECT_EQ(d.update(out.data(), &outl, 15, pt.data(), 16), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
}

TEST(OcbFrame, NonceServesOneMessage) {
  Cipher c("AES-128-OCB");
  const Bytes pt = pattern(33);
  ASSERT_EQ(c.init(true, kKey, kNonce), 1);
  ASSERT_TRUE(ocbtest::message(c, {}, pt, 0));
  // Neither an update nor a final runs without a new nonce, nor after a
  // key alone.
  Bytes out(64);
  size_t outl = 0;
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), pt.data(), pt.size()), 0);
  EXPECT_EQ(c.final(out.data(), &outl, 16), 0);
  ASSERT_EQ(c.init(true, &kKey, nullptr), 1);
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), pt.data(), pt.size()), 0);
  EXPECT_EQ(last_reason(), 0);
  ASSERT_EQ(c.init(true, nullptr, &kNonce), 1);
  const auto again = ocbtest::message(c, {}, pt, 0);
  ASSERT_TRUE(again);
  const Bytes sealed = seal(kNonce, {}, pt, 16);
  EXPECT_EQ(hex(again->out), hex(sealed.data(), pt.size()));
  // Nothing runs without a key.
  Cipher nokey("AES-128-OCB");
  ASSERT_EQ(nokey.init(true, nullptr, &kNonce), 1);
  EXPECT_EQ(nokey.update(out.data(), &outl, out.size(), pt.data(), 16), 0);
  EXPECT_EQ(nokey.final(out.data(), &outl, 16), 0);
  EXPECT_EQ(nokey.cipher(out.data(), &outl, out.size(), pt.data(), 16), 0);
}

TEST(OcbFrame, NonceLengthBounds) {
  const Bytes pt = pattern(17);
  for (size_t len : {1, 8, 15}) {
    SCOPED_TRACE(len);
    const Bytes nonce = pattern(len);
    Cipher c("AES-128-OCB");
    ASSERT_EQ(c.init(true, kKey, nonce), 1);
    size_t ivlen = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen), KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.get_params(p), 1);
    EXPECT_EQ(ivlen, len);
    Bytes iv(16);
    KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_IV, iv.data(), iv.size()),
                      KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.get_params(q), 1);
    EXPECT_EQ(hex(iv.data(), q[0].return_size), hex(nonce));
    ASSERT_TRUE(ocbtest::message(c, {}, pt, 0));
  }
  // Different nonce lengths give different messages.
  EXPECT_NE(hex(seal(pattern(8), {}, pt, 16)), hex(seal(pattern(9), {}, pt, 16)));
  Cipher c("AES-128-OCB");
  const Bytes sixteen = pattern(16);
  EXPECT_EQ(c.init(true, kKey, sixteen), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
  for (size_t bad : {0, 16}) {
    EXPECT_EQ(c.set_size(KRVN_CIPHER_PARAM_IVLEN, bad), 0);
    EXPECT_EQ(last_reason(), 0);
  }
  // A new length wants a new nonce.
  ASSERT_EQ(c.init(true, kKey, kNonce), 1);
  ASSERT_EQ(c.set_size(KRVN_CIPHER_PARAM_IVLEN, 8), 1);
  Bytes out(32);
  size_t outl = 0;
  EXPECT_EQ(c.update(out.data(), &outl, out.size(), pt.data(), 16), 0);
}

TEST(OcbFrame, TagLengthsAndDirections) {
  const Bytes aad = pattern(5), pt = pattern(21);
  // A 64-bit tag: the tag is its own, not a cut-down 128-bit one, and the
  // opener must give exactly 8 bytes.
  const Bytes sealed8 = seal(kNonce, aad, pt, 8);
  ASSERT_EQ(sealed8.size(), pt.size() + 8);
  const Bytes sealed16 = seal(kNonce, aad, pt, 16);
  EXPECT_NE(hex(sealed8.data() + pt.size(), 8), hex(sealed16.data() + pt.size(), 8));
  {
    Cipher d("AES-128-OCB");
    ASSERT_EQ(set_tag_len(d, 8), 1);
    ASSERT_EQ(d.init(false, kKey, kNonce), 1);
    Bytes tag16(16);
    EXPECT_EQ(ocbtest::set_tag(d, tag16.data(), 16), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG_LENGTH);
    Bytes tag(sealed8.end() - 8, sealed8.end());
    ASSERT_EQ(ocbtest::set_tag(d, tag.data(), 8), 1);
    const auto run = ocbtest::message(d, aad, Bytes(sealed8.begin(), sealed8.end() - 8), 1);
    ASSERT_TRUE(run);
    EXPECT_EQ(hex(run->out), hex(pt));
    // The tag is for encryption to give out.
    Bytes got(8);
    EXPECT_EQ(ocbtest::get_tag(d, got.data(), 8), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG_LENGTH);
  }
  Cipher e("AES-128-OCB");
  EXPECT_EQ(set_tag_len(e, 17), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG_LENGTH);
  ASSERT_EQ(e.init(true, kKey, kNonce), 1);
  Bytes tag(16);
  EXPECT_EQ(ocbtest::set_tag(e, tag.data(), 16), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  // Reading a tag of another length than the message's.
  ASSERT_TRUE(ocbtest::message(e, aad, pt, 0));
  EXPECT_EQ(ocbtest::get_tag(e, tag.data(), 12), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG_LENGTH);
  // A zero tag length makes every final fail, in both directions.
  for (bool enc : {true, false}) {
    Cipher z("AES-128-OCB");
    ASSERT_EQ(z.init(enc, kKey, kNonce), 1);
    ASSERT_EQ(set_tag_len(z, 0), 1);
    EXPECT_FALSE(ocbtest::message(z, aad, pt, 0)) << enc;
  }
}

TEST(OcbFrame, DuplicateCarriesOnOnItsOwn) {
  const Bytes aad = pattern(19), pt = pattern(50);
  const Bytes expect = seal(kNonce, aad, pt, 16);
  Cipher c("AES-128-OCB");
  ASSERT_EQ(c.init(true, kKey, kNonce), 1);
  ocbtest::Run head;
  ASSERT_TRUE(ocbtest::feed(c, aad, 7, true, head));
  ASSERT_TRUE(ocbtest::feed(c, Bytes(pt.begin(), pt.begin() + 21), 0, false, head));
  Cipher copy(c.dispatch(), c.dup());
  ASSERT_NE(copy.get(), nullptr);
  for (Cipher *x : {&copy, &c}) {
    ocbtest::Run tail = head;
    const auto rest = ocbtest::message(*x, {}, Bytes(pt.begin() + 21, pt.end()), 3);
    ASSERT_TRUE(rest);
    tail.out.insert(tail.out.end(), rest->out.begin(), rest->out.end());
    Bytes tag(16);
    ASSERT_EQ(ocbtest::get_tag(*x, tag.data(), 16), 1);
    tail.out.insert(tail.out.end(), tag.begin(), tag.end());
    EXPECT_EQ(hex(tail.out), hex(expect));
  }
}

TEST(OcbFrame, FixedFacts) {
  auto *get = pdtest::fn<KRVN_FUNC_cipher_get_params_fn>(pctest::table("AES-256-OCB"), KRVN_FUNC_CIPHER_GET_PARAMS);
  unsigned int mode = 0, aead = 0, custom = 0;
  size_t keylen = 0, ivlen = 0, blocksize = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_MODE, &mode),
                    KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_AEAD, &aead),
                    KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_CUSTOM_IV, &custom),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blocksize),
                    KRVN_PARAM_construct_end()};
  ASSERT_EQ(get(p), 1);
  EXPECT_EQ(mode, 0x10003u);
  EXPECT_EQ(aead, 1u);
  EXPECT_EQ(custom, 1u);
  EXPECT_EQ(keylen, 32u);
  EXPECT_EQ(ivlen, 12u);
  EXPECT_EQ(blocksize, 16u);
}

}  // namespace

namespace {

// A new key mid-message starts the OCB state afresh, so the stored nonce
// is given again to it: the message then is that of a fresh context.
TEST(OcbFrame, NewKeyMidMessageReappliesTheNonce) {
  const Bytes pt = pattern(40);
  const Bytes other = unhex("0f0e0d0c0b0a09080706050403020100");
  Cipher c("AES-128-OCB");
  ASSERT_EQ(c.init(true, other, kNonce), 1);
  ocbtest::Run head;
  ASSERT_TRUE(ocbtest::feed(c, pt, 0, false, head));
  ASSERT_EQ(c.init(true, &kKey, nullptr), 1);
  const auto run = ocbtest::message(c, {}, pt, 0);
  ASSERT_TRUE(run);
  const Bytes sealed = seal(kNonce, {}, pt, 16);
  EXPECT_EQ(hex(run->out), hex(sealed.data(), pt.size()));
}

}  // namespace
