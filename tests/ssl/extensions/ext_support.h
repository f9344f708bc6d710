// What the extension tests share: a made context and a connection of one
// method row (its role taken from the row), byte helpers, and the check of
// the one fatal alert and reason a refused message leaves.
#ifndef QUORIX_TESTS_SSL_EXTENSIONS_EXT_SUPPORT_H
#define QUORIX_TESTS_SSL_EXTENSIONS_EXT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace qtest::ext {

using Bytes = std::vector<unsigned char>;

// Sessions read the clock, which answers a registered task only.
class RegisteredTask : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(frame_task_init(nullptr, nullptr), 0); }
  void TearDown() override { frame_task_cleanup(nullptr); }
};
inline ::testing::Environment *const kRegisteredTask = ::testing::AddGlobalTestEnvironment(new RegisteredTask);

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Free<SSL, SSL_free>>;

inline const SSL_METHOD *method_for(bool server, const std::string &version) {
  using namespace krvn::ssl;
  if (version == "tls13") return server ? tlsv1_3_server_method() : tlsv1_3_client_method();
  if (version == "tls12") return server ? tlsv1_2_server_method() : tlsv1_2_client_method();
  if (version == "dtls12") return server ? dtlsv1_2_server_method() : dtlsv1_2_client_method();
  ADD_FAILURE() << "no method row for " << version;
  return nullptr;
}

// A context of its own under each connection, so that custom extensions
// registered by one test stay there; the write side keeps the alert a
// refusal sends instead of sending it into a missing stream.
class Conn {
 public:
  Conn(bool server, const std::string &version) {
    ERR_clear_error();
    ctx_.reset(SSL_CTX_new(method_for(server, version)));
    EXPECT_NE(ctx_, nullptr);
    reopen();
  }
  // A new connection on the same context (it copies the context's
  // certificate record, custom extensions with it).
  void reopen() {
    ssl_.reset(SSL_new(ctx_.get()));
    EXPECT_NE(ssl_, nullptr);
    if (ssl_ != nullptr) layer_.install(s());
    ERR_clear_error();
  }
  SSL_CTX *ctx() const { return ctx_.get(); }
  SSL *ssl() const { return ssl_.get(); }
  SSL_CONNECTION *s() const { return krvn::ssl::connection_of(ssl_.get()); }
  SSL_CONNECTION *operator->() const { return s(); }

 private:
  qtest::ScriptedLayer layer_;  // outlives the connection that uses it
  CtxPtr ctx_;
  SslPtr ssl_;
};

// The alert the failed step sent and the text of the newest error, the
// one the handshake raised over what the layers below it queued; the queue
// is emptied.
struct Refusal {
  int alert;
  std::string reason;
  bool operator==(const Refusal &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Refusal &r) {
  return os << "alert " << r.alert << " \"" << r.reason << "\"";
}
inline Refusal refusal(SSL_CONNECTION *s) {
  const auto errs = qtest::drain_errors();
  if (errs.empty()) return {-1, "no error"};
  const uint32_t code = errs.back().code;
  const char *text = ERR_reason_error_string(code);
  return {s->s3.send_alert[1], text != nullptr ? text : "reason " + std::to_string(ERR_GET_REASON(code))};
}

// A packet writer over a growable buffer; bytes() is what was written.
class Writer {
 public:
  Writer() {
    buf_ = BUF_MEM_new();
    EXPECT_TRUE(buf_ != nullptr && wpacket_init(&pkt_, buf_));
  }
  ~Writer() {
    wpacket_cleanup(&pkt_);
    BUF_MEM_free(buf_);
  }
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;
  WPACKET *pkt() { return &pkt_; }
  Bytes bytes() {
    size_t n = 0;
    EXPECT_TRUE(wpacket_get_total_written(&pkt_, &n));
    return Bytes(buf_->data, buf_->data + n);
  }

 private:
  BUF_MEM *buf_ = nullptr;
  WPACKET pkt_{};
};

}  // namespace qtest::ext

#endif
