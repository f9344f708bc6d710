// What the key methods say of a certificate's signature: the signature
// information of RSASSA-PSS and Edwards signatures, and the signature text
// of the RSA records, on certificates made by another tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/asn1_method.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;

struct Info {
  int mdnid, pknid, secbits;
  uint32_t flags;
};

void expect_info(X509 *x, const Info &want) {
  int mdnid = -1, pknid = -1, secbits = -1;
  uint32_t flags = 0;
  ASSERT_EQ(X509_get_signature_info(x, &mdnid, &pknid, &secbits, &flags), 1);
  EXPECT_EQ(mdnid, want.mdnid);
  EXPECT_EQ(pknid, want.pknid);
  EXPECT_EQ(secbits, want.secbits);
  EXPECT_EQ(flags, want.flags);
}

constexpr uint32_t kValid = X509_SIG_INFO_VALID;
constexpr uint32_t kTls = X509_SIG_INFO_VALID | X509_SIG_INFO_TC;

struct CertCase {
  const char *file;
  Info want;
};

class SignatureInfoOfCertificate : public ::testing::TestWithParam<CertCase> {};

TEST_P(SignatureInfoOfCertificate, AsItsKeyMethodTells) {
  CertPtr x = qtest::load_cert(GetParam().file);
  ASSERT_NE(x, nullptr);
  expect_info(x.get(), GetParam().want);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Certtool, SignatureInfoOfCertificate,
    ::testing::Values(CertCase{"x509_cert/rsa_pss.der", {672, 912, 128, kTls}},  // SHA-256, MGF1-SHA-256, salt 32
                      CertCase{"x509_name/ed25519.der", {0, 1087, 128, kTls}},
                      CertCase{"x509_cert/ed448.der", {0, 1088, 224, kTls}}));

// RSASSA-PSS parameters, as DER pieces inside the SEQUENCE.
constexpr const char *kSha256 = "608648016503040201";
constexpr const char *kSha384 = "608648016503040202";
constexpr const char *kSha512 = "608648016503040203";

std::string hash(const char *oid) { return std::string("a00d300b0609") + oid; }
std::string mgf1(const char *oid) { return std::string("a11a301806092a864886f70d010108300b0609") + oid; }
std::string salt(const char *hex) { return std::string("a2030201") + hex; }

Bytes from_hex(const std::string &hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The certificate with its outer signature algorithm made RSASSA-PSS with
// these parameters (the body's copy is left alone: only the outer one counts).
CertPtr pss_cert(const std::string &inner_hex) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_pss.der");
  if (x == nullptr) return x;
  Bytes der = from_hex(inner_hex);
  der.insert(der.begin(), {0x30, static_cast<unsigned char>(der.size())});
  ASN1_STRING *seq = ASN1_STRING_new();
  EXPECT_EQ(ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size())), 1);
  EXPECT_EQ(X509_ALGOR_set0(&x->sig_alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, seq), 1);
  return x;
}

struct PssCase {
  const char *label;
  std::string params;
  Info want;
};

TEST(SignatureInfoOfPss, ParametersDecide) {
  const PssCase cases[] = {
      {"salt shorter than the digest", hash(kSha256) + mgf1(kSha256) + salt("14"), {672, 912, 128, kValid}},
      {"SHA-384 throughout", hash(kSha384) + mgf1(kSha384) + salt("30"), {673, 912, 192, kTls}},
      {"SHA-512 throughout", hash(kSha512) + mgf1(kSha512) + salt("40"), {674, 912, 256, kTls}},
      {"mask digest differs", hash(kSha512) + mgf1(kSha256) + salt("40"), {674, 912, 256, kValid}},
      // Every default: SHA-1, MGF1-SHA-1, salt 20, which TLS does not take.
      {"defaults", "", {64, 912, 64, kValid}},
      // A trailer other than 0xBC is no PSS signature the method reads; the
      // 2048-bit key's strength stands in.
      {"bad trailer", hash(kSha256) + "a303020102", {0, 912, 112, kValid}},
  };
  for (const PssCase &c : cases) {
    SCOPED_TRACE(c.label);
    CertPtr x = pss_cert(c.params);
    ASSERT_NE(x, nullptr);
    expect_info(x.get(), c.want);
    ERR_clear_error();
  }
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};

// What the key method of that type prints for the certificate's outer
// signature algorithm and, when asked, its signature value.
std::string sig_text(int type, X509 *x, bool with_sig) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, type);
  EXPECT_NE(ameth, nullptr);
  EXPECT_NE(ameth->sig_print, nullptr);
  if (ameth == nullptr || ameth->sig_print == nullptr) return {};
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(ameth->sig_print(bio.get(), &x->sig_alg, with_sig ? &x->signature : nullptr, 4, nullptr), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

size_t lines_of(const std::string &s) {
  size_t n = 0;
  for (char ch : s) n += ch == '\n' ? 1 : 0;
  return n;
}

TEST(SignaturePrint, PssParametersThenTheSignature) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_pss.der");
  ASSERT_NE(x, nullptr);
  const std::string params =
      "    \n"
      "    Hash Algorithm: sha256\n"
      "    Mask Algorithm: mgf1 with sha256\n"
      "     Salt Length: 0x20\n"
      "    Trailer Field: 0x01 (default)\n";
  EXPECT_EQ(sig_text(EVP_PKEY_RSA_PSS, x.get(), false), params);

  // 256 signature bytes, 18 a line: 15 lines.
  const std::string both = sig_text(EVP_PKEY_RSA_PSS, x.get(), true);
  ASSERT_EQ(both.compare(0, params.size(), params), 0) << both;
  const std::string dump = both.substr(params.size());
  EXPECT_EQ(dump.substr(0, 59), "    a3:c7:c2:b3:9a:22:13:fb:d8:b1:07:52:5a:46:f7:16:97:fd:\n");
  EXPECT_EQ(lines_of(dump), 15u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(SignaturePrint, OtherAlgorithmsAndBrokenParameters) {
  CertPtr rsa = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(rsa, nullptr);
  EXPECT_EQ(sig_text(EVP_PKEY_RSA, rsa.get(), false), "\n");
  const std::string with_sig = sig_text(EVP_PKEY_RSA, rsa.get(), true);
  EXPECT_EQ(with_sig.compare(0, 5, "\n    "), 0);
  EXPECT_EQ(lines_of(with_sig), 16u);

  // Parameters that are not a SEQUENCE print as invalid, and the print goes on.
  CertPtr pss = qtest::load_cert("x509_cert/rsa_pss.der");
  ASSERT_NE(pss, nullptr);
  ASN1_STRING *octets = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  ASSERT_EQ(ASN1_STRING_set(octets, "\x01", 1), 1);
  ASSERT_EQ(X509_ALGOR_set0(&pss->sig_alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_OCTET_STRING, octets), 1);
  EXPECT_EQ(sig_text(EVP_PKEY_RSA_PSS, pss.get(), false), "    (INVALID PSS PARAMETERS)\n");
  EXPECT_EQ(lines_of(sig_text(EVP_PKEY_RSA_PSS, pss.get(), true)), 16u);
  ERR_clear_error();
}

}  // namespace
