// RSA secret-value encapsulation through the key API: the sizes, the
// secret's range and its recovery, the mode, and the refused lengths and
// keys; a refused output is left unwritten.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "tests/support/default_context.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Pkey = qtest::Pkey;
using Ctx = qtest::PkeyCtx;
// Exercises RSASVE with two keys shared by the whole suite: a 2048-bit RSA key for the operations
// and a 1024-bit RSA-PSS key that has to be turned away. SetUpTestSuite makes them once, and the
// tests open short-lived operation contexts through init(), which turns a failed initialisation
// into a null pointer. The 2048-bit modulus takes 256 bytes, so ciphertext and secret are 256
// bytes each and 255 serves as the length that is just too short.
struct BnFree {
  void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Peeks at the newest error without removing it, so entries stay queued until ERR_clear_error() is
// called.
int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

class Rsasve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = new qtest::DefaultContext;
    key_ = generate("RSA", 2048);
    pss_ = generate("RSA-PSS", 1024);
  }
  // The keys go before the library context they were generated in.
  static void TearDownTestSuite() {
    EVP_PKEY_free(key_);
    EVP_PKEY_free(pss_);
    delete lib_;
  }
  // The caller owns the result. A failure gives null instead of an assertion, and the tests that
  // need the key check for it.
  static EVP_PKEY *generate(const char *type, unsigned bits) {
    Ctx c(EVP_PKEY_CTX_new_from_name(lib_->ctx, type, nullptr));
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint("bits", &bits), KRVN_PARAM_construct_end()};
    EVP_PKEY *k = nullptr;
    if (c == nullptr || EVP_PKEY_keygen_init(c.get()) != 1 || EVP_PKEY_CTX_set_params(c.get(), p) != 1 ||
        EVP_PKEY_generate(c.get(), &k) != 1)
      return nullptr;
    return k;
  }
  // A context initialised for the operation, "operation" set when op is.
  static Ctx init(EVP_PKEY *k, bool encapsulate, const char *op = "RSASVE") {
    Ctx c(EVP_PKEY_CTX_new_from_pkey(lib_->ctx, k, nullptr));
    // The parameter needs writable storage, hence the copy. It holds 15 characters and a
    // terminator; a longer mode name would be cut short.
    char name[16] = {};
    if (op != nullptr) std::snprintf(name, sizeof name, "%s", op);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string("operation", name, 0), KRVN_PARAM_construct_end()};
    const int rc = encapsulate ? EVP_PKEY_encapsulate_init(c.get(), op != nullptr ? p : nullptr)
                               : EVP_PKEY_decapsulate_init(c.get(), op != nullptr ? p : nullptr);
    // On failure c is freed here and the caller sees null. The move is spelled out because a
    // conditional expression would otherwise try to copy the owner.
    return rc == 1 ? std::move(c) : nullptr;
  }
  static qtest::DefaultContext *lib_;
  static EVP_PKEY *key_, *pss_;
};
qtest::DefaultContext *Rsasve::lib_ = nullptr;
EVP_PKEY *Rsasve::key_ = nullptr;
EVP_PKEY *Rsasve::pss_ = nullptr;

TEST_F(Rsasve, SecretInRangeAndRecovered) {
  ASSERT_NE(key_, nullptr);
  Ctx e = init(key_, true);
  ASSERT_NE(e, nullptr);
  size_t outlen = 0, secretlen = 0;
  ASSERT_EQ(EVP_PKEY_encapsulate(e.get(), nullptr, &outlen, nullptr, &secretlen), 1);
  EXPECT_EQ(outlen, 256u);
  EXPECT_EQ(secretlen, 256u);
  BIGNUM *nraw = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key_, "n", &nraw), 1);
  // n takes over nraw, and nm2 is a separate copy because it is lowered to n - 2. The secret must
  // lie in [2, n - 2]: 0, 1 and n - 1 are their own images under an odd public exponent, so the
  // ciphertext would equal the secret.
  Bn n(nraw), nm2(BN_dup(nraw)), two(BN_new());
  ASSERT_TRUE(BN_sub_word(nm2.get(), 2) && BN_set_word(two.get(), 2));
  for (int i = 0; i < 3; ++i) {
    Bytes out(256), secret(256);
    // Both lengths are in-out values and are set back to the buffer sizes before each round; the
    // context itself is reused.
    outlen = secretlen = 256;
    ASSERT_EQ(EVP_PKEY_encapsulate(e.get(), out.data(), &outlen, secret.data(), &secretlen), 1);
    ASSERT_EQ(outlen, 256u);
    ASSERT_EQ(secretlen, 256u);
    Bn z(BN_bin2bn(secret.data(), 256, nullptr));
    EXPECT_GE(BN_cmp(z.get(), two.get()), 0);
    EXPECT_LE(BN_cmp(z.get(), nm2.get()), 0);

    Ctx d = init(key_, false);
    ASSERT_NE(d, nullptr);
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_decapsulate(d.get(), nullptr, &len, out.data(), out.size()), 1);
    EXPECT_EQ(len, 256u);
    Bytes recovered(256);
    ASSERT_EQ(EVP_PKEY_decapsulate(d.get(), recovered.data(), &len, out.data(), out.size()), 1);
    EXPECT_EQ(len, 256u);
    EXPECT_EQ(recovered, secret);
  }
}

TEST_F(Rsasve, ModeMustBeSet) {
  Ctx none = init(key_, true, nullptr);
  ASSERT_NE(none, nullptr);
  Bytes out(256), secret(256);
  size_t outlen = 256, secretlen = 256;
  // An init without a mode succeeds, and the missing mode shows up only here, as -2 and not the 0
  // of an ordinary refusal.
  EXPECT_EQ(EVP_PKEY_encapsulate(none.get(), out.data(), &outlen, secret.data(), &secretlen), -2);
  // The mode name is matched without regard to case, while a mode of another key type is refused
  // at init.
  EXPECT_NE(init(key_, true, "rsasve"), nullptr);
  EXPECT_EQ(init(key_, true, "DHKEM"), nullptr);
  ERR_clear_error();
}

// Every output must come with a length that holds nlen bytes.
TEST_F(Rsasve, ShortOrUnstatedOutputsAreRefusedUnwritten) {
  Ctx e = init(key_, true);
  // The 0xAA fill makes a stray write to either buffer visible.
  Bytes out(256, 0xAA), secret(256, 0xAA);
  // Each row spoils one thing: a ciphertext length one byte short, a secret length one byte short,
  // then each length pointer left null.
  struct {
    size_t outlen, secretlen;
    bool outlen_given, secretlen_given;
  } const cases[] = {{255, 256, true, true}, {256, 255, true, true}, {256, 256, false, true}, {256, 256, true, false}};
  for (const auto &c : cases) {
    size_t ol = c.outlen, sl = c.secretlen;
    EXPECT_EQ(EVP_PKEY_encapsulate(e.get(), out.data(), c.outlen_given ? &ol : nullptr, secret.data(),
                                   c.secretlen_given ? &sl : nullptr),
              0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_OUTPUT_LENGTH);
    EXPECT_EQ(out, Bytes(256, 0xAA));
    EXPECT_EQ(secret, Bytes(256, 0xAA));
  }

  Ctx d = init(key_, false);
  Bytes in(256, 1), recovered(256, 0xAA);
  size_t len = 256;
  // Here the input is one byte short and the output room is right; the second call turns that
  // round, so each length is seen to have its own reason.
  EXPECT_EQ(EVP_PKEY_decapsulate(d.get(), recovered.data(), &len, in.data(), 255), 0);
  EXPECT_EQ(last_reason(), PROV_R_BAD_LENGTH);
  len = 255;
  EXPECT_EQ(EVP_PKEY_decapsulate(d.get(), recovered.data(), &len, in.data(), 256), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_OUTPUT_LENGTH);
  EXPECT_EQ(recovered, Bytes(256, 0xAA));
  ERR_clear_error();
}

TEST_F(Rsasve, PssKeyIsRefused) {
  ASSERT_NE(pss_, nullptr);
  // The refusal already comes at init, in both directions.
  for (bool encapsulate : {true, false}) {
    EXPECT_EQ(init(pss_, encapsulate), nullptr);
    EXPECT_EQ(last_reason(), PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  }
  ERR_clear_error();
}

}  // namespace
