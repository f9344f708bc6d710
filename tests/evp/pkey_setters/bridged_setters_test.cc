// The settings across the control-to-parameter bridge: a parameter setter
// on a legacy context reaches the method as its numbered control, and a
// control wrapper on a provider context reaches the operation as its
// parameter record.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "setter_fixture.h"

namespace {

using namespace setters;


// Checks that a setting keeps its meaning when it crosses between the two context styles.
// Table-driven cases call a setter on a recording context, then compare the one control or record
// that arrived with the expected one. A last test follows who owns the public exponent when a
// provider context takes it.
struct ToControl {
  const char *what;
  int legacy_id, op;
  int (*call)(EVP_PKEY_CTX *ctx);
  int cmd, p1;
};

// Control numbers are scoped by key type: 4097 is the prime length for DH and the bit count for
// DSA, so each row also names its legacy id.
const ToControl kToControl[] = {
    {"dh pad", EVP_PKEY_DH, kDerive, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_pad(c, 1); }, 4112, 1},
    {"dh prime length", EVP_PKEY_DH, kParamgen,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_prime_len(c, 2048); }, 4097, 2048},
    {"dh generator", EVP_PKEY_DH, kParamgen,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_generator(c, 5); }, 4098, 5},
    {"dsa bits", EVP_PKEY_DSA, kParamgen, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_bits(c, 3072); },
     4097, 3072},
    {"ecdh outlen", EVP_PKEY_EC, kDerive, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_outlen(c, 48); },
     4103, 48},
    {"rsa bits", EVP_PKEY_RSA, kKeygen, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_keygen_bits(c, 3072); },
     4099, 3072},
    {"rsa primes", EVP_PKEY_RSA, kKeygen, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_keygen_primes(c, 3); },
     4109, 3},
};

class ToControlCases : public testing::TestWithParam<ToControl> {};

// The recorder is a static list, and asserting its size first guards the indexing after it.
TEST_P(ToControlCases, ParameterSetterReachesALegacyMethodAsItsControl) {
  const ToControl &c = GetParam();
  LegacyCtx ctx(c.legacy_id, c.op);
  EXPECT_GT(c.call(ctx.get()), 0);
  ASSERT_EQ(LegacyCtx::calls.size(), 1u);
  EXPECT_EQ(LegacyCtx::calls[0].cmd, c.cmd);
  EXPECT_EQ(LegacyCtx::calls[0].p1, c.p1);
}

INSTANTIATE_TEST_SUITE_P(Setters, ToControlCases, testing::ValuesIn(kToControl));

struct ToParam {
  const char *what;
  const char *keytype;
  int op;
  int (*call)(EVP_PKEY_CTX *ctx);
  Rec sent;
};

// Some values change form on the way: encoding 1 must arrive as the text named_curve, while the
// padding mode stays an integer.
const ToParam kToParam[] = {
    {"rsa padding", "RSA", EVP_PKEY_OP_SIGN,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pad_mode(c, RSA_PKCS1_PSS_PADDING); },
     rec_int("pad-mode", KRVN_PARAM_INTEGER, RSA_PKCS1_PSS_PADDING)},
    {"ec parameter encoding", "EC", kKeygen, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ec_param_enc(c, 1); },
     rec_text("encoding", kUtf8, "named_curve")},
    {"dh kdf type", "DHX", kDerive,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_kdf_type(c, EVP_PKEY_DH_KDF_X9_42); },
     rec_text("kdf-type", kUtf8, "X942KDF-ASN1")},
    {"hkdf salt", "HKDF", kDerive,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_hkdf_salt(c, reinterpret_cast<const unsigned char *>("s"), 1); },
     rec_text("salt", KRVN_PARAM_OCTET_STRING, "s")},
};

class ToParamCases : public testing::TestWithParam<ToParam> {};

// Comparing with a one-element vector also proves that nothing else was sent in the same call.
TEST_P(ToParamCases, ControlWrapperReachesAProviderAsItsRecord) {
  const ToParam &c = GetParam();
  Store store;
  ProviderCtx ctx(c.keytype, c.op, &store);
  EXPECT_GT(c.call(ctx.get()), 0);
  ASSERT_EQ(store.sets.size(), 1u);
  EXPECT_EQ(store.sets[0], std::vector<Rec>{c.sent});
}

INSTANTIATE_TEST_SUITE_P(Setters, ToParamCases, testing::ValuesIn(kToParam));

// On success the plain setter takes over the caller's number, so e is not freed here.
TEST(BridgedSetters, PublicExponentBesideAKeyManagerIsTheContextsOwn) {
  Store store;
  ProviderCtx ctx("RSA", kKeygen, &store);
  BIGNUM *e = BN_new();
  ASSERT_EQ(BN_set_word(e, 65537), 1);
  ASSERT_GT(EVP_PKEY_CTX_set_rsa_keygen_pubexp(ctx.get(), e), 0);
  // Pointer identity shows that the context keeps this very number, while the operation receives
  // its value as a record.
  EXPECT_EQ(ctx.get()->rsa_pubexp, e);
  ASSERT_EQ(store.sets.size(), 1u);
  EXPECT_EQ(store.sets[0], std::vector<Rec>{rec_int("e", KRVN_PARAM_UNSIGNED_INTEGER, 65537)});
  // The copying form leaves the caller's number with the caller.
  BIGNUM *f = BN_new();
  ASSERT_EQ(BN_set_word(f, 3), 1);
  ASSERT_GT(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), f), 0);
  // The copying form leaves the stored pointer at e, so f remains the caller's to free.
  EXPECT_EQ(ctx.get()->rsa_pubexp, e);
  BN_free(f);
}

}  // namespace
