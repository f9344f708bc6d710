// PKCS#8 keys wrapped and unwrapped under password-based algorithm
// identifiers: the identifier each choice builds, the round trip, and the
// texts of a wrong or empty passphrase.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// certtool's RSA key as a plain PrivateKeyInfo.
PKCS8_PRIV_KEY_INFO *certtool_pki() {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pem_keys/rsa_pkcs8.pem", std::ios::binary);
  if (!in) throw qtest::KatError("cannot open rsa_pkcs8.pem");
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  BIO *b = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  PKCS8_PRIV_KEY_INFO *p8 = PEM_read_bio_PKCS8_PRIV_KEY_INFO(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  return p8;
}

Bytes der_of(const PKCS8_PRIV_KEY_INFO *p8) {
  unsigned char *der = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  Bytes out(der, der + (n > 0 ? n : 0));
  KRVN_free(der);
  return out;
}

class Pkcs8Pbe : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_clear_error();
    p8_ = certtool_pki();
    ASSERT_NE(p8_, nullptr);
  }
  void TearDown() override {
    PKCS8_PRIV_KEY_INFO_free(p8_);
    ERR_clear_error();
  }
  PKCS8_PRIV_KEY_INFO *p8_ = nullptr;
};

// PBES2 by default: two encryptions differ, both come back to the key.
TEST_F(Pkcs8Pbe, Pbes2RoundTripsWithAFreshSaltAndIv) {
  X509_SIG *a = PKCS8_encrypt(-1, EVP_aes_256_cbc(), "pw", 2, nullptr, 0, 0, p8_);
  X509_SIG *b = PKCS8_encrypt(-1, EVP_aes_256_cbc(), "pw", 2, nullptr, 0, 0, p8_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const X509_ALGOR *alg = nullptr;
  const ASN1_OCTET_STRING *oct_a = nullptr, *oct_b = nullptr;
  X509_SIG_get0(a, &alg, &oct_a);
  X509_SIG_get0(b, nullptr, &oct_b);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), OBJ_sn2nid("PBES2"));
  EXPECT_NE(ASN1_STRING_cmp(oct_a, oct_b), 0);
  for (X509_SIG *sig : {a, b}) {
    PKCS8_PRIV_KEY_INFO *back = PKCS8_decrypt(sig, "pw", 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(der_of(back), der_of(p8_));
    PKCS8_PRIV_KEY_INFO_free(back);
  }
  X509_SIG_free(a);
  X509_SIG_free(b);
}

TEST_F(Pkcs8Pbe, Pbes2WithoutACipherIsRefused) {
  EXPECT_EQ(PKCS8_encrypt(-1, nullptr, "pw", 2, nullptr, 0, 0, p8_), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_PKCS12, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
}

// The final block tells a wrong passphrase from an empty one; a fixed
// salt and IV keep the wrong one's padding from passing by chance.
TEST_F(Pkcs8Pbe, AWrongPassphraseFailsAtTheFinalBlock) {
  X509_SIG *sig = nullptr;
  {
    qtest::FixedRand fixed;
    sig = PKCS8_encrypt(-1, EVP_aes_128_cbc(), "right", 5, nullptr, 0, 0, p8_);
  }
  ASSERT_NE(sig, nullptr);
  struct Case {
    const char *pass;
    int len;
    const char *text;
  } cases[] = {{"wrong", 5, "maybe wrong password"}, {"", 0, "empty password"}};
  for (const Case &c : cases) {
    EXPECT_EQ(PKCS8_decrypt(sig, c.pass, c.len), nullptr);
    const auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs.back().code, ERR_PACK(ERR_LIB_PKCS12, 0, PKCS12_R_PKCS12_CIPHERFINAL_ERROR));
    EXPECT_EQ(errs.back().data, c.text);
  }
  X509_SIG_free(sig);
}

}  // namespace
