// Rows played against the built-in key-operation records themselves rather
// than the recorder: the RSA generation exponent, and the DH settings that
// DH and X9.42 DH contexts share.
#include <gtest/gtest.h>

#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "tests/support/pkey_method_support.h"

namespace {

using qtest::raised;

class RecordRows : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// A context of the built-in record of type, started for op.
qtest::PkeyCtx started(int type, int op) {
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_id(type, nullptr));
  EXPECT_NE(ctx, nullptr);
  int ret = 0;
  switch (op) {
    case EVP_PKEY_OP_PARAMGEN: ret = EVP_PKEY_paramgen_init(ctx.get()); break;
    case EVP_PKEY_OP_KEYGEN: ret = EVP_PKEY_keygen_init(ctx.get()); break;
    default: ret = EVP_PKEY_derive_init(ctx.get()); break;
  }
  EXPECT_EQ(ret, 1);
  return ctx;
}

// "e" reaches the RSA record as the number its control takes over; a key
// generated afterwards has it.
TEST_F(RecordRows, RsaExponentByParameterReachesTheRecord) {
  qtest::RegisteredPkeyMethod reg(EVP_PKEY_RSA);
  qtest::PkeyCtx ctx = started(EVP_PKEY_RSA, EVP_PKEY_OP_KEYGEN);
  unsigned int bits = 512, e = 3;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint("bits", &bits), KRVN_PARAM_construct_uint("e", &e),
                         KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), params), 1);
  EVP_PKEY *key = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &key), 1);
  qtest::Pkey owned(key);
  const RSA *rsa = EVP_PKEY_get0_RSA(key);
  ASSERT_NE(rsa, nullptr);
  const BIGNUM *n = nullptr, *pub = nullptr;
  RSA_get0_key(rsa, &n, &pub, nullptr);
  EXPECT_EQ(BN_get_word(pub), 3u);

  // An even exponent is refused with the record's reason; the number made
  // for it is freed (the sanitizer's leak check holds that).
  e = 4;
  KRVN_PARAM even[] = {KRVN_PARAM_construct_uint("e", &e), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), even), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_BAD_E_VALUE));
}

// Each setting on a context of the other DH kind than the one the Part's
// wrapper names: the record takes it.
TEST_F(RecordRows, DhAndDhxContextsTakeTheSameSettings) {
  qtest::RegisteredPkeyMethod dh(EVP_PKEY_DH), dhx(EVP_PKEY_DHX);
  struct Case {
    const char *what;
    int type, op;
    int (*set)(EVP_PKEY_CTX *);
  } cases[] = {
      {"generator on DHX", EVP_PKEY_DHX, EVP_PKEY_OP_PARAMGEN,
       [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_generator(c, 5); }},
      {"generation type on DHX", EVP_PKEY_DHX, EVP_PKEY_OP_PARAMGEN,
       [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_type(c, 2); }},
      {"group on DHX", EVP_PKEY_DHX, EVP_PKEY_OP_PARAMGEN,
       [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_nid(c, 1126); }},
      {"RFC 5114 group on DH", EVP_PKEY_DH, EVP_PKEY_OP_PARAMGEN,
       [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_rfc5114(c, 2); }},
      {"padding on DHX", EVP_PKEY_DHX, EVP_PKEY_OP_DERIVE,
       [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_pad(c, 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::PkeyCtx ctx = started(c.type, c.op);
    EXPECT_EQ(c.set(ctx.get()), 1);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }

  // The RFC 5114 group set on a DH context makes X9.42 parameters.
  qtest::PkeyCtx ctx = started(EVP_PKEY_DH, EVP_PKEY_OP_PARAMGEN);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_rfc5114(ctx.get(), 2), 1);
  EVP_PKEY *params = nullptr;
  ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &params), 1);
  qtest::Pkey owned(params);
  EXPECT_EQ(EVP_PKEY_get_id(params), EVP_PKEY_DHX);

  // Another key type's record is not asked and nothing is recorded.
  qtest::RegisteredPkeyMethod rsa(EVP_PKEY_RSA);
  qtest::PkeyCtx other = started(EVP_PKEY_RSA, EVP_PKEY_OP_KEYGEN);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_paramgen_type(other.get(), 2), -1);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_rfc5114(other.get(), 2), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
