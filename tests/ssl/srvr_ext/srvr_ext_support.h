// A server connection for the extension parsers and constructors: a real
// context of a TLS 1.2 or 1.3 server method, a fresh session, a memory
// stream for the alert a refusal sends, and the runners that feed a parser
// a body and take what a constructor wrote.
#ifndef QUORIX_TESTS_SSL_SRVR_EXT_SRVR_EXT_SUPPORT_H
#define QUORIX_TESTS_SSL_SRVR_EXT_SRVR_EXT_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace qtest::srvr_ext {

using Bytes = std::vector<unsigned char>;

// Hex with spaces between the fields, as the wire forms are written here.
inline Bytes bytes(const std::string &spaced) {
  std::string h;
  for (char c : spaced)
    if (c != ' ') h += c;
  return unhex(h);
}
inline std::string hex_of(const Bytes &b) { return hex(b.data(), b.size()); }
inline Bytes repeat(unsigned char v, size_t n) { return Bytes(n, v); }
// A text in the toolkit's memory, for fields the connection frees.
inline char *dup_text(const char *t) {
  const size_t n = strlen(t) + 1;
  auto *p = static_cast<char *>(KRVN_malloc(n));
  memcpy(p, t, n);
  return p;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What a parser or constructor left: its result, the fatal alert sent (-1
// none) and the reason of the newest error queued (0 none).
struct Outcome {
  int ret;
  int alert;
  int reason;
};

using ParseFn = int (*)(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t);
using ConstructFn = EXT_RETURN (*)(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t);

class Server {
 public:
  explicit Server(int version = TLS1_2_VERSION) {
    ctx_ = SSL_CTX_new(version == TLS1_3_VERSION ? tlsv1_3_server_method() : tlsv1_2_server_method());
    EXPECT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    EXPECT_NE(ssl_, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, out, out);
    s_ = conn(ssl_);
    s_->server = 1;
    s_->version = version;
    SSL_SESSION_free(s_->session);
    s_->session = SSL_SESSION_new();
    s_->session->ssl_version = version;
    ERR_clear_error();
  }
  ~Server() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;
  SSL_CONNECTION *operator->() const { return s_; }
  SSL_CONNECTION *get() const { return s_; }
  SSL *ssl() const { return ssl_; }
  SSL_CTX *ctx() const { return ctx_; }

  // Marks the previous handshake's Finished values, as after a first
  // handshake: the client's then the server's.
  void renegotiating(const Bytes &client_fin, const Bytes &server_fin) {
    memcpy(s_->s3.tmp.peer_finish_md, client_fin.data(), client_fin.size());
    s_->s3.tmp.peer_finish_md_len = client_fin.size();
    memcpy(s_->s3.tmp.finish_md, server_fin.data(), server_fin.size());
    s_->s3.tmp.finish_md_len = server_fin.size();
  }
  void set_suite(const char *stdname) {
    s_->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name(stdname);
    ASSERT_NE(s_->s3.tmp.new_cipher, nullptr) << stdname;
  }

  Outcome parse(ParseFn fn, const Bytes &body, unsigned int context = EXT_CTX_CLIENT_HELLO, X509 *x = nullptr,
                size_t chainidx = 0) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    const int ret = fn(s_, &pkt, context, x, chainidx);
    return finish(ret);
  }

  // The constructor's result; what it wrote lands in *out.
  Outcome construct(ConstructFn fn, Bytes *out, unsigned int context = EXT_CTX_TLS1_2_SERVER_HELLO, X509 *x = nullptr,
                    size_t chainidx = 0) {
    BUF_MEM *buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_EQ(wpacket_init(&pkt, buf), 1);
    const int ret = fn(s_, &pkt, context, x, chainidx);
    size_t written = 0;
    if (ret == EXTRET_SENT) {
      EXPECT_EQ(wpacket_get_total_written(&pkt, &written), 1);
      EXPECT_EQ(wpacket_finish(&pkt), 1);
      out->assign(reinterpret_cast<unsigned char *>(buf->data), reinterpret_cast<unsigned char *>(buf->data) + written);
    } else {
      wpacket_cleanup(&pkt);
      out->clear();
    }
    BUF_MEM_free(buf);
    return finish(ret);
  }

 private:
  Outcome finish(int ret) {
    const int alert = s_->s3.send_alert[0] == SSL3_AL_FATAL ? s_->s3.send_alert[1] : -1;
    // A decoder below may have queued its own error first; the refusal is
    // the newest.
    const auto errs = drain_errors();
    return {ret, alert, errs.empty() ? 0 : ERR_GET_REASON(errs.back().code)};
  }

  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  SSL_CONNECTION *s_ = nullptr;
};

// Success, or the refusal's alert and reason.
inline void expect_ok(const Outcome &o) {
  EXPECT_EQ(o.ret, 1);
  EXPECT_EQ(o.alert, -1);
  EXPECT_EQ(o.reason, 0);
}
inline void expect_refused(const Outcome &o, int alert, int reason) {
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.alert, alert);
  EXPECT_EQ(o.reason, reason);
}

}  // namespace qtest::srvr_ext

#endif
