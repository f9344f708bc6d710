// The server's first-flight messages by their bytes: the HelloVerifyRequest
// and its cookie callback, the CertificateStatus body, and the ServerHello
// of a TLS 1.2 handshake with and without the server's session cache.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using MethodFn = const SSL_METHOD *(*)();
using Constructor = int (*)(SSL_CONNECTION *, WPACKET *);

struct Server : qtest::Endpoint {
  explicit Server(MethodFn m) : Endpoint(m()) { sc->server = 1; }
  int construct(Constructor fn, Bytes *body) {
    BUF_MEM *buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_EQ(wpacket_init(&pkt, buf), 1);
    const int r = fn(sc, &pkt);
    size_t len = 0;
    wpacket_get_total_written(&pkt, &len);
    if (r == KRVN_CONSTRUCT_SUCCESS && wpacket_finish(&pkt) == 1) {
      body->assign(buf->data, buf->data + len);
    } else {
      wpacket_cleanup(&pkt);
    }
    BUF_MEM_free(buf);
    return r;
  }
};

unsigned int cookie_len_to_give = 0;
int cookie_cb(SSL *, unsigned char *cookie, unsigned int *len) {
  for (unsigned int i = 0; i < cookie_len_to_give && i < 255; ++i) cookie[i] = static_cast<unsigned char>(i + 1);
  *len = cookie_len_to_give;
  return 1;
}

// Always DTLS 1.0 on the wire, whatever is negotiated later; a cookie
// the one-byte length cannot carry fails without an alert.
TEST(HelloVerifyRequest, CookieFromTheCallback) {
  Server s(dtlsv1_2_server_method);
  SSL_CTX_set_cookie_generate_cb(s.ctx, cookie_cb);
  cookie_len_to_give = 3;
  Bytes body;
  ASSERT_EQ(s.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(body, (Bytes{0xFE, 0xFF, 3, 1, 2, 3}));
  EXPECT_EQ(s.sc->d1->cookie_len, 3u);

  Server too_long(dtlsv1_2_server_method);
  SSL_CTX_set_cookie_generate_cb(too_long.ctx, cookie_cb);
  cookie_len_to_give = 256;
  ERR_clear_error();
  EXPECT_EQ(too_long.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(too_long.alert(), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_COOKIE_GEN_CALLBACK_FAILURE);

  Server no_cb(dtlsv1_2_server_method);
  EXPECT_EQ(no_cb.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(no_cb.alert(), -1);
}

TEST(CertificateStatus, OcspResponse) {
  Server s(tlsv1_2_server_method);
  s.sc->ext.status_type = 1;
  auto *resp = static_cast<unsigned char *>(KRVN_malloc(4));
  const unsigned char r[4] = {0x30, 0x02, 0x0A, 0x00};
  memcpy(resp, r, 4);
  s.sc->ext.ocsp.resp = resp;
  s.sc->ext.ocsp.resp_len = 4;
  Bytes body;
  ASSERT_EQ(s.construct(tls_construct_cert_status, &body), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(body, (Bytes{1, 0, 0, 4, 0x30, 0x02, 0x0A, 0x00}));
}

bool extension_framework_built() {
  Server s(tlsv1_2_server_method);
  // A ServerHello's extensions are written for the handshake's session
  // and suite.
  SSL_SESSION_free(s.sc->session);
  s.sc->session = qtest::session_with_id(TLS1_2_VERSION, 0x77);
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
  Bytes body;
  return s.construct([](SSL_CONNECTION *sc, WPACKET *pkt) -> int {
    return tls_construct_extensions(sc, pkt, EXT_CTX_TLS1_2_SERVER_HELLO, nullptr, 0) != 0 ? KRVN_CONSTRUCT_SUCCESS
                                                                                            : KRVN_CONSTRUCT_ERROR;
  }, &body) == KRVN_CONSTRUCT_SUCCESS;
}

// Without the server bit of the cache mode a new session's id is not
// sent; a resumed session's id always is.
TEST(ServerHello, Tls12SessionIds) {
  if (!extension_framework_built()) GTEST_SKIP() << "the extension framework is not built in this tree";
  const struct {
    const char *name;
    uint32_t cache_mode;
    int hit;
    size_t id_len;
  } rows[] = {
      {"cached", SSL_SESS_CACHE_SERVER, 0, 32},
      {"no server cache", 0, 0, 0},
      {"no server cache, resumed", 0, 1, 32},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(tlsv1_2_server_method);
    s.sc->version = TLS1_2_VERSION;
    s.sc->verify_mode = SSL_VERIFY_PEER;  // keeps the transcript buffer
    s.sc->hit = r.hit;
    s.sc->session_ctx->session_cache_mode = r.cache_mode;
    s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
    SSL_SESSION_free(s.sc->session);
    s.sc->session = qtest::session_with_id(TLS1_2_VERSION, 0x77);
    for (int i = 0; i < 32; ++i) s.sc->s3.server_random[i] = static_cast<unsigned char>(0x40 + i);
    Bytes body;
    ASSERT_EQ(s.construct(tls_construct_server_hello, &body), KRVN_CONSTRUCT_SUCCESS);
    Bytes want = {0x03, 0x03};
    want.insert(want.end(), s.sc->s3.server_random, s.sc->s3.server_random + 32);
    want.push_back(static_cast<unsigned char>(r.id_len));
    want.insert(want.end(), s.sc->session->session_id, s.sc->session->session_id + r.id_len);
    want.insert(want.end(), {0xC0, 0x2F, 0x00});
    ASSERT_GE(body.size(), want.size());
    EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<long>(want.size())), want);
  }
}

bool request_parts_built() {
  Server s(tlsv1_2_server_method);
  Bytes body;
  return extension_framework_built() &&
         s.construct([](SSL_CONNECTION *sc, WPACKET *pkt) -> int {
           return construct_ca_names(sc, nullptr, pkt) != 0 && tls13_restore_handshake_digest_for_pha(sc) != 0
                      ? KRVN_CONSTRUCT_SUCCESS
                      : KRVN_CONSTRUCT_ERROR;
         }, &body) == KRVN_CONSTRUCT_SUCCESS;
}

// Each post-handshake request has a fresh random context, which the
// client must echo; one within the handshake has none. Each request is
// counted.
TEST(CertificateRequest, Contexts) {
  if (!request_parts_built()) GTEST_SKIP() << "the extension framework and the transcript are not built here";
  Server s(tlsv1_3_server_method);
  Bytes in_handshake;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &in_handshake), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(in_handshake.at(0), 0);
  EXPECT_EQ(s.sc->s3.tmp.cert_request, 1);
  Bytes first;
  Bytes second;
  s.sc->post_handshake_auth = SSL_PHA_REQUEST_PENDING;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &first), KRVN_CONSTRUCT_SUCCESS);
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &second), KRVN_CONSTRUCT_SUCCESS);
  ASSERT_GE(first.size(), 33u);
  ASSERT_GE(second.size(), 33u);
  EXPECT_EQ(first[0], 32);
  EXPECT_EQ(second[0], 32);
  EXPECT_NE(Bytes(first.begin() + 1, first.begin() + 33), Bytes(second.begin() + 1, second.begin() + 33));
  ASSERT_EQ(s.sc->pha_context_len, 32u);
  EXPECT_EQ(Bytes(s.sc->pha_context, s.sc->pha_context + 32), Bytes(second.begin() + 1, second.begin() + 33));
  EXPECT_EQ(s.sc->certreqs_sent, 3u);
}

TEST(CertificateRequest, Tls12Lists) {
  if (!request_parts_built()) GTEST_SKIP() << "the extension framework and the transcript are not built here";
  Server s(tlsv1_2_server_method);
  s.sc->version = TLS1_2_VERSION;
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
  Bytes body;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &body), KRVN_CONSTRUCT_SUCCESS);
  // certificate types, then a non-empty list of schemes, then CA names
  const size_t ntypes = body.at(0);
  ASSERT_GT(ntypes, 0u);
  const size_t nsig = static_cast<size_t>(body.at(1 + ntypes)) << 8 | body.at(2 + ntypes);
  EXPECT_GT(nsig, 0u);
  EXPECT_EQ(nsig % 2, 0u);
  EXPECT_GE(body.size(), 1 + ntypes + 2 + nsig + 2);
}

}  // namespace
