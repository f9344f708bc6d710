// Streams of certificates, lists and keys read into X509_INFO records, and
// records written back: how blocks group, which keys stay encrypted, and
// that an encrypted key comes back under the name it was read with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/pem.h"
#include "include/korvane/pemerr.h"
#include "include/korvane/x509.h"
#include "tests/pem/pem_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::pem::key_file;
using qtest::pem::mem_of;
using qtest::pem::written;

struct InfoListFree {
  void operator()(KORVANE_STACK_OF(X509_INFO) * sk) const { sk_X509_INFO_pop_free(sk, X509_INFO_free); }
};
using InfoList = std::unique_ptr<KORVANE_STACK_OF(X509_INFO), InfoListFree>;

std::string cert_pem() { return qtest::pem::vector_file("rfc7468_certificate.pem"); }

// The list of the project's vectors as a PEM block.
std::string crl_pem() {
  const qtest::Bytes der = qtest::read_vector("x509_crl/crl.der");
  const unsigned char *p = der.data();
  X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
  std::string pem = written([&](BIO *b) { return PEM_write_bio_X509_CRL(b, crl); });
  X509_CRL_free(crl);
  return pem;
}

// A key written under legacy encryption headers with "pass".
std::string encrypted(const std::string &file, const char *type) {
  BIO *in = mem_of(key_file(file)).release();
  EVP_PKEY *pk = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  static unsigned char pass[] = "pass";
  std::string pem = written([&](BIO *b) {
    return std::string(type) == "RSA"
               ? PEM_write_bio_RSAPrivateKey(b, EVP_PKEY_get0_RSA(pk), EVP_aes_128_cbc(), pass, 4, nullptr, nullptr)
               : PEM_write_bio_ECPrivateKey(b, EVP_PKEY_get0_EC_KEY(pk), EVP_aes_128_cbc(), pass, 4, nullptr,
                                            nullptr);
  });
  EVP_PKEY_free(pk);
  return pem;
}

InfoList read_all(const std::string &text) {
  qtest::pem::Bio in = mem_of(text);
  return InfoList(PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr));
}

// Which parts each record holds: "c" certificate, "l" list, "k" decoded
// key, "e" key still encrypted.
std::vector<std::string> shapes(KORVANE_STACK_OF(X509_INFO) * sk) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_X509_INFO_num(sk); i++) {
    const X509_INFO *x = sk_X509_INFO_value(sk, i);
    std::string s;
    if (x->x_pkey != nullptr && x->x_pkey->dec_pkey != nullptr) s += "k";
    if (x->enc_data != nullptr) s += "e";
    if (x->crl != nullptr) s += "l";
    if (x->x509 != nullptr) s += "c";
    out.push_back(s);
  }
  return out;
}

class PemInfo : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(PemInfo, BlocksGroupAsTheyFollowEachOther) {
  const std::string cert = cert_pem(), key = key_file("rsa.pem"), crl = crl_pem();
  ASSERT_FALSE(crl.empty());
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {cert + cert + "trailing text\n" + cert, {"c", "c", "c"}},
      {key + cert + key_file("p256.pem") + cert, {"kc", "kc"}},
      {crl + cert, {"lc"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    InfoList list = read_all(c.text);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(shapes(list.get()), c.want);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(PemInfo, AFailureLeavesTheCallersRecordsAlone) {
  InfoList list(sk_X509_INFO_new_null());
  X509_INFO *mine = X509_INFO_new();
  ASSERT_EQ(sk_X509_INFO_push(list.get(), mine), 1);
  std::string damaged = cert_pem();
  damaged[damaged.find('\n') + 10] ^= 0x01;
  qtest::pem::Bio in = mem_of(cert_pem() + damaged);
  EXPECT_EQ(PEM_X509_INFO_read_bio(in.get(), list.get(), nullptr, nullptr), nullptr);
  ASSERT_EQ(sk_X509_INFO_num(list.get()), 1);
  EXPECT_EQ(sk_X509_INFO_value(list.get(), 0), mine);
  EXPECT_NE(ERR_peek_error(), 0u);
}

TEST_F(PemInfo, AnEncryptedKeyComesBackUnderItsOwnName) {
  for (const char *type : {"RSA", "EC"}) {
    SCOPED_TRACE(type);
    const std::string key = encrypted(std::string(type) == "RSA" ? "rsa.pem" : "p256.pem", type);
    ASSERT_NE(key.find("DEK-Info: AES-128-CBC,"), std::string::npos);
    InfoList list = read_all(key);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(shapes(list.get()), std::vector<std::string>{"e"});
    const X509_INFO *x = sk_X509_INFO_value(list.get(), 0);
    ASSERT_NE(x->x_pkey, nullptr);
    // The bytes, their cipher and IV, and the block's name, as read.
    EXPECT_EQ(written([&](BIO *b) {
                return PEM_X509_INFO_write_bio(b, x, const_cast<EVP_CIPHER *>(EVP_aes_128_cbc()), nullptr, 0,
                                               nullptr, nullptr);
              }),
              key);
    EXPECT_EQ(written([&](BIO *b) { return PEM_X509_INFO_write_bio(b, x, nullptr, nullptr, 0, nullptr, nullptr); }),
              "");
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_CIPHER_IS_NULL);
    ERR_clear_error();
  }
}

TEST_F(PemInfo, KeysWithoutAStoredCipherOrNotRsaAreNotWritten) {
  // PKCS#8 encrypted: kept raw, but with no cipher of the headers to name.
  InfoList enc = read_all(key_file("rsa_pkcs8_enc.pem"));
  ASSERT_NE(enc, nullptr);
  ASSERT_EQ(shapes(enc.get()), std::vector<std::string>{"e"});
  EXPECT_EQ(written([&](BIO *b) {
              return PEM_X509_INFO_write_bio(b, sk_X509_INFO_value(enc.get(), 0),
                                             const_cast<EVP_CIPHER *>(EVP_aes_128_cbc()), nullptr, 0, nullptr,
                                             nullptr);
            }),
            "");
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_UNSUPPORTED_CIPHER);
  ERR_clear_error();

  // A decoded EC key has no block of its own here.
  InfoList ec = read_all(key_file("p256.pem") + cert_pem());
  ASSERT_NE(ec, nullptr);
  ASSERT_EQ(shapes(ec.get()), std::vector<std::string>{"kc"});
  EXPECT_EQ(written([&](BIO *b) {
              return PEM_X509_INFO_write_bio(b, sk_X509_INFO_value(ec.get(), 0), nullptr, nullptr, 0, nullptr,
                                             nullptr);
            }),
            "");
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_EXPECTING_AN_RSA_KEY);
  ERR_clear_error();

  // A decoded RSA key and its certificate are written as two blocks.
  InfoList rsa = read_all(key_file("rsa.pem") + cert_pem());
  ASSERT_NE(rsa, nullptr);
  const std::string out = written([&](BIO *b) {
    return PEM_X509_INFO_write_bio(b, sk_X509_INFO_value(rsa.get(), 0), nullptr, nullptr, 0, nullptr, nullptr);
  });
  EXPECT_EQ(out.find("-----BEGIN RSA PRIVATE KEY-----"), 0u);
  EXPECT_NE(out.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
}

}  // namespace
