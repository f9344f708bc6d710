// Our server takes the resumed ClientHello of RFC 8448 section 4 with its
// early data: the section 3 resumption PSK found in the cache, the binder
// made under the resumption label from the RFC's values (not by the routine
// that checks it; see tests/vectors/ssl/handshake/make_rfc8448_resumed.py),
// early data accepted and its record opened.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/time.h"
#include "include/korvane/bio.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::hs;

class Rfc8448Resumed : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    kat_ = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/handshake/rfc8448_resumed.txt").at(0);
  }
  qtest::KatCase kat_;
};

// The session of section 3 as the server's cache holds it: its resumption
// PSK, its suite, the server name the client asked for, issued as long ago
// as the client's ticket age says (6 ms).
SSL_SESSION *section3_session(const qtest::KatCase &k, const unsigned char *sid_ctx, unsigned int sid_ctx_len) {
  SSL_SESSION *sess = SSL_SESSION_new();
  const auto psk = qtest::unhex(k["Psk"]), id = qtest::unhex(k["Identity"]);
  static const unsigned char kAes128GcmSha256[] = {0x13, 0x01};
  EXPECT_EQ(SSL_SESSION_set1_master_key(sess, psk.data(), psk.size()), 1);
  EXPECT_EQ(SSL_SESSION_set_cipher(sess, ssl3_get_cipher_by_char(kAes128GcmSha256)), 1);
  EXPECT_EQ(SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION), 1);
  EXPECT_EQ(SSL_SESSION_set1_id(sess, id.data(), static_cast<unsigned int>(id.size())), 1);
  EXPECT_EQ(SSL_SESSION_set1_id_context(sess, sid_ctx, sid_ctx_len), 1);
  EXPECT_EQ(SSL_SESSION_set1_hostname(sess, "server"), 1);
  EXPECT_EQ(SSL_SESSION_set_max_early_data(sess, 16384), 1);
  SSL_SESSION_set_timeout(sess, 7200);
  sess->ext.tick_age_add = static_cast<uint32_t>(std::stoul(k["TicketAgeAdd"], nullptr, 16));
  const uint32_t age_ms = static_cast<uint32_t>(std::stoul(k["ObfuscatedAge"], nullptr, 16)) - sess->ext.tick_age_add;
  sess->time = krvn_time_now() - static_cast<KRVN_TIME>(age_ms) * 1000000;
  ssl_session_calculate_timeout(sess);
  return sess;
}

TEST_F(Rfc8448Resumed, ServerTakesTheResumedHelloAndItsEarlyData) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(set_version(ctx.get(), TLS1_3_VERSION));
  // A TLS 1.3 server serves only with a certificate or an external PSK,
  // though a resumption sends no certificate.
  ASSERT_TRUE(use_cert(ctx.get(), kRsaCert, kRsaKey));
  ASSERT_EQ(SSL_CTX_set_max_early_data(ctx.get(), 16384), 1);
  static const unsigned char sid_ctx[] = "rfc 8448";
  ASSERT_EQ(SSL_CTX_set_session_id_context(ctx.get(), sid_ctx, sizeof sid_ctx - 1), 1);
  SessPtr sess(section3_session(kat_, sid_ctx, sizeof sid_ctx - 1));
  ASSERT_EQ(SSL_CTX_add_session(ctx.get(), sess.get()), 1);

  SslPtr server(SSL_new(ctx.get()));
  ASSERT_NE(server, nullptr);
  BIO *in = BIO_new(BIO_s_mem()), *out = BIO_new(BIO_s_mem());
  SSL_set_bio(server.get(), in, out);
  SSL_set_accept_state(server.get());
  const auto hello = qtest::unhex(kat_["ClientHello"]);
  const unsigned char header[] = {22, 3, 1, static_cast<unsigned char>(hello.size() >> 8),
                                  static_cast<unsigned char>(hello.size())};
  const auto early = qtest::unhex(kat_["EarlyRecord"]);
  BIO_write(in, header, sizeof header);
  BIO_write(in, hello.data(), static_cast<int>(hello.size()));
  BIO_write(in, early.data(), static_cast<int>(early.size()));

  std::string got;
  char buf[64];
  for (int i = 0; i < 4 && got.empty(); ++i) {
    size_t n = 0;
    const int r = SSL_read_early_data(server.get(), buf, sizeof buf, &n);
    ASSERT_NE(r, SSL_READ_EARLY_DATA_ERROR) << drain_errors();
    got.append(buf, n);
  }
  EXPECT_EQ(qtest::hex(reinterpret_cast<const unsigned char *>(got.data()), got.size()), kat_["EarlyData"]);
  EXPECT_EQ(SSL_get_early_data_status(server.get()), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(SSL_session_reused(server.get()), 1);
  SessPtr used(SSL_get1_session(server.get()));
  ASSERT_NE(used, nullptr);
  unsigned char key[64];
  ASSERT_EQ(SSL_SESSION_get_master_key(used.get(), key, sizeof key), 32u);
  EXPECT_EQ(qtest::hex(key, 32), kat_["Psk"]);
  // Single use: the session left the cache as it was taken.
  EXPECT_EQ(ctx_control(ctx.get(), krvn::ssl::ctrl::SESS_NUMBER, 0), 0);
  // Our flight went out: a ServerHello first.
  EXPECT_GT(BIO_ctrl_pending(out), 5u);
}

}  // namespace
