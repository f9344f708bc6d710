// The finish step: keys loaded from the files certificates came from when
// every certificate needs its key, and the collected CA names handed on.
#include <gtest/gtest.h>

#include "tests/ssl/conf/conf_support.h"
#include "tests/support/err_records.h"

namespace {

// These tests run certificate and CA-file commands through an SSL_CONF_CTX and look at the target
// before and after SSL_CONF_CTX_finish. The certificate command leaves the key slot empty; when
// SSL_CONF_FLAG_REQUIRE_PRIVATE is set, finish goes back to the certificate's file for the key and
// fails if it holds none. CA names likewise gather in the SSL_CONF_CTX until finish hands them
// over. Where there is a target, it is attached and the flags are set before the first command.
constexpr const char *kCertAndKey = "Vectors:ssl/conf/rsa_leaf_with_key.pem";
constexpr const char *kCertOnly = "Vectors:x509_verify/rsa_leaf.pem";
constexpr const char *kKeyOnly = "Vectors:x509_verify/rsa_leaf.key";
// Leaves out SSL_CONF_FLAG_REQUIRE_PRIVATE, which each test adds when it wants finish to look for
// keys.
constexpr unsigned int kFileCerts = SSL_CONF_FLAG_FILE | SSL_CONF_FLAG_SERVER | SSL_CONF_FLAG_CERTIFICATE;

class Finish : public qtest::conf::ConfCmdTest {
 protected:
  void SetUp() override {
    ConfCmdTest::SetUp();
    // Makes a connection as well as a context, so a test that targets one can check that the other
    // stayed untouched.
    make(TLS_any_version_method());
  }
  EVP_PKEY *ctx_rsa_key() const { return ctx_->cert->pkeys[SSL_PKEY_RSA].privatekey; }
};

TEST_F(Finish, LoadsTheKeyFromTheCertificateFileWhenKeysAreRequired) {
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  SSL_CONF_CTX_set_flags(cctx_.get(), kFileCerts | SSL_CONF_FLAG_REQUIRE_PRIVATE);
  // 2 means that both the name and the value were used.
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "Certificate", kCertAndKey), 2);
  EXPECT_EQ(ctx_rsa_key(), nullptr) << "the certificate command loads no key";
  ASSERT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1);
  ASSERT_NE(ctx_rsa_key(), nullptr);
  EXPECT_EQ(SSL_CTX_check_private_key(ctx_.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Finish, FailsWhenTheCertificateFileHoldsNoKey) {
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  SSL_CONF_CTX_set_flags(cctx_.get(), kFileCerts | SSL_CONF_FLAG_REQUIRE_PRIVATE);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "Certificate", kCertOnly), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 0);
  EXPECT_EQ(ctx_rsa_key(), nullptr);
  ERR_clear_error();
}

// A key already in the slot, a context that does not require keys, and one
// whose certificate commands were switched off: nothing is loaded.
TEST_F(Finish, LoadsNothingWhereNoKeyIsMissingOrNoneIsRequired) {
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  SSL_CONF_CTX_set_flags(cctx_.get(), kFileCerts | SSL_CONF_FLAG_REQUIRE_PRIVATE);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "Certificate", kCertOnly), 2);
  // Fills the slot before finish runs. kCertOnly holds no key, so a finish that went looking there
  // would return 0, as in the test above.
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "PrivateKey", kKeyOnly), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1) << "the slot has its key: the certificate file is not read for one";

  qtest::conf::CtxPtr other(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(other, nullptr);
  qtest::conf::CctxPtr plain(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_ssl_ctx(plain.get(), other.get());
  SSL_CONF_CTX_set_flags(plain.get(), kFileCerts);
  // This file does hold a key, so the slot stays empty below because the flag is missing, not
  // because there was nothing to load.
  ASSERT_EQ(SSL_CONF_cmd(plain.get(), "Certificate", kCertAndKey), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(plain.get()), 1);
  EXPECT_EQ(other->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);

  qtest::conf::CctxPtr switched(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_ssl_ctx(switched.get(), other.get());
  SSL_CONF_CTX_set_flags(switched.get(), kFileCerts | SSL_CONF_FLAG_REQUIRE_PRIVATE);
  ASSERT_EQ(SSL_CONF_cmd(switched.get(), "Certificate", kCertOnly), 2);
  // Cleared after the certificate is in place, so it is finish itself that must heed the flag; had
  // it searched kCertOnly, it would have returned 0.
  SSL_CONF_CTX_clear_flags(switched.get(), SSL_CONF_FLAG_CERTIFICATE);
  EXPECT_EQ(SSL_CONF_CTX_finish(switched.get()), 1);
  EXPECT_EQ(other->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Finish, AConnectionGetsItsKeyAndCaNames) {
  SSL_CONF_CTX_set_ssl(cctx_.get(), ssl_.get());
  SSL_CONF_CTX_set_flags(cctx_.get(), kFileCerts | SSL_CONF_FLAG_REQUIRE_PRIVATE);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "Certificate", kCertAndKey), 2);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "ClientCAFile", "Vectors:ssl/cert/ca_dup.pem"), 2);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "RequestCAFile", "Vectors:x509_verify/ec_root.pem"), 2);
  EXPECT_EQ(sk_X509_NAME_num(SSL_get0_CA_list(ssl_.get())), 0) << "names wait for the finish step";
  ASSERT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1);
  EXPECT_NE(sc()->cert->pkeys[SSL_PKEY_RSA].privatekey, nullptr);
  // The connection has its own certificate record, so its key does not appear in the context it
  // came from.
  EXPECT_EQ(ctx_rsa_key(), nullptr);
  EXPECT_EQ(SSL_check_private_key(ssl_.get()), 1);
  // ca_dup.pem names two roots, ec_root.pem one of them.
  EXPECT_EQ(sk_X509_NAME_num(SSL_get0_CA_list(ssl_.get())), 2);
  EXPECT_EQ(sk_X509_NAME_num(SSL_CTX_get0_CA_list(ctx_.get())), 0);
  // Handed on once: a second finish changes nothing.
  ASSERT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1);
  EXPECT_EQ(sk_X509_NAME_num(SSL_get0_CA_list(ssl_.get())), 2);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Finish, NamesWithoutATargetAreDropped) {
  // No target is attached, yet the command reports success and finish returns 1 with nothing to
  // hand the names to.
  SSL_CONF_CTX_set_flags(cctx_.get(), kFileCerts);
  ASSERT_EQ(SSL_CONF_cmd(cctx_.get(), "RequestCAFile", "Vectors:ssl/cert/ca_dup.pem"), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
