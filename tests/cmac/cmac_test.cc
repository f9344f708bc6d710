// The CMAC context: the SP 800-38B examples fed whole and byte by byte,
// continuing a message after a final, restarting, copying, and what an
// unkeyed context refuses.
#include <gtest/gtest.h>

#include <memory>

#include "cmac_cases.h"
#include "include/korvane/cmac.h"
#include "include/korvane/des.h"
#include "include/korvane/evp.h"

namespace {

using cmactest::Bytes;

struct Free {
  void operator()(CMAC_CTX *c) const { CMAC_CTX_free(c); }
};
using Ctx = std::unique_ptr<CMAC_CTX, Free>;

// Three-key DES in CBC mode as a record of the test's own over the DES
// core, for as long as the toolkit has no such record: the 64-bit block
// is what puts CMAC's other subkey polynomial to work.
struct Ede3 {
  DES_key_schedule ks[3];
};

int ede3_init(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  if (key == nullptr) return 1;
  Ede3 *d = static_cast<Ede3 *>(EVP_CIPHER_CTX_get_cipher_data(ctx));
  for (int i = 0; i < 3; ++i) DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key + 8 * i), &d->ks[i]);
  return 1;
}

int ede3_cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  const Ede3 *d = static_cast<const Ede3 *>(EVP_CIPHER_CTX_get_cipher_data(ctx));
  DES_ede3_cbc_encrypt(in, out, static_cast<int32_t>(len), &d->ks[0], &d->ks[1], &d->ks[2],
                       reinterpret_cast<DES_cblock *>(EVP_CIPHER_CTX_iv_noconst(ctx)), 1);
  return 1;
}

const EVP_CIPHER *ede3_cbc_record() {
  static EVP_CIPHER *rec = [] {
    EVP_CIPHER *c = EVP_CIPHER_meth_new(0, 8, 24);
    EVP_CIPHER_meth_set_iv_length(c, 8);
    EVP_CIPHER_meth_set_flags(c, EVP_CIPH_CBC_MODE);
    EVP_CIPHER_meth_set_impl_ctx_size(c, sizeof(Ede3));
    EVP_CIPHER_meth_set_init(c, ede3_init);
    EVP_CIPHER_meth_set_do_cipher(c, ede3_cbc);
    return c;
  }();
  return rec;
}

const EVP_CIPHER *cipher_named(const std::string &name) {
  const EVP_CIPHER *c = EVP_get_cipherbyname(name.c_str());
  if (c == nullptr && name == "DES-EDE3-CBC") c = ede3_cbc_record();
  return c;
}

Ctx keyed(const cmactest::Case &c) {
  Ctx ctx(CMAC_CTX_new());
  EXPECT_NE(ctx, nullptr);
  const EVP_CIPHER *cipher = cipher_named(c.cipher);
  EXPECT_NE(cipher, nullptr) << c.cipher;
  EXPECT_EQ(CMAC_Init(ctx.get(), c.key.data(), c.key.size(), cipher, nullptr), 1) << c.where;
  return ctx;
}

Bytes final_tag(CMAC_CTX *ctx) {
  Bytes tag(32);
  size_t len = 0;
  EXPECT_EQ(CMAC_Final(ctx, tag.data(), &len), 1);
  tag.resize(len);
  return tag;
}

const cmactest::Case &aes128_64() {
  static const std::vector<cmactest::Case> all = cmactest::sp800_38b_cases();
  for (const auto &c : all)
    if (c.cipher == "AES-128-CBC" && c.msg.size() == 64) return c;
  throw qtest::KatError("no AES-128 64-byte example");
}

TEST(Cmac, PublishedExamplesWholeAndByteByByte) {
  for (const cmactest::Case &c : cmactest::sp800_38b_cases()) {
    Ctx whole = keyed(c);
    ASSERT_EQ(CMAC_Update(whole.get(), c.msg.data(), c.msg.size()), 1);
    EXPECT_EQ(final_tag(whole.get()), c.tag) << c.where;

    Ctx bytes = keyed(c);
    for (unsigned char b : c.msg) ASSERT_EQ(CMAC_Update(bytes.get(), &b, 1), 1);
    EXPECT_EQ(final_tag(bytes.get()), c.tag) << c.where;
  }
}

// A final leaves the message open: resume and more data give the tag of
// the whole; a restart gives a fresh message under the same key.
TEST(Cmac, ResumeAfterFinalAndRestart) {
  const cmactest::Case &c = aes128_64();
  for (size_t split : {size_t{0}, size_t{7}, size_t{16}, size_t{40}}) {
    Ctx ctx = keyed(c);
    ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data(), split), 1);
    final_tag(ctx.get());
    ASSERT_EQ(CMAC_resume(ctx.get()), 1);
    ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data() + split, c.msg.size() - split), 1);
    EXPECT_EQ(final_tag(ctx.get()), c.tag) << "split " << split;

    ASSERT_EQ(CMAC_Init(ctx.get(), nullptr, 0, nullptr, nullptr), 1);
    ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data(), c.msg.size()), 1);
    EXPECT_EQ(final_tag(ctx.get()), c.tag);
  }
}

TEST(Cmac, CopyCarriesTheRunningMessage) {
  const cmactest::Case &c = aes128_64();
  Ctx ctx = keyed(c);
  ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data(), 23), 1);
  Ctx copy(CMAC_CTX_new());
  ASSERT_EQ(CMAC_CTX_copy(copy.get(), ctx.get()), 1);
  ASSERT_EQ(CMAC_Update(copy.get(), c.msg.data() + 23, c.msg.size() - 23), 1);
  EXPECT_EQ(final_tag(copy.get()), c.tag);
  // The original is untouched by the copy's progress.
  ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data() + 23, c.msg.size() - 23), 1);
  EXPECT_EQ(final_tag(ctx.get()), c.tag);
}

TEST(Cmac, FinalWithoutOutputReportsTheBlockSize) {
  const cmactest::Case &c = aes128_64();
  Ctx ctx = keyed(c);
  ASSERT_EQ(CMAC_Update(ctx.get(), c.msg.data(), c.msg.size()), 1);
  size_t len = 0;
  EXPECT_EQ(CMAC_Final(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(final_tag(ctx.get()), c.tag);  // the query finished nothing
}

TEST(Cmac, WithoutKeyNothingWorks) {
  Ctx fresh(CMAC_CTX_new());
  const unsigned char b = 0;
  unsigned char tag[16];
  size_t len = 0;
  EXPECT_EQ(CMAC_Update(fresh.get(), &b, 1), 0);
  EXPECT_EQ(CMAC_Final(fresh.get(), tag, &len), 0);
  EXPECT_EQ(CMAC_resume(fresh.get()), 0);
  EXPECT_EQ(CMAC_Init(fresh.get(), nullptr, 0, nullptr, nullptr), 0);  // restart needs a key
  Ctx other(CMAC_CTX_new());
  EXPECT_EQ(CMAC_CTX_copy(other.get(), fresh.get()), 0);

  // A cipher alone is not a key; cleanup forgets a key that was set.
  ASSERT_EQ(CMAC_Init(fresh.get(), nullptr, 0, EVP_aes_128_cbc(), nullptr), 1);
  EXPECT_EQ(CMAC_Update(fresh.get(), &b, 1), 0);
  const cmactest::Case &c = aes128_64();
  Ctx ctx = keyed(c);
  CMAC_CTX_cleanup(ctx.get());
  EXPECT_EQ(CMAC_Update(ctx.get(), &b, 1), 0);
  EXPECT_EQ(CMAC_Init(ctx.get(), nullptr, 0, nullptr, nullptr), 0);
  CMAC_CTX_free(nullptr);
}

// A wrong key length fails the set-up and leaves the context unusable.
TEST(Cmac, FailedKeySetupLeavesNoKey) {
  const cmactest::Case &c = aes128_64();
  Ctx ctx = keyed(c);
  const unsigned char b = 0;
  EXPECT_EQ(CMAC_Init(ctx.get(), c.key.data(), 5, EVP_aes_128_cbc(), nullptr), 0);
  EXPECT_EQ(CMAC_Update(ctx.get(), &b, 1), 0);
}

}  // namespace
