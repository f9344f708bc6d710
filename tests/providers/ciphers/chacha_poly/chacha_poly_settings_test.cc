// ChaCha20-Poly1305's settings and its context's life: the provider's tag
// and length parameters, its fixed answers and row, empty calls, copies in
// the middle of a message; the record's fields and its own controls, run
// through an application-built copy.
#include <gtest/gtest.h>

#include "chacha_poly_support.h"
#include "include/internal/byte_order.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evperr.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_chacha20_poly1305.h"

namespace {

using namespace cptest;

// Checks the settings around the cipher by giving a context one value at a time and comparing both
// the return code and the reason left on the error queue. Most tests take their key, nonce and
// texts from one RFC 8439 case, loaded once here and read through field. The provider is driven
// through parameters by set_octets and get_size, the record copy through control calls. Where a
// setting affects the outcome, a whole message is run afterwards, and two tests also look into the
// cipher's own state.
const qtest::KatCase &rfc() {
  static const qtest::KatCase c = ctest::vectors("providers_chacha_poly/rfc8439_aead.txt")[0];
  return c;
}
Bytes field(const char *name) { return unhex(rfc()[name]); }

// A null data pointer with a non-zero size is deliberate in some calls: it passes a tag length
// without tag bytes.
int set_octets(EVP_CIPHER_CTX *ctx, const char *name, void *data, size_t size) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, data, size), KRVN_PARAM_construct_end()};
  return EVP_CIPHER_CTX_set_params(ctx, p);
}

size_t get_size(EVP_CIPHER_CTX *ctx, const char *name) {
  // 999 matches no value expected by the tests, so a getter that reports success without writing
  // is noticed.
  size_t v = 999;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_get_params(ctx, p), 1) << name;
  return v;
}

TEST(ChaChaPolySettings, TagParameters) {
  Fetched cipher = fetched();
  Ctx enc = started(cipher.get(), field("Key"), field("Nonce"), 1);
  Ctx dec = started(cipher.get(), field("Key"), field("Nonce"), 0);
  // One byte longer than the largest tag, so the refused 17-byte cases still point at real
  // storage.
  unsigned char tag[17] = {};
  struct Case {
    EVP_CIPHER_CTX *ctx;
    void *data;
    size_t size;
    int result, reason;
  } sets[] = {
      {dec.get(), tag, 17, 0, PROV_R_INVALID_TAG_LENGTH},
      {dec.get(), tag, 0, 0, PROV_R_INVALID_TAG_LENGTH},
      {enc.get(), tag, 16, 0, PROV_R_TAG_NOT_NEEDED},
      {enc.get(), nullptr, 16, 1, 0},
      {dec.get(), tag, 16, 1, 0},
  };
  // The queue is cleared before each case, so a reason of 0 shows that the successful calls left
  // no error. The two encrypting cases differ only in the pointer: 16 bytes of tag are refused,
  // while a length of 16 without bytes is accepted.
  for (const Case &c : sets) {
    ERR_clear_error();
    EXPECT_EQ(set_octets(c.ctx, KRVN_CIPHER_PARAM_AEAD_TAG, c.data, c.size), c.result) << c.size;
    EXPECT_EQ(pctest::last_reason(), c.reason) << c.size;
  }
  // The parameter has the right name but the wrong type, which is reported differently from a
  // wrong length.
  char text[] = "tag";
  KRVN_PARAM not_octets[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_AEAD_TAG, text, 0),
                             KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(EVP_CIPHER_CTX_set_params(dec.get(), not_octets), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);

  // Reading: encrypting only, 1 to 16 bytes.
  struct Read {
    EVP_CIPHER_CTX *ctx;
    size_t size;
    int result, reason;
  } reads[] = {{dec.get(), 16, 0, PROV_R_TAG_NOT_SET},
               {enc.get(), 17, 0, PROV_R_INVALID_TAG_LENGTH},
               {enc.get(), 0, 0, PROV_R_INVALID_TAG_LENGTH},
               {enc.get(), 5, 1, 0}};
  // The decrypting context asks for a valid 16 bytes, so the direction alone causes that refusal.
  // The last case shows that a tag may be read shortened, here to 5 bytes.
  for (const Read &r : reads) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag, r.size),
                      KRVN_PARAM_construct_end()};
    ERR_clear_error();
    EXPECT_EQ(EVP_CIPHER_CTX_get_params(r.ctx, p), r.result) << r.size;
    EXPECT_EQ(pctest::last_reason(), r.reason) << r.size;
  }
}

// "taglen" is the length of the expected tag: 0 until one is given, and
// an encryption leaves it; a shorter expected tag checks that many bytes.
TEST(ChaChaPolySettings, ExpectedTagLength) {
  Fetched cipher = fetched();
  const Bytes key = field("Key"), nonce = field("Nonce"), aad = field("AAD"), ct = field("Ciphertext");
  Bytes tag = field("Tag");
  Ctx enc = started(cipher.get(), key, nonce, 1);
  EXPECT_EQ(get_size(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 0u);
  ASSERT_TRUE(run(enc.get(), aad, field("Plaintext"), 0).ok);
  EXPECT_EQ(get_size(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 0u);

  Ctx dec = started(cipher.get(), key, nonce, 0);
  // The length is recorded even without bytes: it reads back as 12, and the next call, with real
  // bytes, replaces it by 8.
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, 12), 1);
  EXPECT_EQ(get_size(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 12u);
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag.data(), 8), 1);
  EXPECT_EQ(get_size(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 8u);
  EXPECT_TRUE(run(dec.get(), aad, ct, 0).ok) << "the first 8 bytes checked";
  // Index 7 is the last of the 8 checked bytes, so a comparison that stopped one byte early would
  // wrongly accept this tag.
  tag[7] ^= 1;
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag.data(), 8), 1);
  // The context is used again without initialisation: after the previous final it takes a new
  // message under the same key and nonce, so only the changed tag can make this one fail.
  EXPECT_EQ(run(dec.get(), aad, ct, 0).failed, "final");
  // Checked bytes of the tag the key set-up leaves alone.
  ASSERT_EQ(EVP_CipherInit_ex(dec.get(), nullptr, nullptr, key.data(), nonce.data(), 0), 1);
  // Initialising with a key and nonce did not reset the expected tag: its length is still 8, and
  // the altered byte makes the next final fail without the tag being set again.
  EXPECT_EQ(get_size(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAGLEN), 8u);
  EXPECT_EQ(run(dec.get(), aad, ct, 0).failed, "final");
}

TEST(ChaChaPolySettings, FixedLengthsAndAnswers) {
  Fetched cipher = fetched();
  Ctx ctx = started(cipher.get(), field("Key"), field("Nonce"), 1);
  struct Case {
    const char *name;
    size_t value;
    int result, reason;
  } cases[] = {
      {KRVN_CIPHER_PARAM_KEYLEN, 32, 1, 0},
      {KRVN_CIPHER_PARAM_IVLEN, 12, 1, 0},
      {KRVN_CIPHER_PARAM_KEYLEN, 16, 0, PROV_R_INVALID_KEY_LENGTH},
      {KRVN_CIPHER_PARAM_IVLEN, 16, 0, PROV_R_INVALID_IV_LENGTH},
  };
  // The lengths can be set only to the values they already have: 32 and 12 succeed, while 16 fails
  // for either with a reason of its own.
  for (const Case &c : cases) {
    size_t v = c.value;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(c.name, &v), KRVN_PARAM_construct_end()};
    ERR_clear_error();
    EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx.get(), p), c.result) << c.name << " " << c.value;
    EXPECT_EQ(pctest::last_reason(), c.reason) << c.name << " " << c.value;
  }
  // Read after the refused settings, to show that those left the lengths unchanged.
  EXPECT_EQ(get_size(ctx.get(), KRVN_CIPHER_PARAM_KEYLEN), 32u);
  EXPECT_EQ(get_size(ctx.get(), KRVN_CIPHER_PARAM_IVLEN), 12u);
  EXPECT_EQ(EVP_CIPHER_get_key_length(cipher.get()), 32);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher.get()), 12);
  EXPECT_EQ(EVP_CIPHER_get_block_size(cipher.get()), 1);
  EXPECT_EQ(EVP_CIPHER_get_mode(cipher.get()), 0);
  // Only these two flags are compared, so further flags on the cipher do not affect the test.
  const unsigned long both = EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_CUSTOM_IV;
  EXPECT_EQ(EVP_CIPHER_get_flags(cipher.get()) & both, both);
  const KRVN_PARAM *gettable = EVP_CIPHER_CTX_gettable_params(ctx.get());
  for (const char *name : {KRVN_CIPHER_PARAM_KEYLEN, KRVN_CIPHER_PARAM_IVLEN, KRVN_CIPHER_PARAM_AEAD_TAGLEN,
                           KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD})
    EXPECT_NE(KRVN_PARAM_locate_const(gettable, name), nullptr) << name;
  const KRVN_PARAM *settable = EVP_CIPHER_CTX_settable_params(ctx.get());
  for (const char *name : {KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD,
                           KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED})
    EXPECT_NE(KRVN_PARAM_locate_const(settable, name), nullptr) << name;
  // A nonce or key of another length is refused at initialisation.
  pctest::Cipher ci(pctest::table(kName));
  ERR_clear_error();
  // Each call has one argument of the wrong length and one that fits, so the reason belongs to
  // that argument.
  EXPECT_EQ(ci.init(true, field("Key"), Bytes(16, 1)), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_IV_LENGTH);
  EXPECT_EQ(ci.init(true, Bytes(16, 2), field("Nonce")), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH);

  // The record: its identifier, lengths and flag word; the envelope
  // allocates nothing for it (control 0 does).
  const EVP_CIPHER *rec = EVP_chacha20_poly1305();
  EXPECT_EQ(EVP_CIPHER_get_nid(rec), 1018);
  EXPECT_EQ(rec->flags, 0x300c70u);
  EXPECT_EQ(rec->key_len, 32);
  EXPECT_EQ(rec->iv_len, 12);
  EXPECT_EQ(rec->block_size, 1);
  EXPECT_EQ(rec->ctx_size, 0);
  // The default provider's row follows ChaCha20's.
  const KRVN_ALGORITHM *rows = pctest::exported();
  const KRVN_ALGORITHM *chacha = pdtest::find_row(rows, "ChaCha20");
  // The row after this one is read through the same pointer, so the lookup must have succeeded
  // first.
  ASSERT_NE(chacha, nullptr);
  EXPECT_STREQ(chacha[1].algorithm_names, kName);
  EXPECT_STREQ(chacha[1].property_definition, "provider=default");
}

// An update of no bytes neither starts a message nor arms anything; a
// final straight after initialisation gives the empty message's tag.
TEST(ChaChaPolySettings, EmptyCallsStartNothing) {
  const qtest::KatCase empty = ctest::vectors("providers_chacha_poly/empty_payload.txt")[0];
  Fetched cipher = fetched();
  Ctx ctx = started(cipher.get(), unhex(empty["Key"]), unhex(empty["Nonce"]), 1);
  // This cast holds only for a fetched cipher, whose provider context is in algctx.
  auto *state = static_cast<PROV_CHACHA20_POLY1305_CTX *>(ctx->algctx);
  unsigned char buf[16];
  int n = -1;
  // With an output buffer this is an empty payload update; the call below, without one, is empty
  // additional data. Starting n at -1 shows that the 0 is really written.
  ASSERT_EQ(EVP_CipherUpdate(ctx.get(), buf, &n, buf, 0), 1);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(EVP_CipherUpdate(ctx.get(), nullptr, &n, buf, 0), 1);
  EXPECT_EQ(state->mac_inited, 0u);
  const Result r = run(ctx.get(), {}, {}, 0);
  ASSERT_TRUE(r.ok) << r.failed;
  EXPECT_EQ(hex(r.tag), empty["Tag"]);
  // The final has closed the message, so the MAC is again marked as not started.
  EXPECT_EQ(state->mac_inited, 0u);
}

// A copy made in the middle of a message goes on from there, by the
// provider's duplicate and by the record's copy control.
TEST(ChaChaPolySettings, CopiesInTheMiddleOfAMessage) {
  Fetched cipher = fetched();
  Record rec = record();
  const Bytes aad = field("AAD"), pt = field("Plaintext");
  for (const EVP_CIPHER *ci : {static_cast<const EVP_CIPHER *>(cipher.get()), static_cast<const EVP_CIPHER *>(rec.get())}) {
    Ctx ctx = started(ci, field("Key"), field("Nonce"), 1);
    int n = 0;
    Bytes out(pt.size());
    // Five bytes do not fill a 16-byte Poly1305 block, so the first copy has to carry a partly
    // filled MAC buffer.
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), nullptr, &n, aad.data(), 5), 1);
    Ctx early(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CIPHER_CTX_copy(early.get(), ctx.get()), 1);
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), nullptr, &n, aad.data() + 5, static_cast<int>(aad.size() - 5)), 1);
    // 70 is 64 + 6: the second copy is taken six bytes into a ChaCha20 block, and must carry the
    // position in the keystream as well as the MAC state.
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &n, pt.data(), 70), 1);
    Ctx late(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CIPHER_CTX_copy(late.get(), ctx.get()), 1);
    // The source is finished first: the copies hold their own state.
    const Result rest = run(ctx.get(), {}, Bytes(pt.begin() + 70, pt.end()), 0);
    ASSERT_TRUE(rest.ok);
    // The first 70 bytes came from the update above and the rest from run, so the two are joined
    // before comparing.
    EXPECT_EQ(hex(out.data(), 70) + hex(rest.text), rfc()["Ciphertext"]);
    EXPECT_EQ(hex(rest.tag), rfc()["Tag"]);
    // The remainder goes in by sevens here and by threes for the early copy, so neither copy
    // follows the same steps as its source.
    const Result from_late = run(late.get(), {}, Bytes(pt.begin() + 70, pt.end()), 7);
    EXPECT_EQ(hex(from_late.text), hex(rest.text));
    EXPECT_EQ(hex(from_late.tag), rfc()["Tag"]);
    // This copy saw only the first five bytes of additional data, so it needs the rest of them and
    // the whole payload.
    const Result from_early = run(early.get(), Bytes(aad.begin() + 5, aad.end()), pt, 3);
    EXPECT_EQ(hex(from_early.text), rfc()["Ciphertext"]);
    EXPECT_EQ(hex(from_early.tag), rfc()["Tag"]);
  }
}

// The record's controls through the envelope.
TEST(ChaChaPolyRecord, Controls) {
  Record rec = record();
  const Bytes key = field("Key"), nonce = field("Nonce");
  Ctx enc = started(rec.get(), key, nonce, 1), dec = started(rec.get(), key, nonce, 0);
  int ivlen = 0;
  // The nonce length is read by the control and by the envelope's getter, which have to agree.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_GET_IVLEN, 0, &ivlen), 1);
  EXPECT_EQ(ivlen, 12);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(enc.get()), 12);
  unsigned char tag[17] = {};
  struct Case {
    EVP_CIPHER_CTX *ctx;
    int type, arg;
    void *ptr;
    int result;
  } cases[] = {
      {enc.get(), EVP_CTRL_AEAD_SET_IVLEN, 0, nullptr, 0},
      {enc.get(), EVP_CTRL_AEAD_SET_IVLEN, 13, nullptr, 0},
      {dec.get(), EVP_CTRL_AEAD_SET_TAG, 0, tag, 0},
      {dec.get(), EVP_CTRL_AEAD_SET_TAG, 17, tag, 0},
      {dec.get(), EVP_CTRL_AEAD_SET_TAG, 16, nullptr, 1},
      {enc.get(), EVP_CTRL_AEAD_GET_TAG, 17, tag, 0},
      {enc.get(), EVP_CTRL_AEAD_GET_TAG, 0, tag, 0},
      {dec.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag, 0},
      {enc.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag, 1},
      {enc.get(), EVP_CTRL_AEAD_SET_MAC_KEY, 0, nullptr, 1},
  };
  // The cases run in table order on shared contexts. The only tag setting accepted for the
  // decrypting context has a length and no bytes, and the run after this loop depends on that.
  for (const Case &c : cases)
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(c.ctx, c.type, c.arg, c.ptr), c.result) << c.type << " " << c.arg;
  // A tag without bytes sets no expected tag: the final still fails.
  EXPECT_EQ(run(dec.get(), field("AAD"), field("Ciphertext"), 0).failed, "final");
  // Other controls are not this record's.
  ERR_clear_error();
  // A refused argument returns 0 too, so the reason is what shows that the control itself is
  // unknown.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_GCM_SET_IV_INV, 4, tag), 0);
  EXPECT_EQ(pctest::last_reason(), EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
}

// Control 9 with 8: the nonce is right-aligned, so counter word 1 is 0,
// as the provider's 12-byte nonce of four zeros and those 8 bytes.
TEST(ChaChaPolyRecord, ShortNonce) {
  Record rec = record();
  Fetched cipher = fetched();
  const Bytes key = field("Key"), aad = field("AAD"), pt = field("Plaintext"), nonce8 = ctest::pattern(8, 88);
  Ctx ctx(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), rec.get(), nullptr, nullptr, nullptr, 1), 1);
  // The length has to be set before the nonce is passed: at the default of 12, initialisation
  // would read four bytes past the end of nonce8.
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, 8, nullptr), 1);
  int ivlen = 0;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GET_IVLEN, 0, &ivlen), 1);
  EXPECT_EQ(ivlen, 8);
  // A direction of -1 keeps the encryption chosen by the first initialisation.
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce8.data(), -1), 1);
  // The record copy runs on the legacy path, so its state is in cipher_data, and the stream's
  // counter words can be read there.
  const auto *st = static_cast<const KRVN_CHACHA_STREAM *>(ctx->cipher_data);
  EXPECT_EQ(st->counter[0], 0u);
  EXPECT_EQ(st->counter[1], 0u);
  // The nonce fills the last two words, each loaded little-endian: bytes 0 to 3 go to word 2 and
  // bytes 4 to 7 to word 3.
  EXPECT_EQ(st->counter[2], krvn::load_le32(nonce8.data()));
  EXPECT_EQ(st->counter[3], krvn::load_le32(nonce8.data() + 4));
  const Result shortn = run(ctx.get(), aad, pt, 0);
  // Writing the padding out as four leading zeros gives the provider the same counter words, so
  // its ciphertext and tag serve as the expected result.
  Bytes nonce12(4, 0);
  nonce12.insert(nonce12.end(), nonce8.begin(), nonce8.end());
  const Result full = run(started(cipher.get(), key, nonce12, 1).get(), aad, pt, 0);
  ASSERT_TRUE(shortn.ok && full.ok);
  EXPECT_EQ(hex(shortn.text), hex(full.text));
  EXPECT_EQ(hex(shortn.tag), hex(full.tag));
}

}  // namespace
