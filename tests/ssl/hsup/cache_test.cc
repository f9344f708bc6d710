// The cache after a handshake: the session is stored and offered to the
// application when the side's cache mode asks for it, and every 256th good
// handshake of the side clears the sessions that expired.
#include <gtest/gtest.h>

#include "ssl/ssl_hs_support.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

int g_offered = 0;
// What count_offer returns: 1 claims the session reference passed to the callback, 0 leaves the
// library to release it.
int g_keep = 0;
SSL *g_offered_by = nullptr;
int count_offer(SSL *ssl, SSL_SESSION *) {
  ++g_offered;
  g_offered_by = ssl;
  return g_keep;
}

// A connection of the side whose session was just negotiated, and an
// expired session in its context's cache.
struct Finished : qtest::Endpoint {
  explicit Finished(const SSL_METHOD *m, uint32_t mode) : Endpoint(m) {
    SSL_SESSION *s = qtest::session_with_id(TLS1_2_VERSION, 1);
    EXPECT_EQ(SSL_set_session(ssl, s), 1);
    // The connection took its own reference in SSL_set_session, so only the local one is dropped
    // here.
    SSL_SESSION_free(s);
    expired = qtest::session_with_id(TLS1_2_VERSION, 2, 32, 1);
    // A start time of 1000 seconds after the epoch is long past, so any flush finds this session
    // expired.
    SSL_SESSION_set_time(expired, 1000);
    ctx->session_cache_mode = mode;
    EXPECT_EQ(SSL_CTX_add_session(ctx, expired), 1);
    // The globals outlive each test and loop pass, so they restart here; g_keep does not, and a
    // test that depends on it sets it itself.
    g_offered = 0;
    g_offered_by = nullptr;
  }
  ~Finished() { SSL_SESSION_free(expired); }
  Finished(const Finished &) = delete;
  Finished &operator=(const Finished &) = delete;
  // A session's owner is the context whose cache holds it, so this needs no lookup that could
  // itself disturb the cache.
  bool cached(const SSL_SESSION *s) const { return s->owner == ctx; }
  // The test's own reference outlives a flush.
  SSL_SESSION *expired = nullptr;
};

// The flush is due when the low eight bits of the side's counter are all set: 255 and 511 qualify,
// 254 and 256 do not.
TEST(UpdateCache, EveryTwoHundredFiftySixthGoodConnectFlushes) {
  const struct {
    int good;
    bool flushed;
  } cases[] = {{254, false}, {255, true}, {256, false}, {511, true}};
  for (const auto &c : cases) {
    Finished f(TLS_any_version_client_method(), SSL_SESS_CACHE_CLIENT);
    f.ctx->stats.sess_connect_good = c.good;
    // At 255 this counter would call for a flush in every row, so reading it by mistake would fail
    // the 254 and 256 rows.
    f.ctx->stats.sess_accept_good = 255;  // the other side's counter is not read
    ssl_update_cache(f.sc, SSL_SESS_CACHE_MODE_CLIENT);
    EXPECT_EQ(!f.cached(f.expired), c.flushed) << c.good;
    EXPECT_TRUE(f.cached(f.sc->session)) << c.good;
  }
  // The count that flushed above, now with automatic clearing turned off: the expired session
  // stays.
  Finished f(TLS_any_version_client_method(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_AUTO_CLEAR);
  f.ctx->stats.sess_connect_good = 255;
  ssl_update_cache(f.sc, SSL_SESS_CACHE_MODE_CLIENT);
  EXPECT_TRUE(f.cached(f.expired));
}

TEST(UpdateCache, TheNewSessionCallbackKeepsItsReferenceOnlyWhenItSaysSo) {
  for (int keep : {0, 1}) {
    Finished f(TLS_any_version_client_method(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(f.ctx, count_offer);
    g_keep = keep;
    const int32_t before = f.sc->session->references;
    ssl_update_cache(f.sc, SSL_SESS_CACHE_MODE_CLIENT);
    EXPECT_EQ(g_offered, 1);
    EXPECT_EQ(g_offered_by, f.ssl);
    EXPECT_EQ(f.sc->session->references, before + keep);
    EXPECT_FALSE(f.cached(f.sc->session)) << "no internal store";
    // The callback claimed a reference but stored no pointer, so the test releases it here.
    if (keep != 0) SSL_SESSION_free(f.sc->session);
  }
}

TEST(UpdateCache, SessionsThatCannotBeFoundAgainAreLeftOut) {
  const struct {
    const char *what;
    uint32_t mode;
    int hit;
    bool verify_without_context;
    bool not_resumable;
  } cases[] = {
      {"the other side's mode", SSL_SESS_CACHE_CLIENT, 0, false, false},
      {"a resumed session", SSL_SESS_CACHE_SERVER, 1, false, false},
      {"verifying without a session id context", SSL_SESS_CACHE_SERVER, 0, true, false},
      {"not resumable", SSL_SESS_CACHE_SERVER, 0, false, true},
  };
  for (const auto &c : cases) {
    Finished f(TLS_any_version_server_method(), c.mode);
    SSL_CTX_sess_set_new_cb(f.ctx, count_offer);
    f.sc->hit = c.hit;
    // Without an id context only the row that also sets SSL_VERIFY_PEER is affected; the others
    // are left out for their own reason.
    f.sc->session->sid_ctx_length = 0;
    if (c.verify_without_context) f.sc->verify_mode = SSL_VERIFY_PEER;
    f.sc->session->not_resumable = c.not_resumable ? 1 : 0;
    ssl_update_cache(f.sc, SSL_SESS_CACHE_MODE_SERVER);
    EXPECT_FALSE(f.cached(f.sc->session)) << c.what;
    EXPECT_EQ(g_offered, 0) << c.what;
  }
  // The control case: the same empty id context with none of the four obstacles, so the session is
  // stored.
  Finished f(TLS_any_version_server_method(), SSL_SESS_CACHE_SERVER);
  f.sc->session->sid_ctx_length = 0;
  ssl_update_cache(f.sc, SSL_SESS_CACHE_MODE_SERVER);
  EXPECT_TRUE(f.cached(f.sc->session)) << "not verifying: cached";
}

}  // namespace
