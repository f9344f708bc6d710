// What the handshake tests stand on: a connection of its own context
// reading plaintext records from a memory stream the test fills and
// writing to one the test reads back, records and messages built by hand,
// the transcript as buffered so far, and the scripted role functions that
// stand in the driver's role table (mock_roles.cc).
#ifndef QUORIX_TESTS_SSL_STATEM_STATEM_FIXTURE_H
#define QUORIX_TESTS_SSL_STATEM_STATEM_FIXTURE_H

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "include/korvane/bio.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"
#include "tests/support/err_records.h"

namespace qtest::hs {

using Bytes = std::vector<unsigned char>;

inline Bytes record(uint8_t type, const Bytes &body, int version = TLS1_2_VERSION) {
  Bytes r{type, static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
          static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

inline Bytes message(int type, const Bytes &body) {
  Bytes m{static_cast<unsigned char>(type), static_cast<unsigned char>(body.size() >> 16),
          static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// One record read back from the write stream.
struct Out {
  uint8_t type;
  Bytes body;
};

// A message the observer saw.
struct Seen {
  int write_p, version, content_type;
  Bytes data;
};

class Conn {
 public:
  explicit Conn(const SSL_METHOD *method) {
    ctx_ = SSL_CTX_new(method);
    EXPECT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    EXPECT_NE(ssl_, nullptr);
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_msg_callback(ssl_, observe);
    c()->msg_callback_arg = this;
    ERR_clear_error();
  }
  ~Conn() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  Conn(const Conn &) = delete;
  Conn &operator=(const Conn &) = delete;

  SSL *ssl() const { return ssl_; }
  SSL_CTX *ctx() const { return ctx_; }
  SSL_CONNECTION *operator->() const { return krvn::ssl::connection_of(ssl_); }
  SSL_CONNECTION *c() const { return krvn::ssl::connection_of(ssl_); }

  void feed(const Bytes &raw) const { ASSERT_EQ(BIO_write(in_, raw.data(), int(raw.size())), int(raw.size())); }
  void feed_record(uint8_t type, const Bytes &body) const { feed(record(type, body)); }

  // Everything written so far (the buffering stream flushed), as records.
  std::vector<Out> written() const {
    std::vector<Out> out;
    if (c()->wbio != nullptr) BIO_flush(c()->wbio);
    unsigned char *p = nullptr;
    const long n = BIO_get_mem_data(out_, &p);
    for (long i = 0; i + 5 <= n;) {
      const size_t len = size_t(p[i + 3]) << 8 | p[i + 4];
      out.push_back({p[i], Bytes(p + i + 5, p + i + 5 + len)});
      i += 5 + static_cast<long>(len);
    }
    return out;
  }

  // As inside the driver: the handshake message buffer it makes, an
  // empty transcript buffer, and the reads and writes knowing a handshake
  // runs.
  void ready_for_messages() const {
    c()->statem.in_handshake = 1;
    if (c()->init_buf == nullptr) {
      c()->init_buf = BUF_MEM_new();
      ASSERT_NE(BUF_MEM_grow(c()->init_buf, 16384), 0u);
    }
    ASSERT_EQ(ssl3_init_finished_mac(c()), 1);
  }
  Bytes transcript() const {
    unsigned char *p = nullptr;
    const long n = BIO_get_mem_data(c()->s3.handshake_buffer, &p);
    return n > 0 ? Bytes(p, p + n) : Bytes();
  }
  // Places a message in the buffer as the driver builds it.
  void stage(const Bytes &msg) const {
    memcpy(c()->init_buf->data, msg.data(), msg.size());
    c()->init_num = msg.size();
    c()->init_off = 0;
  }

  std::vector<Seen> seen;

 private:
  static void observe(int write_p, int version, int content_type, const void *buf, size_t len, SSL *, void *arg) {
    auto *p = static_cast<const unsigned char *>(buf);
    static_cast<Conn *>(arg)->seen.push_back({write_p, version, content_type, Bytes(p, p + len)});
  }

  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  BIO *in_ = nullptr;
  BIO *out_ = nullptr;
};

// The scripted role functions: each call takes the next scripted answer
// (or the default when none is left) and records what it was handed.
struct Script {
  // write transitions: (result, state moved to)
  std::deque<std::pair<int, int>> wtran;
  std::deque<int> pre, post, post_process, read_ok, process;
  std::vector<int> pre_seen, post_seen, read_types;
  std::vector<Bytes> processed;
  int constructs = 0;
  int mt = SSL3_MT_CLIENT_HELLO;
  Bytes body{1, 2, 3};
  int construct_result = KRVN_CONSTRUCT_SUCCESS;
  size_t max_size = 1000;
  // Failing role functions raise this fatal error first (0: none).
  int fail_alert = SSL_AD_DECODE_ERROR;
  int fail_reason = SSL_R_LENGTH_MISMATCH;
  // The processing function raises a second fatal error too.
  bool second_fatal = false;
};
Script &script();

// A fresh script and a fresh error queue.
inline Script &new_script() {
  script() = Script();
  ERR_clear_error();
  return script();
}

inline int first_reason() {
  const auto errs = drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs.front().code);
}

}  // namespace qtest::hs

#endif
