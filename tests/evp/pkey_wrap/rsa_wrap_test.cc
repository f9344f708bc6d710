// The one-call RSA wrapping of a short key: PKCS #1 v1.5 on the key's RSA
// key, and the refusal of every key that is not plain RSA.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "rsa_legacy_support.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;

class RsaWrap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wraptest::register_rsa_methods(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(0x31 * i + 7);
  return b;
}

// The wrapped key opened with no padding must be the PKCS #1 v1.5 type 2
// block: 00 02, at least eight nonzero bytes, 00, the key.
void expect_type2_block(RSA *rsa, const Bytes &wrapped, const Bytes &key) {
  Bytes em(wrapped.size());
  ASSERT_EQ(RSA_decrypt_with_private_key(static_cast<int>(wrapped.size()), wrapped.data(), em.data(), rsa,
                                         RSA_NO_PADDING),
            static_cast<int>(em.size()));
  EXPECT_EQ(em[0], 0x00);
  EXPECT_EQ(em[1], 0x02);
  const size_t sep = em.size() - key.size() - 1;
  for (size_t i = 2; i < sep; ++i) EXPECT_NE(em[i], 0x00) << "padding byte " << i;
  EXPECT_GE(sep - 2, 8u);
  EXPECT_EQ(em[sep], 0x00);
  EXPECT_EQ(Bytes(em.begin() + static_cast<long>(sep) + 1, em.end()), key);
}

TEST_F(RsaWrap, RoundTripWithPkcs1Padding) {
  for (const char *name : {"two-prime 2048", "two-prime 496"}) {
    SCOPED_TRACE(name);
    wraptest::Pkey pk = wraptest::rsa_key(name);
    const int k = EVP_PKEY_get_size(pk.get());
    const Bytes key = pattern(32);
    Bytes wrapped(static_cast<size_t>(k));
    ASSERT_EQ(EVP_PKEY_encrypt_old(wrapped.data(), key.data(), static_cast<int>(key.size()), pk.get()), k);
    expect_type2_block(const_cast<RSA *>(EVP_PKEY_get0_RSA(pk.get())), wrapped, key);

    Bytes opened(static_cast<size_t>(k));
    ASSERT_EQ(EVP_PKEY_decrypt_old(opened.data(), wrapped.data(), k, pk.get()), 32);
    opened.resize(32);
    EXPECT_EQ(opened, key);
  }
}

// The RSA layer's refusal (-1) is this form's failure answer 0: a caller
// testing for 0 must not take it for a length.
TEST_F(RsaWrap, EncryptionTheKeyRefusesAnswersZero) {
  wraptest::Pkey pk = wraptest::rsa_key("two-prime 496");
  const int k = EVP_PKEY_get_size(pk.get());
  const Bytes too_long = pattern(static_cast<size_t>(k - 10));
  Bytes wrapped(static_cast<size_t>(k));
  EXPECT_EQ(EVP_PKEY_encrypt_old(wrapped.data(), too_long.data(), static_cast<int>(too_long.size()), pk.get()), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_RSA);
}

TEST_F(RsaWrap, KeysThatAreNotPlainRsaAreRefused) {
  for (int type : {EVP_PKEY_DSA, EVP_PKEY_RSA_PSS, EVP_PKEY_X25519}) {
    SCOPED_TRACE(type);
    wraptest::Pkey pk(EVP_PKEY_new());
    ASSERT_EQ(EVP_PKEY_set_type(pk.get(), type), 1);
    unsigned char in[16] = {1}, out[64];
    EXPECT_EQ(EVP_PKEY_encrypt_old(out, in, sizeof(in), pk.get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_PUBLIC_KEY_NOT_RSA);
    EXPECT_EQ(EVP_PKEY_decrypt_old(out, in, sizeof(in), pk.get()), -1);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_PUBLIC_KEY_NOT_RSA);
  }
}

// An RSA-typed key object without an RSA key has nothing to wrap with.
TEST_F(RsaWrap, RsaKeyObjectWithoutKeyFails) {
  wraptest::Pkey pk(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(pk.get(), EVP_PKEY_RSA), 1);
  unsigned char in[16] = {1}, out[64];
  EXPECT_EQ(EVP_PKEY_encrypt_old(out, in, sizeof(in), pk.get()), 0);
  EXPECT_EQ(EVP_PKEY_decrypt_old(out, in, sizeof(in), pk.get()), -1);
}

}  // namespace
