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

class Server : public RealConnection {
 public:
  explicit Server(int version = TLS1_2_VERSION)
      : RealConnection(version == TLS1_3_VERSION ? tlsv1_3_server_method() : tlsv1_2_server_method()) {
    SSL_CONNECTION *s = get();
    s->server = 1;
    s->version = version;
    SSL_SESSION_free(s->session);
    s->session = SSL_SESSION_new();
    s->session->ssl_version = version;
    ERR_clear_error();
  }

  // Marks the previous handshake's Finished values, as after a first
  // handshake: the client's then the server's.
  void renegotiating(const Bytes &client_fin, const Bytes &server_fin) {
    memcpy(get()->s3.tmp.peer_finish_md, client_fin.data(), client_fin.size());
    get()->s3.tmp.peer_finish_md_len = client_fin.size();
    memcpy(get()->s3.tmp.finish_md, server_fin.data(), server_fin.size());
    get()->s3.tmp.finish_md_len = server_fin.size();
  }
  void set_suite(const char *stdname) {
    get()->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name(stdname);
    ASSERT_NE(get()->s3.tmp.new_cipher, nullptr) << stdname;
  }

  Outcome parse(ParseFn fn, const Bytes &body, unsigned int context = EXT_CTX_CLIENT_HELLO, X509 *x = nullptr,
                size_t chainidx = 0) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    const int ret = fn(get(), &pkt, context, x, chainidx);
    return finish(ret);
  }

  // The constructor's result; what it wrote lands in *out.
  Outcome construct(ConstructFn fn, Bytes *out, unsigned int context = EXT_CTX_TLS1_2_SERVER_HELLO, X509 *x = nullptr,
                    size_t chainidx = 0) {
    BUF_MEM *buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_EQ(wpacket_init(&pkt, buf), 1);
    const int ret = fn(get(), &pkt, context, x, chainidx);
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
    const int sent = alert();
    // A decoder below may have queued its own error first; the refusal is
    // the newest.
    const auto errs = drain_errors();
    return {ret, sent, errs.empty() ? 0 : ERR_GET_REASON(errs.back().code)};
  }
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
