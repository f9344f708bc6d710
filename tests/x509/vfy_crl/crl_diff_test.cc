// Building a delta CRL from two complete CRLs: the pairs that make no
// delta, with their reasons, and a delta that verifies and holds only
// what the newer CRL adds.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "tests/x509/vfy_crl/vfy_crl_fixture.h"

namespace {

constexpr int kNidCrlNumber = 88;
constexpr int kNidDeltaCrl = 140;

long int_ext(const X509_CRL *crl, int nid) {
  int crit = 0;
  auto *v = static_cast<ASN1_INTEGER *>(X509_CRL_get_ext_decoded(crl, nid, &crit, nullptr));
  if (v == nullptr) return -1;
  const long out = ASN1_INTEGER_get(v);
  ASN1_INTEGER_free(v);
  return crit != 0 ? -out : out;  // a critical extension reads negative
}

TEST(CrlDiff, RefusedPairs) {
  struct Case {
    const char *base, *newer, *key;
    int reason;
    const char *text;
  };
  const Case cases[] = {
      {"int_new", "int_new", "", X509_R_NEWER_CRL_NOT_NEWER, "newer crl not newer"},
      {"int_new", "int_old", "", X509_R_NEWER_CRL_NOT_NEWER, "newer crl not newer"},
      {"int_old", "root_full", "", X509_R_ISSUER_MISMATCH, "issuer mismatch"},
      {"int_base", "int_delta", "", X509_R_CRL_ALREADY_DELTA, "crl already delta"},
      {"int_old", "int_idp_match", "", X509_R_IDP_MISMATCH, "idp mismatch"},
      {"int_old", "int_new", "root", X509_R_CRL_VERIFY_FAILURE, "crl verify failure"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " " + c.newer);
    qtest::CrlPtr base = qtest::crl_list(c.base);
    qtest::CrlPtr newer = qtest::crl_list(c.newer);
    ASSERT_TRUE(base && newer);
    qtest::KeyPtr key = *c.key != '\0' ? qtest::crl_key(c.key) : nullptr;
    ERR_clear_error();
    EXPECT_EQ(X509_CRL_diff(base.get(), newer.get(), key.get(), EVP_sha256(), 0), nullptr);
    const uint32_t err = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_REASON(err), c.reason);
    EXPECT_STREQ(ERR_reason_error_string(err), c.text);
  }
}

TEST(CrlDiff, SignedDeltaHoldsNewEntries) {
  qtest::CrlPtr base = qtest::crl_list("int_old");
  qtest::CrlPtr newer = qtest::crl_list("int_new");
  qtest::KeyPtr key = qtest::crl_key("int");
  qtest::CertPtr issuer = qtest::crl_cert("int");
  ASSERT_TRUE(base && newer && key && issuer);
  qtest::CrlPtr diff(X509_CRL_diff(base.get(), newer.get(), key.get(), EVP_sha256(), 0));
  ASSERT_NE(diff, nullptr);
  // Read back from its encoding, as a peer would.
  unsigned char *der = nullptr;
  const int len = i2d_X509_CRL(diff.get(), &der);
  ASSERT_GT(len, 0);
  const unsigned char *p = der;
  qtest::CrlPtr back(d2i_X509_CRL(nullptr, &p, len));
  KRVN_free(der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_CRL_verify(back.get(), X509_get0_public_key(issuer.get())), 1);
  EXPECT_EQ(X509_CRL_get_version(back.get()), 1);
  EXPECT_EQ(int_ext(back.get(), kNidDeltaCrl), -11);
  EXPECT_EQ(int_ext(back.get(), kNidCrlNumber), 12);
  EXPECT_EQ(ASN1_TIME_compare(X509_CRL_get0_lastUpdate(back.get()), X509_CRL_get0_lastUpdate(newer.get())), 0);
  EXPECT_EQ(X509_NAME_compare(X509_CRL_get_issuer(back.get()), X509_CRL_get_issuer(newer.get())), 0);
  KORVANE_STACK_OF(X509_REVOKED) *entries = X509_CRL_get_revoked(back.get());
  ASSERT_EQ(sk_X509_REVOKED_num(entries), 1);
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, 0))), 0x10);

  // Without a key nothing is signed or checked, and only the entries the
  // base lacks are taken.
  qtest::CrlPtr full = qtest::crl_list("int_full");
  qtest::CrlPtr unsigned_diff(X509_CRL_diff(full.get(), newer.get(), nullptr, nullptr, 0));
  ASSERT_NE(unsigned_diff, nullptr);
  EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_revoked(unsigned_diff.get())), 1);
}

}  // namespace
