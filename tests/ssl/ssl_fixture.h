// What the TLS tests stand on: a bare context record (a method, one
// reference and the certificate record connections copy, none of a made
// context's other members) for tests of the header and
// the version-3 layer, and
// a scripted record layer that keeps every record written to it, answers
// each write with the next scripted result, and hands out scripted alerts
// to a test read slot.
#ifndef QUORIX_TESTS_SSL_SSL_FIXTURE_H
#define QUORIX_TESTS_SSL_SSL_FIXTURE_H

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/err.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"

namespace qtest {

inline SSL_CTX *new_test_ctx(const SSL_METHOD *method) {
  auto *ctx = static_cast<SSL_CTX *>(CRYPTO_zalloc(sizeof(SSL_CTX), __FILE__, __LINE__));
  if (ctx == nullptr) return nullptr;
  ctx->method = method;
  ctx->references = 1;
  ctx->lock = CRYPTO_THREAD_lock_new();
  // Every connection starts from a copy of its context's certificate record.
  ctx->cert = ssl_cert_new(SSL_PKEY_NUM);
  if (ctx->lock == nullptr || ctx->cert == nullptr || CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_CTX, ctx, &ctx->ex_data) == 0) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

inline SSL_CONNECTION *conn(SSL *s) { return krvn::ssl::connection_of(s); }

// Owners of a context and a connection, freed with the object's free.
namespace owners {
struct CtxDeleter {
  void operator()(SSL_CTX *ctx) const { SSL_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxDeleter>;
struct SslDeleter {
  void operator()(SSL *s) const { SSL_free(s); }
};
using SslPtr = std::unique_ptr<SSL, SslDeleter>;
}  // namespace owners

// A context and a connection on one method; the test's own reference on
// the context is dropped at once, so the connection holds it alone.
class Connection {
 public:
  explicit Connection(const SSL_METHOD *method) {
    SSL_CTX *ctx = new_test_ctx(method);
    EXPECT_NE(ctx, nullptr);
    ssl_ = SSL_new(ctx);
    SSL_CTX_free(ctx);
    EXPECT_NE(ssl_, nullptr);
  }
  ~Connection() { SSL_free(ssl_); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  SSL *ssl() const { return ssl_; }
  SSL_CONNECTION *operator->() const { return conn(ssl_); }

 private:
  SSL *ssl_ = nullptr;
};

// A connection on a real context (its suites, groups and digests loaded)
// over a memory stream, where the alert a fatal error sends goes.
class RealConnection {
 public:
  explicit RealConnection(const SSL_METHOD *method) {
    ctx_ = SSL_CTX_new(method);
    EXPECT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    EXPECT_NE(ssl_, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, out, out);
    s_ = conn(ssl_);
  }
  // With a fresh session, and the version and pending suite set as a
  // ServerHello would leave them.
  RealConnection(const SSL_METHOD *method, int version, const char *suite) : RealConnection(method) {
    s_->version = version;
    s_->session = SSL_SESSION_new();
    s_->session->ssl_version = version;
    s_->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name(suite);
    EXPECT_NE(s_->s3.tmp.new_cipher, nullptr) << suite;
    s_->session->cipher = s_->s3.tmp.new_cipher;
    // A session's start time may be unreadable here; that is no concern of these tests.
    ERR_clear_error();
  }
  ~RealConnection() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  RealConnection(const RealConnection &) = delete;
  RealConnection &operator=(const RealConnection &) = delete;
  SSL_CONNECTION *operator->() const { return s_; }
  SSL_CONNECTION *get() const { return s_; }
  SSL *ssl() const { return ssl_; }
  SSL_CTX *ctx() const { return ctx_; }
  // The alert a fatal error sent, or -1.
  int alert() const { return s_->s3.send_alert[0] == SSL3_AL_FATAL ? s_->s3.send_alert[1] : -1; }
  std::vector<unsigned char> pms() const { return {s_->s3.tmp.pms, s_->s3.tmp.pms + s_->s3.tmp.pmslen}; }

 private:
  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  SSL_CONNECTION *s_ = nullptr;
};

// A key's public value as its group encodes it on the wire.
inline std::vector<unsigned char> encoded_public(EVP_PKEY *key) {
  unsigned char *p = nullptr;
  const size_t n = EVP_PKEY_get1_encoded_public_key(key, &p);
  std::vector<unsigned char> out(p, p + n);
  KRVN_free(p);
  return out;
}

// What a construction function wrote, lengths filled in.
class Written {
 public:
  Written() {
    buf_ = BUF_MEM_new();
    EXPECT_EQ(wpacket_init(&pkt_, buf_), 1);
  }
  ~Written() {
    wpacket_cleanup(&pkt_);
    BUF_MEM_free(buf_);
  }
  Written(const Written &) = delete;
  Written &operator=(const Written &) = delete;
  WPACKET *pkt() { return &pkt_; }
  std::vector<unsigned char> bytes() {
    size_t n = 0;
    EXPECT_EQ(wpacket_get_total_written(&pkt_, &n), 1);
    const auto *data = reinterpret_cast<unsigned char *>(buf_->data);
    return {data, data + n};
  }

 private:
  BUF_MEM *buf_ = nullptr;
  WPACKET pkt_{};
};

struct Record {
  unsigned char type;
  unsigned int version;
  std::vector<unsigned char> data;
};

class ScriptedLayer {
 public:
  // Installs this layer as the connection's write layer (and the source of
  // the scripted reads).
  void install(SSL_CONNECTION *s);

  std::vector<Record> written;
  std::deque<int> write_results;  // empty: success
  int retry_result = KRVN_RECORD_RETURN_SUCCESS;
  int retries = 0;
  int alert_code = -1;
  bool freed = false;
  std::deque<Record> incoming;

  static ScriptedLayer *of(KRVN_RECORD_LAYER *rl) { return reinterpret_cast<ScriptedLayer *>(rl); }
};

namespace scripted {

inline int write_records(KRVN_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *t, size_t n) {
  ScriptedLayer *l = ScriptedLayer::of(rl);
  int result = KRVN_RECORD_RETURN_SUCCESS;
  if (!l->write_results.empty()) {
    result = l->write_results.front();
    l->write_results.pop_front();
  }
  if (result == KRVN_RECORD_RETURN_SUCCESS)
    for (size_t i = 0; i < n; ++i)
      l->written.push_back({t[i].type, t[i].version, std::vector<unsigned char>(t[i].buf, t[i].buf + t[i].buflen)});
  return result;
}
inline int retry_write_records(KRVN_RECORD_LAYER *rl) {
  ScriptedLayer::of(rl)->retries++;
  return ScriptedLayer::of(rl)->retry_result;
}
inline int free_layer(KRVN_RECORD_LAYER *rl) {
  ScriptedLayer::of(rl)->freed = true;
  return 1;
}
inline int get_alert_code(KRVN_RECORD_LAYER *rl) { return ScriptedLayer::of(rl)->alert_code; }
// The version a handshake settles on is taken as it comes.
inline int set_protocol_version(KRVN_RECORD_LAYER *, int) { return 1; }

constexpr KRVN_RECORD_METHOD make_method() {
  KRVN_RECORD_METHOD m{};
  m.free = free_layer;
  m.write_records = write_records;
  m.retry_write_records = retry_write_records;
  m.get_alert_code = get_alert_code;
  m.set_protocol_version = set_protocol_version;
  return m;
}
inline constexpr KRVN_RECORD_METHOD kMethod = make_method();

}  // namespace scripted

// The layer a connection made gives way to a test's.
inline void drop_layer(const KRVN_RECORD_METHOD *&method, KRVN_RECORD_LAYER *&layer) {
  if (method != nullptr) method->free(layer);
  method = nullptr;
  layer = nullptr;
}

inline void ScriptedLayer::install(SSL_CONNECTION *s) {
  drop_layer(s->rlayer.wrlmethod, s->rlayer.wrl);
  s->rlayer.wrlmethod = &scripted::kMethod;
  s->rlayer.wrl = reinterpret_cast<KRVN_RECORD_LAYER *>(this);
}

// The record read of a test method: a scripted close-notify alert marks
// it received, as the record layer does with one.
inline int scripted_read_bytes(SSL *s, uint8_t, uint8_t *, unsigned char *, size_t, int, size_t *readbytes) {
  SSL_CONNECTION *sc = conn(s);
  ScriptedLayer *l = ScriptedLayer::of(sc->rlayer.wrl);
  *readbytes = 0;
  if (l == nullptr || l->incoming.empty()) return -1;
  Record r = l->incoming.front();
  l->incoming.pop_front();
  if (r.type == SSL3_RT_ALERT && r.data.size() == 2 && r.data[1] == SSL_AD_CLOSE_NOTIFY)
    sc->shutdown |= SSL_RECEIVED_SHUTDOWN;
  return 0;
}

// The reason of the oldest error, and the queue emptied.
inline int take_reason() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

}  // namespace qtest

#endif
