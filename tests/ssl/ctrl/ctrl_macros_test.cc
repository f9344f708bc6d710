// The public header's calls over the control commands, as a program uses
// them: each setter read back through its getter or through the field's
// own function, so a macro that sends the wrong number or puts an argument
// in the wrong place shows.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ssl/ctrl/ctrl_fixture.h"

namespace {

TEST(ControlMacros, VersionBoundsModesAndSizes) {
  qtest::Made m;
  ASSERT_NE(m.ssl, nullptr);
  EXPECT_EQ(SSL_CTX_set_min_proto_version(m.ctx, TLS1_2_VERSION), 1);
  EXPECT_EQ(SSL_CTX_set_max_proto_version(m.ctx, TLS1_3_VERSION), 1);
  EXPECT_EQ(SSL_CTX_get_min_proto_version(m.ctx), TLS1_2_VERSION);
  EXPECT_EQ(SSL_CTX_get_max_proto_version(m.ctx), TLS1_3_VERSION);
  EXPECT_EQ(SSL_set_min_proto_version(m.ssl, TLS1_3_VERSION), 1);
  EXPECT_EQ(SSL_get_min_proto_version(m.ssl), TLS1_3_VERSION);
  EXPECT_EQ(SSL_set_max_proto_version(m.ssl, DTLS1_2_VERSION), 0);

  // The three numbers that mean one thing on a connection and another in
  // a context: clearing a mode is 78 on both.
  const long ctx_mode = SSL_CTX_get_mode(m.ctx);
  EXPECT_EQ(SSL_CTX_set_mode(m.ctx, SSL_MODE_ENABLE_PARTIAL_WRITE), ctx_mode | SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_EQ(SSL_CTX_clear_mode(m.ctx, SSL_MODE_ENABLE_PARTIAL_WRITE), ctx_mode);
  EXPECT_EQ(SSL_set_mode(m.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE) & SSL_MODE_ENABLE_PARTIAL_WRITE, 1);
  EXPECT_EQ(SSL_clear_mode(m.ssl, SSL_MODE_AUTO_RETRY) & SSL_MODE_AUTO_RETRY, 0);
  EXPECT_EQ(SSL_get_mode(m.ssl), static_cast<long>(SSL_MODE_ENABLE_PARTIAL_WRITE));
  EXPECT_EQ(SSL_get_secure_renegotiation_support(m.ssl), 0);

  EXPECT_EQ(SSL_set_max_send_fragment(m.ssl, 1024), 1);
  EXPECT_EQ(SSL_set_split_send_fragment(m.ssl, 2048), 0);
  EXPECT_EQ(SSL_CTX_set_max_pipelines(m.ctx, 33), 0);
  EXPECT_EQ(SSL_CTX_set_max_cert_list(m.ctx, 4096), 102400);
  EXPECT_EQ(SSL_CTX_get_max_cert_list(m.ctx), 4096);
  EXPECT_EQ(SSL_CTX_set_read_ahead(m.ctx, 1), 0);
  EXPECT_EQ(SSL_CTX_get_read_ahead(m.ctx), 1);

  EXPECT_EQ(SSL_CTX_sess_set_cache_size(m.ctx, 64), 20480);
  EXPECT_EQ(SSL_CTX_sess_get_cache_size(m.ctx), 64);
  EXPECT_EQ(SSL_CTX_set_session_cache_mode(m.ctx, SSL_SESS_CACHE_BOTH), SSL_SESS_CACHE_SERVER);
  EXPECT_EQ(SSL_CTX_get_session_cache_mode(m.ctx), SSL_SESS_CACHE_BOTH);
  EXPECT_EQ(SSL_CTX_sess_number(m.ctx), 0);
  EXPECT_EQ(SSL_CTX_sess_hits(m.ctx), 0);
}

TEST(ControlMacros, NamesGroupsSchemesAndStatus) {
  qtest::Made m(TLS_any_version_client_method());
  ASSERT_NE(m.ssl, nullptr);
  EXPECT_EQ(SSL_set_tlsext_host_name(m.ssl, "server.test"), 1);
  EXPECT_STREQ(SSL_get_servername(m.ssl, TLSEXT_NAMETYPE_host_name), "server.test");
  EXPECT_EQ(SSL_set_tlsext_host_name(m.ssl, NULL), 1);
  EXPECT_EQ(SSL_get_servername(m.ssl, TLSEXT_NAMETYPE_host_name), nullptr);

  EXPECT_EQ(SSL_CTX_set1_groups_list(m.ctx, "X25519:P-256"), 1);
  EXPECT_EQ(SSL_set1_groups_list(m.ssl, "no-such-group"), 0);
  EXPECT_EQ(SSL_CTX_set1_sigalgs_list(m.ctx, "ed25519:rsa_pss_rsae_sha256"), 1);
  EXPECT_EQ(SSL_set1_client_sigalgs_list(m.ssl, "ed25519"), 1);

  EXPECT_EQ(SSL_get_tlsext_status_type(m.ssl), TLSEXT_STATUSTYPE_NONE);
  EXPECT_EQ(SSL_set_tlsext_status_type(m.ssl, TLSEXT_STATUSTYPE_ocsp), 1);
  EXPECT_EQ(SSL_get_tlsext_status_type(m.ssl), TLSEXT_STATUSTYPE_ocsp);
  const unsigned char *resp = nullptr;
  EXPECT_EQ(SSL_get_tlsext_status_ocsp_resp(m.ssl, &resp), -1);

  // The 80-byte ticket-key block comes back as it went in.
  unsigned char keys[80], back[80] = {0};
  for (size_t i = 0; i < sizeof keys; ++i) keys[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(SSL_CTX_get_tlsext_ticket_keys(m.ctx, NULL, 0), 80);
  EXPECT_EQ(SSL_CTX_set_tlsext_ticket_keys(m.ctx, keys, sizeof keys), 1);
  EXPECT_EQ(SSL_CTX_get_tlsext_ticket_keys(m.ctx, back, sizeof back), 1);
  EXPECT_EQ(std::memcmp(keys, back, sizeof keys), 0);
}

int servername_seen(SSL *, int *, void *arg) {
  ++*static_cast<int *>(arg);
  return SSL_TLSEXT_ERR_OK;
}

// The callback forms reach the callback control calls: the server-name
// callback and its argument land where the handshake looks for them.
TEST(ControlMacros, CallbackForms) {
  qtest::Made m(TLS_any_version_server_method());
  ASSERT_NE(m.ssl, nullptr);
  int calls = 0;
  EXPECT_EQ(SSL_CTX_set_tlsext_servername_callback(m.ctx, servername_seen), 1);
  EXPECT_EQ(SSL_CTX_set_tlsext_servername_arg(m.ctx, &calls), 1);
  EXPECT_EQ(reinterpret_cast<void *>(m.ctx->ext.servername_cb), reinterpret_cast<void *>(&servername_seen));
  EXPECT_EQ(m.ctx->ext.servername_arg, &calls);
}

}  // namespace
