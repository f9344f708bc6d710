// Cipher parameters that a provider answers: the initial IV it gives (or
// refuses), and the DER of the parameter value and of the whole algorithm
// identifier under their parameter names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "any_value.h"
#include "asn1_cipher_provider.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using asn1prov::state;
using ctest::Bytes;
using ctest::unhex;
using anyval::der_hex;

// Drives the envelope's ASN.1 conversions against the scripted provider: a test stores answers in
// the provider's global state, converts, and then checks the value or what the provider received.
// The suite loads the provider once, into a library context of its own. Each test begins with the
// state reset and gets its cipher and context from start(), which TearDown releases. start()
// overwrites those two members, so it can be called once per test. bytes_of turns hex into the raw
// byte strings that the state holds.
std::string bytes_of(const std::string &hex) {
  const Bytes b = unhex(hex);
  return std::string(b.begin(), b.end());
}

class ProviderParams : public ::testing::Test {
 protected:
  // The provider has to be registered by name before it can be loaded, as it is built in and not
  // found on disk.
  static void SetUpTestSuite() {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx_, "asn1prov", asn1prov::t_provider_init), 1);
    prov_ = KRVN_PROVIDER_load(libctx_, "asn1prov");
    ASSERT_NE(prov_, nullptr);
  }
  // Unloads the provider before freeing the library context it was loaded into.
  static void TearDownTestSuite() {
    KRVN_PROVIDER_unload(prov_);
    KRVN_LIB_CTX_free(libctx_);
    libctx_ = nullptr;
  }
  // The provider's state is global, so answers, the refusal switch and the call count would
  // otherwise carry over from the test before.
  void SetUp() override {
    state = {};
    ERR_clear_error();
  }
  // Both free functions accept null, so this also works when a test stopped before start().
  void TearDown() override {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
    ERR_clear_error();
  }
  // A context of the named test cipher, encrypting under iv.
  EVP_CIPHER_CTX *start(const char *name, const Bytes &iv) {
    cipher_ = EVP_CIPHER_fetch(libctx_, name, nullptr);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(cipher_, nullptr) << name;
    ctx_ = EVP_CIPHER_CTX_new();
    const Bytes key(16, 0x11);
    EXPECT_EQ(EVP_CipherInit_ex2(ctx_, cipher_, key.data(), iv.data(), 1, nullptr), 1);
    return ctx_;
  }
  static inline KRVN_LIB_CTX *libctx_ = nullptr;
  static inline KRVN_PROVIDER *prov_ = nullptr;
  EVP_CIPHER *cipher_ = nullptr;
  EVP_CIPHER_CTX *ctx_ = nullptr;
};

TEST_F(ProviderParams, IvComesFromTheProviderOrNotAtAll) {
  const Bytes iv = unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  EVP_CIPHER_CTX *c = start("TEST-IV-CBC", iv);
  // This cipher lists only the IV as gettable, so the flag is off and the plain OCTET STRING form
  // applies.
  ASSERT_EQ(EVP_CIPHER_get_flags(cipher_) & EVP_CIPH_FLAG_CUSTOM_ASN1, 0u);
  ASN1_TYPE *t = ASN1_TYPE_new();
  ASSERT_EQ(EVP_CIPHER_param_to_asn1(c, t), 1);
  EXPECT_EQ(der_hex(t), "0410f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

  // Without the initial IV nothing is written, and the call fails.
  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_NULL, nullptr), 1);
  // The NULL stored above serves as a marker: 0500 after each failed call shows that the value was
  // not touched.
  state.refuse_iv = true;
  EXPECT_EQ(EVP_CIPHER_set_asn1_iv(c, t), 0);
  EXPECT_EQ(der_hex(t), "0500");
  ERR_clear_error();
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(c, t), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
  EXPECT_EQ(der_hex(t), "0500");
  ASN1_TYPE_free(t);
}

TEST_F(ProviderParams, WrittenValueIsTheProvidersDer) {
  EVP_CIPHER_CTX *c = start("TEST-DER-CBC", Bytes(16, 0));
  // The flag follows from the gettable list, the only thing in which the two test ciphers differ.
  ASSERT_NE(EVP_CIPHER_get_flags(cipher_) & EVP_CIPH_FLAG_CUSTOM_ASN1, 0u);
  struct Case {
    const char *what, *old_der, *new_der;
    int want;
    const char *value;
  } cases[] = {
      {"both names: the newer wins", "0500", "0403aabbcc", 1, "0403aabbcc"},
      {"the newer alone", "", "3003020105", 1, "3003020105"},
      {"the older alone", "020102", "", 1, "020102"},
      {"neither", "", "", 0, "020107"},
  };
  for (const auto &cs : cases) {
    state.old_der = bytes_of(cs.old_der);
    state.new_der = bytes_of(cs.new_der);
    // The value held something before: the provider's answer replaces it
    // in the same object.
    const unsigned char seven[] = {0x02, 0x01, 0x07};
    const unsigned char *p = seven;
    ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, 3);
    ASSERT_NE(t, nullptr);
    ERR_clear_error();
    const int ret = EVP_CIPHER_param_to_asn1(c, t);
    if (cs.want == 1) {
      EXPECT_EQ(ret, 1) << cs.what;
    } else {
      // With neither name answered, zero or a negative result will do, but the INTEGER 7 from
      // before, 020107, must still be there.
      EXPECT_LE(ret, 0) << cs.what;
      EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR) << cs.what;
    }
    EXPECT_EQ(der_hex(t), cs.value) << cs.what;
    ASN1_TYPE_free(t);
  }
}

TEST_F(ProviderParams, ReadValueGoesToTheProviderUnderBothNames) {
  EVP_CIPHER_CTX *c = start("TEST-DER-CBC", Bytes(16, 0));
  const Bytes der = unhex("3006040101020110");
  const unsigned char *p = der.data();
  ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(t, nullptr);
  // Taken after start(), so that calls made during initialisation do not count.
  const int before = state.set_calls;
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(c, t), 1);
  // One call carries both names: the count rises by one, yet both strings below are filled.
  EXPECT_EQ(state.set_calls, before + 1);
  EXPECT_EQ(state.set_old, bytes_of("3006040101020110"));
  EXPECT_EQ(state.set_new, bytes_of("3006040101020110"));
  ASN1_TYPE_free(t);
}

TEST_F(ProviderParams, WholeAlgorithmIdentifier) {
  // AES-128-CBC (2.16.840.1.101.3.4.1.2) with a 16-byte IV.
  const std::string alg_hex = "301d060960864801650304010204100f0e0d0c0b0a09080706050403020100";
  EVP_CIPHER_CTX *c = start("TEST-DER-CBC", Bytes(16, 0));
  X509_ALGOR *alg = nullptr;
  ERR_clear_error();
  // No identifier has been stored yet, so the provider leaves the question open. That is -2,
  // distinct from the -1 for a null destination further down.
  EXPECT_EQ(EVP_CIPHER_CTX_get_algor(c, &alg), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_GETTING_ALGORITHMIDENTIFIER_NOT_SUPPORTED);
  EXPECT_EQ(alg, nullptr);

  state.algorithm_id = bytes_of(alg_hex);
  EXPECT_EQ(EVP_CIPHER_CTX_get_algor(c, nullptr), -1);
  ASSERT_EQ(EVP_CIPHER_CTX_get_algor(c, &alg), 1);
  ASSERT_NE(alg, nullptr);
  // The length 1d is 29: 11 bytes for the object identifier and 18 for the IV value. The algorithm
  // comes from the provider's bytes, whatever name the cipher was fetched under.
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), OBJ_sn2nid("AES-128-CBC"));
  EXPECT_EQ(der_hex(alg->parameter), "04100f0e0d0c0b0a09080706050403020100");
  // The identifier was allocated by the call and belongs to the caller.
  X509_ALGOR_free(alg);
}

}  // namespace
