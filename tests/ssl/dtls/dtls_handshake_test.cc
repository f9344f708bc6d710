// Our DTLS client against our DTLS server over an in-process datagram pair,
// stepped in one thread: the whole handshake, then application data both
// ways.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "tests/runtime/runtime_fixture.h"

namespace {

std::string fixture(const char *name) { return std::string(QUORIX_VECTORS_DIR "/x509_verify/") + name; }

class DtlsPairTest : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    sctx_ = SSL_CTX_new(DTLS_any_version_server_method());
    cctx_ = SSL_CTX_new(DTLS_any_version_client_method());
    ASSERT_NE(sctx_, nullptr);
    ASSERT_NE(cctx_, nullptr);
    ASSERT_EQ(SSL_CTX_use_certificate_file(sctx_, fixture("rsa_leaf.pem").c_str(), SSL_FILETYPE_PEM), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(sctx_, fixture("rsa_leaf.key").c_str(), SSL_FILETYPE_PEM), 1);
    // RSA key transport: the suite needs no ServerKeyExchange.
    ASSERT_EQ(SSL_CTX_set_cipher_list(cctx_, "AES128-GCM-SHA256"), 1);
    server_ = SSL_new(sctx_);
    client_ = SSL_new(cctx_);
    ASSERT_NE(server_, nullptr);
    ASSERT_NE(client_, nullptr);
    BIO *a = nullptr;
    BIO *b = nullptr;
    ASSERT_EQ(BIO_new_bio_dgram_pair(&a, 0, &b, 0), 1);
    SSL_set_bio(client_, a, a);
    SSL_set_bio(server_, b, b);
    SSL_set_connect_state(client_);
    SSL_set_accept_state(server_);
  }
  void TearDown() override {
    SSL_free(client_);
    SSL_free(server_);
    SSL_CTX_free(cctx_);
    SSL_CTX_free(sctx_);
    RuntimeTest::TearDown();
  }
  // Steps both sides until both are done or one fails; 1 when both are.
  bool handshake() {
    bool cdone = false;
    bool sdone = false;
    for (int round = 0; round < 50 && !(cdone && sdone); ++round) {
      if (!cdone) {
        const int r = SSL_do_handshake(client_);
        if (r == 1) cdone = true;
        else if (SSL_get_error_kind(client_, r) != SSL_ERROR_WANT_READ) return false;
      }
      if (!sdone) {
        const int r = SSL_do_handshake(server_);
        if (r == 1) sdone = true;
        else if (SSL_get_error_kind(server_, r) != SSL_ERROR_WANT_READ) return false;
      }
    }
    return cdone && sdone;
  }
  SSL_CTX *sctx_ = nullptr;
  SSL_CTX *cctx_ = nullptr;
  SSL *server_ = nullptr;
  SSL *client_ = nullptr;
};

TEST_F(DtlsPairTest, HandshakeCompletesAndCarriesDataBothWays) {
  const bool ok = handshake();
  if (!ok) {
    const char *file = nullptr;
    int line = 0;
    while (unsigned long e = ERR_get_error_line(&file, &line))
      ADD_FAILURE() << ERR_reason_error_string(e) << " at " << file << ":" << line;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(SSL_version(client_), DTLS1_2_VERSION);
  const char ping[] = "ping over datagrams";
  const char pong[] = "pong";
  char buf[64] = {};
  ASSERT_EQ(SSL_write(client_, ping, sizeof ping), static_cast<int>(sizeof ping));
  ASSERT_EQ(SSL_read(server_, buf, sizeof buf), static_cast<int>(sizeof ping));
  EXPECT_STREQ(buf, ping);
  ASSERT_EQ(SSL_write(server_, pong, sizeof pong), static_cast<int>(sizeof pong));
  ASSERT_EQ(SSL_read(client_, buf, sizeof buf), static_cast<int>(sizeof pong));
  EXPECT_STREQ(buf, pong);
}

}  // namespace
