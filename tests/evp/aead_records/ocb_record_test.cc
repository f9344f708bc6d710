// The AES-OCB record's own functions: partial blocks held back between
// calls, shortened tags, a mid-message copy and partially overlapping
// buffers.
#include <gtest/gtest.h>

#include "aead_support.h"

namespace {

using namespace aead;
using aesrec::LegacyCtx;

// RFC 7253 Appendix A, the example with a 96-bit tag: 40 bytes of AAD and
// of plaintext.
struct Example {
  Bytes key, nonce, aad, pt;
  std::string ct_tag;
};

const Example &example() {
  static const Example e = [] {
    for (const qtest::KatCase &c : ctest::vectors("modes/ocb.txt"))
      if (c["TagLen"] == "12")
        return Example{unhex(c["Key"]), unhex(c["Nonce"]), unhex(c["AAD"]), unhex(c["Plaintext"]), c["Ciphertext"]};
    return Example{};
  }();
  return e;
}

EVP_AES_OCB_CTX *ocb(LegacyCtx &c) { return c.state<EVP_AES_OCB_CTX>(); }

TEST(OcbRecordBuffering, PartialBlocksWaitForTheFinalCall) {
  const Example &e = example();
  ASSERT_EQ(e.pt.size(), 40u);
  ASSERT_EQ(e.aad.size(), 40u);
  LegacyCtx enc(EVP_aes_128_ocb(), 1);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 12, nullptr), 1);
  ASSERT_EQ(enc.init(e.key, e.nonce), 1);
  // AAD: 20 bytes hold 4 back, 3 more are held too, the next 17 complete a
  // block and hold 8.
  EXPECT_EQ(enc.cipher(nullptr, e.aad.data(), 20), 16);
  EXPECT_EQ(ocb(enc)->aad_buf_len, 4);
  EXPECT_EQ(enc.cipher(nullptr, e.aad.data() + 20, 3), 0);
  EXPECT_EQ(enc.cipher(nullptr, e.aad.data() + 23, 17), 16);
  EXPECT_EQ(ocb(enc)->aad_buf_len, 8);
  Bytes out(40);
  EXPECT_EQ(enc.cipher(out.data(), e.pt.data(), 20), 16);
  EXPECT_EQ(ocb(enc)->data_buf_len, 4);
  EXPECT_EQ(enc.cipher(out.data() + 16, e.pt.data() + 20, 20), 16);
  EXPECT_EQ(enc.cipher(out.data() + 32, nullptr, 0), 8);
  Bytes tag(12);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 0);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 12, tag.data()), 1);
  EXPECT_EQ(hex(out) + hex(tag), e.ct_tag);
  EXPECT_EQ(enc.cipher(out.data(), e.pt.data(), 16), -1) << "the nonce is spent";
  enc.get()->cipher->cleanup(enc.get());
}

TEST(OcbRecordTags, NullPointerSetsAShorterTag) {
  const Example &e = example();
  LegacyCtx enc(EVP_aes_128_ocb(), 1);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 8, nullptr), 1);
  ASSERT_EQ(enc.init(e.key, e.nonce), 1);
  Bytes out(40), tag(16);
  ASSERT_EQ(enc.cipher(out.data(), e.pt.data(), 40), 32);
  ASSERT_EQ(enc.cipher(out.data() + 32, nullptr, 0), 8);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 0);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 8, tag.data()), 1);
  EXPECT_EQ(hex(tag.data(), 8), hex(ocb(enc)->tag, 8));

  // The tag length is part of the nonce: the short tag opens the message
  // only under the same length.
  AeadMessage m{e.key, e.nonce, {}, out, Bytes(tag.begin(), tag.begin() + 8)};
  EXPECT_EQ(run_message(EVP_aes_128_ocb(), 0, m, 40), hex(e.pt));
  LegacyCtx dec(EVP_aes_128_ocb(), 0);
  ASSERT_EQ(dec.init(e.key, e.nonce), 1);
  EXPECT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 8, tag.data()), 0) << "the tag length is 16 here";
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 8, tag.data()), 0) << "an encryption takes no expected tag";

  // A tag length of 0 is taken, but no nonce can carry it.
  LegacyCtx none(EVP_aes_128_ocb(), 1);
  EXPECT_EQ(none.ctrl(EVP_CTRL_AEAD_SET_TAG, 0, nullptr), 1);
  EXPECT_EQ(none.ctrl(EVP_CTRL_AEAD_SET_TAG, 17, nullptr), 0);
  EXPECT_EQ(none.init(e.key, e.nonce), 0);
  for (int bad : {0, 16}) EXPECT_EQ(none.ctrl(EVP_CTRL_AEAD_SET_IVLEN, bad, nullptr), 0) << bad;
  aesrec::LegacyCtx *all[] = {&enc, &dec, &none};
  for (LegacyCtx *c : all) c->get()->cipher->cleanup(c->get());
}

// A copy made with blocks held back finishes the message alike; each owns
// its own table of L values.
TEST(OcbRecordCopy, MidMessageCopyFinishesAlike) {
  const Example &e = example();
  Record rec = copy_of(EVP_aes_128_ocb());
  Ctx ctx(EVP_CIPHER_CTX_new()), twin(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), rec.get(), nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, 12, nullptr), 1);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, e.key.data(), e.nonce.data()), 1);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), nullptr, &n, e.aad.data(), 40), 1);
  Bytes first(40);
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), first.data(), &n, e.pt.data(), 20), 1);
  ASSERT_EQ(n, 16);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(twin.get(), ctx.get()), 1);
  auto *a = static_cast<EVP_AES_OCB_CTX *>(ctx->cipher_data), *b = static_cast<EVP_AES_OCB_CTX *>(twin->cipher_data);
  EXPECT_NE(a->ocb.l, b->ocb.l);
  EXPECT_EQ(b->ocb.keyenc, &b->ksenc);
  for (EVP_CIPHER_CTX *c : {ctx.get(), twin.get()}) {
    Bytes out = first, tag(12);
    int m = 0;
    ASSERT_EQ(EVP_EncryptUpdate(c, out.data() + 16, &m, e.pt.data() + 20, 20), 1);
    ASSERT_EQ(EVP_EncryptFinal_ex(c, out.data() + 16 + m, &n), 1);
    ASSERT_EQ(16 + m + n, 40);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 12, tag.data()), 1);
    EXPECT_EQ(hex(out) + hex(tag), e.ct_tag);
  }
  // A new key for the same context replaces its table without leaking it.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, e.key.data(), e.nonce.data()), 1);
}

// Output that partly overlaps the input is refused, and the update fails
// rather than passing for one that wrote nothing.
TEST(OcbRecordBuffers, PartiallyOverlappingBuffersFail) {
  const Example &e = example();
  Record rec = copy_of(EVP_aes_128_ocb());
  Ctx ctx(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), rec.get(), nullptr, e.key.data(), e.nonce.data()), 1);
  Bytes buf(64, 1);
  int n = 0;
  ERR_clear_error();
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), buf.data() + 1, &n, buf.data(), 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), buf.data(), &n, buf.data(), 32), 1) << "in place is fine";
  EXPECT_EQ(n, 32);
}

}  // namespace
