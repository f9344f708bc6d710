// The trust table and the texts of verification error codes.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/store/store_fixture.h"

namespace {

// Compares the error texts with a vector file, then asks X509_check_trust about a self-signed root
// and a leaf under built-in, added and changed rows. The answer depends on the row for the id, on
// the trust data attached to the certificate and on the flags. The trust table and the default
// handler outlive a single test, so registered rows are cleaned up in TearDown, and a test that
// replaces the default or a built-in row puts it back itself.
TEST(VerifyTexts, EveryCodeAndTheUnknown) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_verify_texts/texts.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases)
    EXPECT_STREQ(X509_verify_error_text(std::stoi(c["Code"])), c["Text"].c_str()) << c.where();
}

class Trust : public ::testing::Test {
 protected:
  void TearDown() override {
    X509_TRUST_cleanup();
    ERR_clear_error();
  }
  qtest::CertPtr root_ = qtest::load_cert("ca_valid.pem");
  qtest::CertPtr leaf_ = qtest::load_cert("leaf.pem");
};

TEST_F(Trust, SelfSignedRootWithoutTrustData) {
  ASSERT_NE(root_, nullptr);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_DEFAULT, 0), X509_TRUST_TRUSTED);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_SSL_SERVER, 0), X509_TRUST_TRUSTED);
  // The same root and id as the line above; the flag alone switches off the acceptance of
  // self-signed roots and turns trusted into untrusted.
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_SSL_SERVER, X509_TRUST_NO_SS_COMPAT), X509_TRUST_UNTRUSTED);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_COMPAT, 0), X509_TRUST_TRUSTED);
  // The OCSP rows never fall back to self-signedness.
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_OCSP_SIGN, 0), X509_TRUST_UNTRUSTED);
  EXPECT_EQ(X509_check_trust(leaf_.get(), X509_TRUST_SSL_SERVER, 0), X509_TRUST_UNTRUSTED);
}

TEST_F(Trust, TrustedListThatDoesNotMatchRejects) {
  // The added object fits the email row but not the server row. Once a trusted list exists, a miss
  // means rejected, and being self-signed no longer helps.
  ASSERT_EQ(X509_add1_trust_object(root_.get(), OBJ_nid2obj(132)), 1);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_SSL_SERVER, 0), X509_TRUST_REJECTED);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_EMAIL, 0), X509_TRUST_TRUSTED);
}

TEST_F(Trust, RejectedAnyUseRejectsTheOrAnyRowsOnly) {
  ASSERT_EQ(X509_add1_reject_object(root_.get(), OBJ_nid2obj(910)), 1);
  for (int id : {X509_TRUST_SSL_CLIENT, X509_TRUST_SSL_SERVER, X509_TRUST_EMAIL, X509_TRUST_OBJECT_SIGN,
                 X509_TRUST_TSA})
    EXPECT_EQ(X509_check_trust(root_.get(), id, 0), X509_TRUST_REJECTED) << id;
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_OCSP_SIGN, 0), X509_TRUST_UNTRUSTED);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_OCSP_REQUEST, 0), X509_TRUST_UNTRUSTED);
}

// Answers opposite to what the self-signed root would otherwise get, so a rejection proves that
// this handler ran.
int always_rejected(X509_TRUST *, X509 *, int) { return X509_TRUST_REJECTED; }
int default_says(int id, X509 *, int) { return id == 42 ? X509_TRUST_TRUSTED : X509_TRUST_UNTRUSTED; }

TEST_F(Trust, RegisteringRowsAndTheDefault) {
  int t = 0;
  // Id 9 has no row yet, so it is refused; the same call succeeds after the row is added.
  EXPECT_EQ(X509_TRUST_set(&t, 9), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_INVALID_TRUST, ""}));
  EXPECT_EQ(X509_TRUST_get_count(), 8);
  EXPECT_EQ(X509_TRUST_get0(8), nullptr);

  // Added as 20 and then 9 on purpose: after the eight built-in rows, sorting must put 9 at index
  // 8 and 20 at index 9.
  ASSERT_EQ(X509_TRUST_add(20, X509_TRUST_DYNAMIC, always_rejected, "twenty", 0, nullptr), 1);
  ASSERT_EQ(X509_TRUST_add(9, 0, always_rejected, "nine", 0, nullptr), 1);
  EXPECT_EQ(X509_TRUST_get_count(), 10);
  EXPECT_EQ(X509_TRUST_get_by_id(9), 8) << "the registered rows are kept in id order";
  const X509_TRUST *row = X509_TRUST_get0(X509_TRUST_get_by_id(20));
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(X509_TRUST_get0_name(row), "twenty");
  // Only the first flag was passed in; adding the row sets the other one, which marks the name.
  EXPECT_EQ(X509_TRUST_get_flags(row), X509_TRUST_DYNAMIC | X509_TRUST_DYNAMIC_NAME);
  EXPECT_EQ(X509_TRUST_set(&t, 9), 1);
  EXPECT_EQ(t, 9);
  EXPECT_EQ(X509_check_trust(root_.get(), 20, 0), X509_TRUST_REJECTED);

  // Id 42 has no row, so the default handler answers. Setting a default returns the previous one,
  // which the last call uses to restore it.
  auto *old = X509_TRUST_set_default(default_says);
  EXPECT_EQ(X509_check_trust(root_.get(), 42, 0), X509_TRUST_TRUSTED);
  EXPECT_EQ(X509_TRUST_set_default(old), default_says);
}

TEST_F(Trust, ChangingABuiltInRow) {
  ASSERT_EQ(X509_TRUST_add(X509_TRUST_SSL_SERVER, 0, always_rejected, "server, changed", 0, nullptr), 1);
  EXPECT_EQ(X509_TRUST_get_count(), 8);
  // Changing a built-in row happens in place, so the count stays at 8. Its own handler is now
  // overwritten, which is why the restore below borrows the one of row 1.
  X509_TRUST *row = X509_TRUST_get0(2);
  EXPECT_STREQ(X509_TRUST_get0_name(row), "server, changed");
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_SSL_SERVER, 0), X509_TRUST_REJECTED);
  // Put back for the other tests of this opener.
  ASSERT_EQ(X509_TRUST_add(X509_TRUST_SSL_SERVER, 0, row == nullptr ? nullptr : X509_TRUST_get0(1)->check_trust,
                           "SSL Server", 129, nullptr),
            1);
  EXPECT_EQ(X509_check_trust(root_.get(), X509_TRUST_SSL_SERVER, 0), X509_TRUST_TRUSTED);
}

}  // namespace
