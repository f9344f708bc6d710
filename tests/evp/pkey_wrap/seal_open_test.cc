// Sealed envelopes over legacy RSA keys: one random key and IV wrapped for
// every recipient, each recipient opening the message with its own key;
// what happens when there is nothing to wrap or unwrap, and the failures
// of the key steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "rsa_legacy_support.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

class SealOpen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wraptest::register_rsa_methods(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

Bytes message(size_t n, unsigned char seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + 13 * i);
  return b;
}

// Update and final of either direction, into one buffer.
template <class Update, class Final>
Bytes run(EVP_CIPHER_CTX *ctx, const Bytes &in, Update update, Final final) {
  Bytes out(in.size() + 32);
  int n = 0, tail = 0;
  EXPECT_EQ(update(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())), 1);
  EXPECT_EQ(final(ctx, out.data() + n, &tail), 1);
  out.resize(static_cast<size_t>(n + tail));
  return out;
}
Bytes seal_part(EVP_CIPHER_CTX *ctx, const Bytes &in) { return run(ctx, in, EVP_EncryptUpdate, EVP_SealFinal); }
Bytes open_part(EVP_CIPHER_CTX *ctx, const Bytes &in) { return run(ctx, in, EVP_DecryptUpdate, EVP_OpenFinal); }

// The wrapped keys sit in buffers of each key's size, as a caller makes
// them; the method holds its output to that size, so a shorter room given
// to the key step would fail the seal.
struct Recipients {
  std::vector<wraptest::Pkey> keys;
  std::vector<EVP_PKEY *> ptrs;
  std::vector<Bytes> wrapped;
  std::vector<unsigned char *> ek;
  std::vector<int> ekl;

  explicit Recipients(std::vector<wraptest::Pkey> k) : keys(std::move(k)) {
    for (auto &pk : keys) {
      ptrs.push_back(pk.get());
      wrapped.emplace_back(static_cast<size_t>(EVP_PKEY_get_size(pk.get())), 0);
    }
    for (auto &w : wrapped) ek.push_back(w.data());
    ekl.assign(keys.size(), -1);
  }
};

std::vector<wraptest::Pkey> two_rsa_keys() {
  std::vector<wraptest::Pkey> keys;
  keys.push_back(wraptest::rsa_key("two-prime 2048"));
  keys.push_back(wraptest::rsa_key("two-prime 496"));
  return keys;
}

TEST_F(SealOpen, TwoRecipientsEachOpenTheSameMessages) {
  Recipients r(two_rsa_keys());
  unsigned char iv[EVP_MAX_IV_LENGTH] = {0};
  CipherCtx seal(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_SealInit(seal.get(), EVP_aes_256_cbc(), r.ek.data(), r.ekl.data(), iv, r.ptrs.data(), 2), 2);
  EXPECT_EQ(r.ekl[0], 256);
  EXPECT_EQ(r.ekl[1], 62);

  // Both wrap the same 32-byte key.
  Bytes keys[2];
  for (int i = 0; i < 2; ++i) {
    keys[i].resize(r.wrapped[i].size());
    ASSERT_EQ(EVP_PKEY_decrypt_old(keys[i].data(), r.ek[i], r.ekl[i], r.ptrs[i]), 32) << i;
    keys[i].resize(32);
  }
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_NE(keys[0], Bytes(32, 0));

  // The final step leaves the context ready for the next message.
  const Bytes first = message(100, 1), second = message(33, 2);
  const Bytes c1 = seal_part(seal.get(), first);
  const Bytes c2 = seal_part(seal.get(), second);

  // The first part is plain AES-256-CBC under the wrapped key and the IV.
  CipherCtx plain(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_DecryptInit_ex(plain.get(), EVP_aes_256_cbc(), nullptr, keys[0].data(), iv), 1);
  EXPECT_EQ(open_part(plain.get(), c1), first);

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CipherCtx open(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_OpenInit(open.get(), EVP_aes_256_cbc(), r.ek[i], r.ekl[i], iv, r.ptrs[i]), 1);
    EXPECT_EQ(open_part(open.get(), c1), first);
    EXPECT_EQ(open_part(open.get(), c2), second);
  }
}

// Two seals draw different keys and IVs.
TEST_F(SealOpen, EverySealDrawsItsOwnKeyAndIv) {
  Recipients a(two_rsa_keys()), b(two_rsa_keys());
  unsigned char iv_a[EVP_MAX_IV_LENGTH], iv_b[EVP_MAX_IV_LENGTH];
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_SealInit(ctx.get(), EVP_aes_256_cbc(), a.ek.data(), a.ekl.data(), iv_a, a.ptrs.data(), 1), 1);
  ASSERT_EQ(EVP_SealInit(ctx.get(), EVP_aes_256_cbc(), b.ek.data(), b.ekl.data(), iv_b, b.ptrs.data(), 1), 1);
  EXPECT_NE(Bytes(iv_a, iv_a + 16), Bytes(iv_b, iv_b + 16));
  Bytes ka(256), kb(256);
  ASSERT_EQ(EVP_PKEY_decrypt_old(ka.data(), a.ek[0], a.ekl[0], a.ptrs[0]), 32);
  ASSERT_EQ(EVP_PKEY_decrypt_old(kb.data(), b.ek[0], b.ekl[0], b.ptrs[0]), 32);
  EXPECT_NE(ka, kb);
}

// Without recipients only the cipher is set up: the IV stays as it was.
TEST_F(SealOpen, NothingToWrapOnlyInitialisesTheCipher) {
  Recipients r(two_rsa_keys());
  const struct {
    const char *name;
    bool with_keys;
    int npubk;
  } cases[] = {{"no keys", true, 0}, {"negative count", true, -1}, {"no key array", false, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char iv[EVP_MAX_IV_LENGTH];
    std::fill(iv, iv + sizeof(iv), 0xA5);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    EXPECT_EQ(EVP_SealInit(ctx.get(), EVP_aes_256_cbc(), r.ek.data(), r.ekl.data(), iv,
                           c.with_keys ? r.ptrs.data() : nullptr, c.npubk),
              1);
    EXPECT_NE(EVP_CIPHER_CTX_get0_cipher(ctx.get()), nullptr);
    EXPECT_EQ(EVP_CIPHER_CTX_is_encrypting(ctx.get()), 1);
    EXPECT_EQ(Bytes(iv, iv + sizeof(iv)), Bytes(sizeof(iv), 0xA5));
    EXPECT_EQ(r.ekl, std::vector<int>(2, -1));
  }
}

TEST_F(SealOpen, NoPrivateKeyOnlyInitialisesTheCipher) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const unsigned char ek[1] = {0}, iv[EVP_MAX_IV_LENGTH] = {0};
  EXPECT_EQ(EVP_OpenInit(ctx.get(), EVP_aes_256_cbc(), ek, 1, iv, nullptr), 1);
  EXPECT_NE(EVP_CIPHER_CTX_get0_cipher(ctx.get()), nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_is_encrypting(ctx.get()), 0);
}

// A recipient no key context can be made for fails the seal, after the
// ones before it were wrapped; opening with it fails the same way.
TEST_F(SealOpen, KeyWithoutKeyContextFails) {
  std::vector<wraptest::Pkey> keys;
  keys.push_back(wraptest::rsa_key("two-prime 496"));
  keys.emplace_back(EVP_PKEY_new());
  Recipients r(std::move(keys));
  unsigned char iv[EVP_MAX_IV_LENGTH];
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_SealInit(ctx.get(), EVP_aes_256_cbc(), r.ek.data(), r.ekl.data(), iv, r.ptrs.data(), 2), 0);
  EXPECT_EQ(r.ekl[0], 62);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_EVP_LIB));
  ERR_clear_error();

  const unsigned char ek[62] = {0};
  EXPECT_EQ(EVP_OpenInit(ctx.get(), EVP_aes_256_cbc(), ek, 62, iv, r.ptrs[1]), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_EVP_LIB));
}

// The seal's key buffer holds the largest key any cipher has; a context
// whose key is longer is refused before anything is written to it.
TEST_F(SealOpen, KeyLongerThanTheBufferIsRefused) {
  EVP_CIPHER *cipher = EVP_CIPHER_meth_new(0, 1, EVP_MAX_KEY_LENGTH + 16);
  ASSERT_NE(cipher, nullptr);
  Recipients r(two_rsa_keys());
  unsigned char iv[EVP_MAX_IV_LENGTH];
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_SealInit(ctx.get(), cipher, r.ek.data(), r.ekl.data(), iv, r.ptrs.data(), 2), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(r.ekl, std::vector<int>(2, -1));
  ctx.reset();
  EVP_CIPHER_meth_free(cipher);
}

// A wrapped key that opens to a key of another length than the cipher
// takes is refused.
TEST_F(SealOpen, WrappedKeyOfTheWrongLengthIsRefused) {
  wraptest::Pkey pk = wraptest::rsa_key("two-prime 2048");
  const Bytes short_key(16, 0x42);
  Bytes ek(256);
  ASSERT_EQ(EVP_PKEY_encrypt_old(ek.data(), short_key.data(), 16, pk.get()), 256);
  const unsigned char iv[EVP_MAX_IV_LENGTH] = {0};
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_OpenInit(ctx.get(), EVP_aes_256_cbc(), ek.data(), 256, iv, pk.get()), 0);
}

// The unwrapped key leaves no copy in freed memory, whether the cipher
// takes it or refuses its length.
TEST(SealOpenWipe, UnwrappedKeyIsWipedBeforeItIsFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  wraptest::add_rsa_operation_method(0);
  wraptest::Pkey pk = wraptest::rsa_key("two-prime 2048");
  for (size_t keylen : {32u, 16u}) {
    SCOPED_TRACE(keylen);
    const Bytes key = message(keylen, 0x5C);
    Bytes ek(256);
    ASSERT_EQ(EVP_PKEY_encrypt_old(ek.data(), key.data(), static_cast<int>(keylen), pk.get()), 256);
    const unsigned char iv[EVP_MAX_IV_LENGTH] = {0};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, nullptr, nullptr), 1);
    qtest::freed::secret = key;
    EXPECT_EQ(EVP_OpenInit(ctx.get(), nullptr, ek.data(), 256, iv, pk.get()), keylen == 32 ? 1 : 0);
    EXPECT_EQ(qtest::freed::leaks, 0) << "the unwrapped key was left in freed memory";
    qtest::freed::secret.clear();
    ERR_clear_error();
  }
}

}  // namespace
