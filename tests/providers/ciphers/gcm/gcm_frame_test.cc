// The GCM frame's rules, through the envelope and, where the envelope
// cannot reach, the dispatch table: fixed answers, random IVs, a message
// ends once, expected tags, IV and tag lengths, the one-shot calls and
// copies of a context in the middle of a message.
#include <gtest/gtest.h>

#include "gcm_support.h"
#include "providers/implementations/ciphers/ciphercommon_gcm.h"

namespace {

using namespace gcmtest;
using pctest::last_reason;
using pdtest::fn;

// A case with a 96-bit IV, additional data and text.
Case sample() {
  for (const Case &c : known_answers())
    if (c.iv.size() == 12 && !c.aad.empty() && !c.pt.empty() && c.key.size() == 16) return c;
  ADD_FAILURE() << "no sample case";
  return {};
}

Bytes sealed_text(EVP_CIPHER_CTX *ctx, const Case &c, Bytes *tag) {
  Bytes ct(c.pt.size());
  EXPECT_TRUE(step(ctx, nullptr, c.aad));
  EXPECT_TRUE(step(ctx, ct.data(), c.pt));
  EXPECT_TRUE(finish(ctx));
  tag->assign(16, 0);
  EXPECT_EQ(get_octets(ctx, KRVN_CIPHER_PARAM_AEAD_TAG, *tag), 1);
  return ct;
}

TEST(GcmFrame, FixedAnswersOfTheRows) {
  for (size_t key : {16, 24, 32}) {
    Fetched cipher = fetch(row_name(key));
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(EVP_CIPHER_get_mode(cipher.get()), EVP_CIPH_GCM_MODE);
    EXPECT_EQ(EVP_CIPHER_get_key_length(cipher.get()), static_cast<int>(key));
    EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher.get()), 12);
    EXPECT_EQ(EVP_CIPHER_get_block_size(cipher.get()), 1);
    EXPECT_EQ(EVP_CIPHER_get_flags(cipher.get()) & (EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_CUSTOM_IV),
              static_cast<unsigned long>(EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_CUSTOM_IV));
    Ctx ctx(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), cipher.get(), nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(get_size(ctx.get(), KRVN_CIPHER_PARAM_KEYLEN), key);
    EXPECT_EQ(get_size(ctx.get(), KRVN_CIPHER_PARAM_IVLEN), 12u);
    // No tag yet: the length a tag will have.
    EXPECT_EQ(get_size(ctx.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 16u);
    EXPECT_EQ(get_uint(ctx.get(), KRVN_CIPHER_PARAM_AEAD_IV_GENERATED), 0u);
  }
}

// Without an IV an encryption draws 12 random bytes and reports them; a
// decryption cannot, and fails.
TEST(GcmFrame, EncryptingWithoutAnIvMakesARandomOne) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Bytes ivs[2], tags[2], cts[2];
  for (int i = 0; i < 2; ++i) {
    Ctx ctx = started(cipher.get(), c.key, {}, 1);
    Bytes iv(12);
    EXPECT_EQ(get_octets(ctx.get(), KRVN_CIPHER_PARAM_IV, iv), 0) << "no IV yet";
    cts[i] = sealed_text(ctx.get(), c, &tags[i]);
    EXPECT_EQ(get_uint(ctx.get(), KRVN_CIPHER_PARAM_AEAD_IV_GENERATED), 1u);
    ivs[i].assign(12, 0);
    ASSERT_EQ(get_octets(ctx.get(), KRVN_CIPHER_PARAM_IV, ivs[i]), 1);
    // The IV it reports is the one it used.
    Case with = c;
    with.iv = ivs[i];
    with.ct = cts[i];
    Bytes pt;
    EXPECT_TRUE(open(cipher.get(), with, 0, tags[i], &pt));
    EXPECT_EQ(hex(pt), hex(c.pt));
  }
  EXPECT_NE(hex(ivs[0]), hex(ivs[1]));

  Ctx dec = started(cipher.get(), c.key, {}, 0);
  EXPECT_FALSE(step(dec.get(), nullptr, c.aad));
  // A random IV is at least 96 bits long.
  Ctx shortiv = started(cipher.get(), c.key, {}, 1);
  ASSERT_EQ(set_size(shortiv.get(), KRVN_CIPHER_PARAM_IVLEN, 8), 1);
  EXPECT_FALSE(step(shortiv.get(), nullptr, c.aad));
}

// A message ends once: after final the IV is spent until a new one comes.
TEST(GcmFrame, SecondFinalFails) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Ctx enc = started(cipher.get(), c.key, c.iv, 1);
  Bytes tag;
  EXPECT_EQ(hex(sealed_text(enc.get(), c, &tag)), hex(c.ct));
  EXPECT_FALSE(finish(enc.get()));
  EXPECT_FALSE(step(enc.get(), nullptr, c.aad));
  // A new IV starts a new message on the same key.
  ASSERT_EQ(EVP_CipherInit_ex(enc.get(), nullptr, nullptr, nullptr, c.iv.data(), 1), 1);
  EXPECT_EQ(hex(sealed_text(enc.get(), c, &tag)), hex(c.ct));
  EXPECT_EQ(hex(tag), hex(c.tag));

  Ctx dec = started(cipher.get(), c.key, c.iv, 0);
  Bytes pt(c.ct.size());
  ASSERT_TRUE(step(dec.get(), nullptr, c.aad));
  ASSERT_TRUE(step(dec.get(), pt.data(), c.ct));
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, c.tag), 1);
  EXPECT_TRUE(finish(dec.get()));
  EXPECT_FALSE(finish(dec.get()));
}

// Decryption needs an expected tag, and the right one. A final refused for
// want of a tag may be asked again once the tag is given; a compared tag
// spends the IV whatever the outcome.
TEST(GcmFrame, ExpectedTagIsNeededAtFinal) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  for (int variant = 0; variant < 2; ++variant) {
    Ctx dec = started(cipher.get(), c.key, c.iv, 0);
    Bytes pt(c.ct.size());
    ASSERT_TRUE(step(dec.get(), nullptr, c.aad));
    ASSERT_TRUE(step(dec.get(), pt.data(), c.ct));
    if (variant == 1) {
      Bytes wrong = c.tag;
      wrong[3] ^= 0x10;
      ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, wrong), 1);
    }
    EXPECT_FALSE(finish(dec.get())) << "variant " << variant;
    ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, c.tag), 1);
    EXPECT_EQ(finish(dec.get()), variant == 0) << "variant " << variant;
  }
}

TEST(GcmFrame, TagParameterRules) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Ctx enc = started(cipher.get(), c.key, c.iv, 1);
  Bytes tag(16);
  ERR_clear_error();
  EXPECT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 0) << "before final";
  EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG);
  EXPECT_EQ(set_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAG, c.tag), 0) << "an encrypting context";
  EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG);
  sealed_text(enc.get(), c, &tag);
  struct Read {
    size_t size;
    int result;
  };
  for (const Read &r : {Read{0, 0}, Read{1, 1}, Read{8, 1}, Read{16, 1}, Read{17, 0}}) {
    Bytes part(r.size);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, part.data(), part.size()),
                      KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_CIPHER_CTX_get_params(enc.get(), p), r.result) << r.size;
    if (r.result == 1)
      EXPECT_EQ(hex(part), hex(Bytes(c.tag.begin(), c.tag.begin() + static_cast<long>(r.size))));
    else
      EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG) << r.size;
  }

  Ctx dec = started(cipher.get(), c.key, c.iv, 0);
  unsigned char none[1];
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, none, 0),
                        KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_set_params(dec.get(), empty), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_TAG);
  EXPECT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, Bytes(17, 1)), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, Bytes(c.tag.begin(), c.tag.begin() + 13)), 1);
  EXPECT_EQ(get_size(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 13u);
  EXPECT_EQ(get_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 0) << "a decrypting context";
}

TEST(GcmFrame, IvLengthRules) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Ctx ctx = started(cipher.get(), c.key, c.iv, 1);
  for (size_t bad : {0, 129}) {
    EXPECT_EQ(set_size(ctx.get(), KRVN_CIPHER_PARAM_IVLEN, bad), 0) << bad;
    EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH) << bad;
  }
  // The same length keeps the IV; another one spends it.
  ASSERT_EQ(set_size(ctx.get(), KRVN_CIPHER_PARAM_IVLEN, 12), 1);
  EXPECT_TRUE(step(ctx.get(), nullptr, c.aad));
  ctx = started(cipher.get(), c.key, c.iv, 1);
  ASSERT_EQ(set_size(ctx.get(), KRVN_CIPHER_PARAM_IVLEN, 128), 1);
  EXPECT_FALSE(step(ctx.get(), nullptr, c.aad));
  const Bytes long_iv = ctest::pattern(128, 5);
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, long_iv.data(), 1), 1);
  EXPECT_TRUE(step(ctx.get(), nullptr, c.aad));
  Bytes iv(127);
  EXPECT_EQ(get_octets(ctx.get(), KRVN_CIPHER_PARAM_IV, iv), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
  iv.resize(128);
  ASSERT_EQ(get_octets(ctx.get(), KRVN_CIPHER_PARAM_UPDATED_IV, iv), 1);
  EXPECT_EQ(hex(iv), hex(long_iv));
}

// What the envelope always gets right, asked of the table directly.
TEST(GcmFrame, KeyLengthAndOutputRoomAtTheTable) {
  const Case c = sample();
  const KRVN_DISPATCH *t = pctest::table(row_name(16));
  pctest::Cipher ci(t);
  const Bytes short_key(15, 1);
  EXPECT_EQ(ci.init(true, short_key, c.iv), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  Bytes iv129(129, 0);
  EXPECT_EQ(ci.init(true, c.key, iv129), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
  ASSERT_EQ(ci.init(true, c.key, c.iv), 1);
  Bytes out(c.pt.size());
  size_t outl = 99;
  EXPECT_EQ(ci.update(out.data(), &outl, c.pt.size() - 1, c.pt.data(), c.pt.size()), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(ci.update(out.data(), &outl, 0, c.pt.data(), 0), 1);
  EXPECT_EQ(outl, 0u);
  // A parameter the frame does not know is passed over.
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
}

// The one-shot call: no output for additional data, text, and no input
// for the end of the message.
TEST(GcmFrame, OneShotCalls) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Ctx enc = started(cipher.get(), c.key, c.iv, 1);
  Bytes ct(c.pt.size());
  EXPECT_EQ(EVP_Cipher(enc.get(), nullptr, c.aad.data(), static_cast<unsigned>(c.aad.size())),
            static_cast<int>(c.aad.size()));
  EXPECT_EQ(EVP_Cipher(enc.get(), ct.data(), c.pt.data(), static_cast<unsigned>(c.pt.size())),
            static_cast<int>(c.pt.size()));
  EXPECT_EQ(EVP_Cipher(enc.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(hex(ct), hex(c.ct));
  Bytes tag(16);
  ASSERT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);
  EXPECT_EQ(hex(tag), hex(c.tag));
  EXPECT_EQ(EVP_Cipher(enc.get(), nullptr, nullptr, 0), -1) << "the message has ended";
}

// A new key in the middle of a message starts the message again under the
// IV the context holds: the result is a fresh encryption under that key,
// never one with the mode state the key set-up cleared.
TEST(GcmFrame, NewKeyMidMessageStartsAgainWithTheHeldIv) {
  const Case c = sample();
  Fetched cipher = fetch(row_name(16));
  Ctx enc = started(cipher.get(), Bytes(16, 0x33), c.iv, 1);
  ASSERT_TRUE(step(enc.get(), nullptr, Bytes(20, 1)));
  ASSERT_EQ(EVP_CipherInit_ex(enc.get(), nullptr, nullptr, c.key.data(), nullptr, 1), 1);
  Bytes tag;
  EXPECT_EQ(hex(sealed_text(enc.get(), c, &tag)), hex(c.ct));
  EXPECT_EQ(hex(tag), hex(c.tag));
}

// A copy taken mid-message goes on alone: on its own key schedule, after
// the original is gone.
TEST(GcmFrame, CopyInTheMiddleOfAMessage) {
  for (const pctest::Caps &caps : pctest::capability_settings()) {
    pctest::CapsScope scope(caps.word);
    const Case c = sample();
    Fetched cipher = fetch(row_name(16));
    Ctx enc = started(cipher.get(), c.key, c.iv, 1);
    const size_t half = c.pt.size() / 2 + 3;
    Bytes ct(c.pt.size());
    ASSERT_TRUE(step(enc.get(), nullptr, c.aad));
    ASSERT_TRUE(step(enc.get(), ct.data(), Bytes(c.pt.begin(), c.pt.begin() + static_cast<long>(half))));
    Ctx copy(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CIPHER_CTX_copy(copy.get(), enc.get()), 1);
    enc.reset();
    ASSERT_TRUE(step(copy.get(), ct.data() + half, Bytes(c.pt.begin() + static_cast<long>(half), c.pt.end())));
    ASSERT_TRUE(finish(copy.get()));
    Bytes tag(16);
    ASSERT_EQ(get_octets(copy.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);
    EXPECT_EQ(hex(ct), hex(c.ct)) << caps.name;
    EXPECT_EQ(hex(tag), hex(c.tag)) << caps.name;
  }
}

}  // namespace
