// What the settings tests share: a made context with a connection on it,
// the same connection seen through a QUIC connection object, and a QUIC
// stream object that has no connection at all.
#ifndef QUORIX_TESTS_SSL_SETTINGS_SETTINGS_SUPPORT_H
#define QUORIX_TESTS_SSL_SETTINGS_SETTINGS_SUPPORT_H

#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/err.h"
#include "ssl/ssl_local.h"
#include "tests/support/kat_file.h"

namespace qtest::settings {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_any_version_method());
    ASSERT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    ASSERT_NE(ssl_, nullptr);
    quic_conn_.ssl.type = KRVN_SSL_TYPE_QUIC_CONNECTION;
    quic_conn_.tls = ssl_;
    quic_stream_.type = KRVN_SSL_TYPE_QUIC_XSO;
  }
  void TearDown() override {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ERR_clear_error();
  }
  SSL_CONNECTION *sc() const { return krvn::ssl::connection_of(ssl_); }
  SSL *quic_conn() { return &quic_conn_.ssl; }
  SSL *quic_stream() { return &quic_stream_; }

  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  krvn_quic_conn_head quic_conn_{};
  SSL quic_stream_{};
};

inline std::vector<unsigned char> bytes(const KatCase &k, const char *key) { return unhex(k[key]); }

}  // namespace qtest::settings

#endif
