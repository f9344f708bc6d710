// What the key-schedule tests stand on: a connection on a real context
// (ciphers and digests loaded) with a fresh session, and a record layer in
// place of the real one that keeps the arguments of every install, so the
// keys a schedule derives can be read back; and a key log that keeps its
// lines.
#ifndef QUORIX_TESTS_SSL_KEYSCHED_KEYSCHED_FIXTURE_H
#define QUORIX_TESTS_SSL_KEYSCHED_KEYSCHED_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_method.h"
#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

struct Install {
  int version, direction, level;
  Bytes secret, key, iv, mackey;
  const EVP_CIPHER *cipher;
  size_t taglen;
  int mactype;
  const EVP_MD *md;
  const EVP_MD *kdfdigest;
};

// Every install since the last clear.
std::vector<Install> &installs();
std::vector<std::string> &keylog_lines();

class KsConnection {
 public:
  explicit KsConnection(const SSL_METHOD *method, int version) {
    ctx_ = SSL_CTX_new(method);
    EXPECT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    EXPECT_NE(ssl_, nullptr);
    s_ = krvn::ssl::connection_of(ssl_);
    s_->version = version;
    s_->session = SSL_SESSION_new();
    EXPECT_NE(s_->session, nullptr);
    s_->session->ssl_version = version;
    installs().clear();
    keylog_lines().clear();
  }
  ~KsConnection() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  KsConnection(const KsConnection &) = delete;
  KsConnection &operator=(const KsConnection &) = delete;

  SSL_CONNECTION *operator->() const { return s_; }
  SSL_CONNECTION *get() const { return s_; }
  SSL_CTX *ctx() const { return ctx_; }

  // The pending and the session's suite.
  void use_suite(const char *stdname) {
    const SSL_CIPHER *c = ssl3_get_cipher_by_std_name(stdname);
    ASSERT_NE(c, nullptr) << stdname;
    s_->s3.tmp.new_cipher = c;
    s_->session->cipher = c;
  }
  void set_randoms(const Bytes &client, const Bytes &server) {
    ASSERT_EQ(client.size(), SSL3_RANDOM_SIZE);
    memcpy(s_->s3.client_random, client.data(), SSL3_RANDOM_SIZE);
    if (!server.empty()) memcpy(s_->s3.server_random, server.data(), SSL3_RANDOM_SIZE);
  }
  void set_master_key(const Bytes &mk) {
    memcpy(s_->session->master_key, mk.data(), mk.size());
    s_->session->master_key_length = mk.size();
  }
  void log_keys();

 private:
  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  SSL_CONNECTION *s_ = nullptr;
};

inline Bytes bytes_of(const unsigned char *p, size_t n) { return Bytes(p, p + n); }

}  // namespace qtest

#endif
