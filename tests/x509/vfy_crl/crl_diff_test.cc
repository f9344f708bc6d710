// Building a delta CRL from two complete CRLs: the pairs that make no
// delta, with their reasons, a delta that verifies and holds only what
// the newer CRL adds, and a delta built and signed here that a store
// uses as a delta, never as a complete CRL.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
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
  // Unsigned, it still carries what decoding would derive: it is a delta.
  ASSERT_NE(unsigned_diff->base_crl_number, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(unsigned_diff->base_crl_number), 1);
  EXPECT_EQ(ASN1_INTEGER_get(unsigned_diff->crl_number), 12);
}

// int_base (number 20) with the leaf revoked too and number 25, signed
// here: its cached number must be the new one for a delta to be made.
qtest::CrlPtr newer_than_base(EVP_PKEY *key) {
  qtest::CrlPtr crl(X509_CRL_dup(qtest::crl_list("int_base").get()));
  ASN1_INTEGER *number = ASN1_INTEGER_new();
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  ASN1_TIME *when = ASN1_TIME_new();
  X509_REVOKED *rev = X509_REVOKED_new();
  bool ok = crl != nullptr && number != nullptr && serial != nullptr && when != nullptr && rev != nullptr &&
            ASN1_INTEGER_set(number, 25) == 1 && ASN1_INTEGER_set(serial, 0x10) == 1 &&
            ASN1_TIME_set_string(when, "270301000000Z") == 1 &&
            X509_CRL_add1_ext_i2d(crl.get(), kNidCrlNumber, number, 0, X509V3_ADD_REPLACE) == 1 &&
            X509_REVOKED_set_serialNumber(rev, serial) == 1 && X509_REVOKED_set_revocationDate(rev, when) == 1 &&
            X509_CRL_add0_revoked(crl.get(), rev) == 1;
  if (!ok) X509_REVOKED_free(rev);
  ASN1_INTEGER_free(number);
  ASN1_INTEGER_free(serial);
  ASN1_TIME_free(when);
  if (!ok || X509_CRL_sign(crl.get(), key, EVP_sha256()) <= 0) return nullptr;
  return crl;
}

TEST(CrlDiff, BuiltDeltaInStoreIsNoCompleteList) {
  qtest::KeyPtr key = qtest::crl_key("int");
  qtest::CrlPtr base = qtest::crl_list("int_base");
  ASSERT_TRUE(key && base);
  qtest::CrlPtr newer = newer_than_base(key.get());
  ASSERT_NE(newer, nullptr);
  qtest::CrlPtr delta(X509_CRL_diff(base.get(), newer.get(), key.get(), EVP_sha256(), 0));
  ASSERT_NE(delta, nullptr);

  struct Case {
    const char *what, *leaf;
    bool with_base;
    int result, error;
  };
  const Case cases[] = {
      // Alone the delta would pass what its base revokes.
      {"delta alone", "leaf_revoked", false, 0, X509_V_ERR_UNABLE_TO_GET_CRL},
      {"base revokes", "leaf_revoked", true, 0, X509_V_ERR_CERT_REVOKED},
      {"delta revokes", "leaf", true, 0, X509_V_ERR_CERT_REVOKED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qtest::CrlSetup s("root", std::string(c.leaf) + " int", "");
    ASSERT_EQ(X509_STORE_add_crl(s.store.get(), delta.get()), 1);
    if (c.with_base) {
      ASSERT_EQ(X509_STORE_add_crl(s.store.get(), base.get()), 1);
    }
    X509_VERIFY_PARAM_set_flags(s.param(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_USE_DELTAS |
                                               X509_V_FLAG_EXTENDED_CRL_SUPPORT);
    EXPECT_EQ(X509_verify_cert(s.ctx.get()), c.result);
    EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), c.error);
    EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), 0);
  }
  // Without deltas the base alone answers, and the leaf it lists nowhere
  // verifies.
  qtest::CrlSetup plain("root", "leaf int", "");
  ASSERT_EQ(X509_STORE_add_crl(plain.store.get(), delta.get()), 1);
  ASSERT_EQ(X509_STORE_add_crl(plain.store.get(), base.get()), 1);
  X509_VERIFY_PARAM_set_flags(plain.param(), X509_V_FLAG_CRL_CHECK);
  EXPECT_EQ(X509_verify_cert(plain.ctx.get()), 1);
}

}  // namespace
