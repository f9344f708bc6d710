// The stateless HelloRetryRequest cookie: what a server writes, read back
// field by field with its MAC recomputed here; cookies made here with the
// context's key to meet each check of the reading side; and the transcript
// a valid cookie restarts.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"
#include "tests/ssl/srvr_ext/srvr_ext_support.h"

namespace {

using namespace qtest::srvr_ext;

Bytes be(uint64_t v, size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
  return out;
}

// The first ClientHello, as the transcript holds it.
const Bytes kHello1 = bytes("01000006 0303 deadbeef");
size_t app_cookie_len = 3;

int gen_cookie(SSL *, unsigned char *cookie, size_t *len) {
  for (size_t i = 0; i < app_cookie_len; ++i) cookie[i] = static_cast<unsigned char>(0xA0 + i);
  *len = app_cookie_len;
  return 1;
}
int accept_cookie(SSL *, const unsigned char *, size_t) { return 1; }
int refuse_cookie(SSL *, const unsigned char *, size_t) { return 0; }

// A stateless TLS 1.3 server after the first ClientHello, which asked for
// P-256 by a HelloRetryRequest.
struct Stateless : Server {
  Stateless() : Server(TLS1_3_VERSION) {
    set_suite("TLS_AES_128_GCM_SHA256");
    get()->s3.flags |= TLS1_FLAGS_STATELESS;
    get()->s3.group_id = 23;
    get()->tmp_session_id_len = 4;
    memcpy(get()->tmp_session_id, "\x11\x22\x33\x44", 4);
    SSL_CTX_set_stateless_cookie_generate_cb(ctx(), gen_cookie);
    SSL_CTX_set_stateless_cookie_verify_cb(ctx(), accept_cookie);
    get()->s3.handshake_buffer = BIO_new(BIO_s_mem());
    BIO_write(get()->s3.handshake_buffer, kHello1.data(), static_cast<int>(kHello1.size()));
  }
  Bytes mac(const Bytes &data) const {
    unsigned char out[32];
    size_t outlen = 0;
    EXPECT_NE(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA2-256", nullptr, get()->session_ctx->ext.cookie_hmac_key, 32,
                        data.data(), data.size(), out, sizeof out, &outlen),
              nullptr);
    return Bytes(out, out + outlen);
  }
};

// The fields of a cookie, made into the extension body with a good MAC.
struct Fields {
  uint64_t format = 1, version = TLS1_3_VERSION, group = 23, suite = 0x1301, key_share = 1;
  uint64_t time = static_cast<uint64_t>(::time(nullptr));
  Bytes hash = Bytes(32, 0x33), app = bytes("a0a1a2"), extra;
  Bytes macd() const {
    return cat({be(format, 2), be(version, 2), be(group, 2), be(suite, 2), be(key_share, 1), be(time, 8),
                be(hash.size(), 2), hash, be(app.size(), 1), app, extra});
  }
  Bytes body(const Stateless &srv) const {
    const Bytes cookie = cat({macd(), srv.mac(macd())});
    return cat({be(cookie.size(), 2), cookie});
  }
};

Bytes sha256(const Bytes &data) {
  unsigned char out[32];
  size_t outlen = 0;
  EXPECT_EQ(EVP_Q_digest(nullptr, "SHA2-256", nullptr, data.data(), data.size(), out, &outlen), 1);
  return Bytes(out, out + outlen);
}

TEST(StatelessCookie, WrittenFieldsAndMac) {
  Stateless srv;
  Bytes out;
  const uint64_t before = static_cast<uint64_t>(::time(nullptr));
  ASSERT_EQ(srv.construct(tls_construct_stoc_cookie, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST).ret, EXTRET_SENT);
  const uint64_t after = static_cast<uint64_t>(::time(nullptr));
  // type, extension length, cookie length, then the MAC'd part and the MAC
  ASSERT_GT(out.size(), 6u + 32u);
  EXPECT_EQ(hex_of(Bytes(out.begin(), out.begin() + 2)), "002c");
  const Bytes cookie(out.begin() + 6, out.end());
  EXPECT_EQ(cookie.size() + 2, static_cast<size_t>(out[2] << 8 | out[3]));
  EXPECT_EQ(cookie.size(), static_cast<size_t>(out[4] << 8 | out[5]));
  const Bytes macd(cookie.begin(), cookie.end() - 32);
  EXPECT_EQ(hex_of(Bytes(macd.begin(), macd.begin() + 9)), "0001030400171301" "01");
  uint64_t t = 0;
  for (size_t i = 9; i < 17; ++i) t = t << 8 | macd[i];
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  EXPECT_EQ(hex_of(Bytes(macd.begin() + 17, macd.end())),
            hex_of(cat({bytes("0020"), sha256(kHello1), bytes("03 a0a1a2")})));
  EXPECT_EQ(hex_of(Bytes(cookie.end() - 32, cookie.end())), hex_of(srv.mac(macd)));
}

TEST(StatelessCookie, WritingLimitsAndSettings) {
  Bytes out;
  for (size_t len : {size_t{0}, size_t{255}, size_t{256}}) {
    SCOPED_TRACE(len);
    app_cookie_len = len;
    Stateless srv;
    const auto o = srv.construct(tls_construct_stoc_cookie, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST);
    if (len <= 255)
      EXPECT_EQ(o.ret, EXTRET_SENT);
    else
      expect_refused(o, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  app_cookie_len = 3;
  {
    Stateless srv;
    SSL_CTX_set_stateless_cookie_generate_cb(srv.ctx(), nullptr);
    expect_refused(srv.construct(tls_construct_stoc_cookie, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST),
                   SSL_AD_INTERNAL_ERROR, SSL_R_NO_COOKIE_CALLBACK_SET);
  }
  {
    Stateless srv;
    srv->s3.flags &= ~TLS1_FLAGS_STATELESS;
    EXPECT_EQ(srv.construct(tls_construct_stoc_cookie, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST).ret,
              EXTRET_NOT_SENT);
  }
}

// Cookies that are refused or left aside before the transcript is touched.
TEST(StatelessCookie, ReadingChecks) {
  struct Case {
    const char *name;
    std::function<void(Fields &)> edit;
    std::function<void(Stateless &)> before;
    int alert;  // -1: ignored
    int reason;
  };
  const auto none = [](Stateless &) {};
  const std::vector<Case> cases = {
      {"format 2", [](Fields &f) { f.format = 2; }, none, -1, 0},
      {"older than 600 seconds", [](Fields &f) { f.time -= 601; }, none, -1, 0},
      {"from the future", [](Fields &f) { f.time += 60; }, none, -1, 0},
      {"TLS 1.2", [](Fields &f) { f.version = TLS1_2_VERSION; }, none, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_PROTOCOL_VERSION_NUMBER},
      {"group no longer chosen", [](Fields &f) { f.group = 29; }, none, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER},
      {"another suite", [](Fields &f) { f.suite = 0x1303; }, none, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER},
      {"a byte before the MAC", [](Fields &f) { f.extra = bytes("00"); }, none, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"the application refuses", [](Fields &) {},
       [](Stateless &s) { SSL_CTX_set_stateless_cookie_verify_cb(s.ctx(), refuse_cookie); }, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_COOKIE_MISMATCH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stateless srv;
    c.before(srv);
    Fields f;
    c.edit(f);
    const auto o = srv.parse(tls_parse_ctos_cookie, f.body(srv));
    if (c.alert == -1)
      expect_ok(o);
    else
      expect_refused(o, c.alert, c.reason);
    EXPECT_EQ(srv->hello_retry_request, SSL_HRR_NONE);
    EXPECT_EQ(srv->cookieok, 0);
  }

  // One changed byte anywhere breaks the MAC.
  Stateless srv0;
  const Bytes good = Fields().body(srv0);
  for (size_t i = 2; i < good.size(); i += 7) {
    SCOPED_TRACE(i);
    Stateless srv;
    Bytes bad = Fields().body(srv);
    bad[i] ^= 0x01;
    expect_refused(srv.parse(tls_parse_ctos_cookie, bad), SSL_AD_ILLEGAL_PARAMETER, SSL_R_COOKIE_MISMATCH);
  }
  {
    Stateless srv;
    expect_refused(srv.parse(tls_parse_ctos_cookie, cat({bytes("001f"), Bytes(31, 0)})), SSL_AD_DECODE_ERROR,
                   SSL_R_LENGTH_MISMATCH);
  }
  // Without a verification callback, or off the stateless path, a cookie
  // is not looked at.
  {
    Stateless srv;
    SSL_CTX_set_stateless_cookie_verify_cb(srv.ctx(), nullptr);
    expect_ok(srv.parse(tls_parse_ctos_cookie, bytes("ff")));
  }
  {
    Stateless srv;
    srv->s3.flags &= ~TLS1_FLAGS_STATELESS;
    expect_ok(srv.parse(tls_parse_ctos_cookie, bytes("ff")));
  }
}

// The framing's synthetic message_hash restarts the transcript; until it
// is built a valid cookie cannot be taken up.
bool synthetic_hash_built() {
  Stateless probe;
  const unsigned char hash[32] = {0};
  const bool built = ssl3_digest_cached_records(probe.get(), 0) == 1 &&
                     create_synthetic_message_hash(probe.get(), hash, sizeof hash, nullptr, 0) == 1;
  ERR_clear_error();
  return built;
}

// A cookie written by one server object is taken up by a fresh one: the
// transcript then holds the message_hash of the first ClientHello, the
// HelloRetryRequest as this server would have sent it, and the second
// ClientHello.
TEST(StatelessCookie, RoundTripRestartsTheTranscript) {
  if (!synthetic_hash_built()) GTEST_SKIP() << "waiting: create_synthetic_message_hash (issue 110)";
  Stateless a;
  Bytes ext;
  ASSERT_EQ(a.construct(tls_construct_stoc_cookie, &ext, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST).ret, EXTRET_SENT);
  const Bytes body(ext.begin() + 4, ext.end());

  // Server B shares A's context (and so its cookie key) and nothing else.
  SSL *b_ssl = SSL_new(a.ctx());
  ASSERT_NE(b_ssl, nullptr);
  SSL_CONNECTION *b = qtest::conn(b_ssl);
  BIO *mem = BIO_new(BIO_s_mem());
  SSL_set_bio(b_ssl, mem, mem);
  b->server = 1;
  b->version = TLS1_3_VERSION;
  b->s3.tmp.new_cipher = a->s3.tmp.new_cipher;
  b->s3.flags |= TLS1_FLAGS_STATELESS;
  b->s3.group_id = 23;
  b->tmp_session_id_len = 4;
  memcpy(b->tmp_session_id, "\x11\x22\x33\x44", 4);
  b->s3.handshake_buffer = BIO_new(BIO_s_mem());
  // The second ClientHello is the message being read.
  const Bytes hello2 = bytes("01000005 0303 c0ffee");
  b->init_buf = BUF_MEM_new();
  ASSERT_NE(BUF_MEM_grow(b->init_buf, hello2.size()), 0u);
  memcpy(b->init_buf->data, hello2.data(), hello2.size());
  b->init_num = hello2.size() - 4;
  b->message_size = b->init_num;  // as the message reader leaves them
  PACKET pkt;
  packet_buf_init(&pkt, body.data(), body.size());
  ASSERT_EQ(tls_parse_ctos_cookie(b, &pkt, EXT_CTX_CLIENT_HELLO, nullptr, 0), 1);
  EXPECT_EQ(b->hello_retry_request, SSL_HRR_PENDING);
  EXPECT_EQ(b->cookieok, 1);

  const Bytes cookie(body.begin() + 2, body.end());
  const Bytes exts = cat({bytes("002b 0002 0304 0033 0002 0017 002c"), be(cookie.size() + 2, 2), be(cookie.size(), 2),
                          cookie});
  const Bytes hrr_body = cat({bytes("0303 cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c"),
                              bytes("04 11223344 1301 00"), be(exts.size(), 2), exts});
  const Bytes transcript =
      cat({bytes("fe000020"), sha256(kHello1), bytes("02"), be(hrr_body.size(), 3), hrr_body, hello2});
  unsigned char hash[64];
  size_t hashlen = 0;
  ASSERT_EQ(ssl3_digest_cached_records(b, 1), 1);
  ASSERT_EQ(ssl_handshake_hash(b, hash, sizeof hash, &hashlen), 1);
  EXPECT_EQ(hex_of(Bytes(hash, hash + hashlen)), hex_of(sha256(transcript)));
  SSL_free(b_ssl);
}

}  // namespace
