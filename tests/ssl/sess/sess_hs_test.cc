// The handshake's session steps on hand-built connections and ClientHello
// records: the fresh session (timeouts, when it gets an id, what the id
// generator may answer) and the previous session a server resumes.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/time.h"
#include "include/korvane/sslerr.h"
#include "ssl/statem/extensions.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/support/fixed_rand.h"

namespace {

using qtest::Endpoint;
using qtest::session_with_id;
using qtest::take_reason;

// Each case builds its own Endpoint and sets every input before ssl_get_new_session runs. An old
// session is attached first, so the test also shows that making a new one replaces it and drops
// the connection's hold on it.
TEST(NewSession, TimeoutIdAndWhatTheConnectionTells) {
  struct Case {
    const char *what;
    const SSL_METHOD *(*method)();
    int flag;
    int ticket_expected;
    // The marker has to be negative because 0 is a case of its own: it is really set on the
    // context, and the session then gets 7200, not a timeout of nothing.
    long ctx_timeout;  // -1: the context's own
    long timeout;
    size_t id_length;
  };
  const Case cases[] = {
      {"TLS 1.2 server", tlsv1_2_server_method, 1, 0, -1, 7200, 32},
      {"the context's timeout", tlsv1_2_server_method, 1, 0, 100, 100, 32},
      {"context timeout 0: the method's", tlsv1_2_server_method, 1, 0, 0, 7200, 32},
      {"no id asked", tlsv1_2_server_method, 0, 0, -1, 7200, 0},
      {"ticket expected", tlsv1_2_server_method, 1, 1, -1, 7200, 0},
      {"TLS 1.3 makes its id later", tlsv1_3_server_method, 1, 0, -1, 7200, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Endpoint e(c.method());
    if (c.ctx_timeout >= 0) SSL_CTX_set_timeout(e.ctx, c.ctx_timeout);
    e.sc->ticket_expected = c.ticket_expected;
    // A connection flag, set as if the client had offered the extended master secret. The new
    // session must carry it on as SSL_SESS_FLAG_EXTMS, which a later resumption is checked
    // against.
    e.sc->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS;
    ASSERT_EQ(SSL_set_session_id_context(e.ssl, reinterpret_cast<const unsigned char *>("app"), 3), 1);
    SSL_SESSION *old = session_with_id(TLS1_2_VERSION, 1);
    // The connection takes a reference of its own here, so the count is 2 until
    // ssl_get_new_session gives that one back; the test still has to free the other.
    SSL_set_session(e.ssl, old);
    ASSERT_EQ(ssl_get_new_session(e.sc, c.flag), 1);
    EXPECT_EQ(old->references, 1) << "the previous session is released";
    SSL_SESSION_free(old);
    SSL_SESSION *s = e.sc->session;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SSL_SESSION_get_timeout(s), c.timeout);
    EXPECT_EQ(s->session_id_length, c.id_length);
    // A session straight from SSL_SESSION_new holds 1 here, so the 0 shows that the handshake step
    // sets the field itself.
    EXPECT_EQ(s->verify_result, 0);
    EXPECT_EQ(s->ssl_version, e.sc->version);
    EXPECT_EQ(s->flags & SSL_SESS_FLAG_EXTMS, SSL_SESS_FLAG_EXTMS);
    ASSERT_EQ(s->sid_ctx_length, 3u);
    EXPECT_EQ(memcmp(s->sid_ctx, "app", 3), 0);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// Generators that answer as the case needs.
int refuse(SSL *, unsigned char *, unsigned int *) { return 0; }
// Reports success with length 0, so the caller can only catch it by checking the length, not the
// return value.
int empty(SSL *, unsigned char *, unsigned int *len) {
  *len = 0;
  return 1;
}
// One more than the 32 bytes an id may have. Only the length is wrong: nothing is written to the
// id buffer, so the generator itself overruns nothing.
int too_long(SSL *, unsigned char *, unsigned int *len) {
  *len = 33;
  return 1;
}
// The id of session_with_id(…, 9).
int taken(SSL *, unsigned char *id, unsigned int *len) {
  // Must stay in step with session_with_id: first byte 9, thirty zeros, last byte 0xF6 (the
  // complement of 9). If the layouts drift apart, the id is no longer in the cache and the
  // conflict case stops conflicting.
  memset(id, 0, 32);
  id[0] = 9;
  id[31] = static_cast<unsigned char>(~9);
  *len = 32;
  return 1;
}

// All cases share one outcome (result 0, an internal-error alert, no session left on the
// connection) and differ only in the queued reason. The session with tag 9 is cached in each of
// them, though just the conflict case depends on it.
TEST(NewSession, GeneratorAnswersTheHandshakeRefuses) {
  struct Case {
    const char *what;
    GEN_SESSION_CB cb;
    bool on_context;
    int version;  // 0: the method's
    int reason;
  };
  const Case cases[] = {
      {"refused", refuse, false, 0, SSL_R_SSL_SESSION_ID_CALLBACK_FAILED},
      {"length 0", empty, false, 0, SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH},
      {"length 33", too_long, true, 0, SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH},
      {"an id already cached", taken, true, 0, SSL_R_SSL_SESSION_ID_CONFLICT},
      {"no such version", taken, false, 0x0200, SSL_R_UNSUPPORTED_SSL_VERSION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Endpoint e(tlsv1_2_server_method());
    SSL_SESSION *cached = session_with_id(TLS1_2_VERSION, 9);
    ASSERT_EQ(SSL_CTX_add_session(e.ctx, cached), 1);
    // The cache keeps its own reference, so the session stays findable after the test lets go.
    SSL_SESSION_free(cached);
    // Endpoint has already made the connection by now, so the on_context cases also need a
    // generator set late on the context to reach an existing connection.
    if (c.on_context)
      ASSERT_EQ(SSL_CTX_set_generate_session_id(e.ctx, c.cb), 1);
    else
      ASSERT_EQ(SSL_set_generate_session_id(e.ssl, c.cb), 1);
    // The generator in this case would answer a cached id, yet the expected reason is the
    // version's: the version has to be judged before an id is asked for.
    if (c.version != 0) e.sc->version = c.version;
    EXPECT_EQ(ssl_get_new_session(e.sc, 1), 0);
    EXPECT_EQ(take_reason(), c.reason);
    EXPECT_EQ(e.alert(), SSL_AD_INTERNAL_ERROR);
    EXPECT_EQ(e.sc->session, nullptr) << "the half-made session is gone";
  }
}

// With the random source stuck on 0xAB, every draw yields the same 32-byte id, which is already
// cached. The default generator must stop after ten draws instead of looping for ever.
TEST(NewSession, DefaultGeneratorGivesUpAfterTenCachedIds) {
  Endpoint e(tlsv1_2_server_method());
  qtest::FixedRand fixed;
  qtest::fixed_rand::set_constant(0xAB);
  unsigned char id[32];
  memset(id, 0xAB, sizeof id);
  SSL_SESSION *cached = SSL_SESSION_new();
  SSL_SESSION_set1_id(cached, id, 32);
  SSL_SESSION_set_protocol_version(cached, TLS1_2_VERSION);
  SSL_CTX_add_session(e.ctx, cached);
  SSL_SESSION_free(cached);
  // Reset only after the setup, so that the count covers nothing but the draws made by
  // ssl_get_new_session.
  qtest::fixed_rand::reset_draws();
  EXPECT_EQ(ssl_get_new_session(e.sc, 1), 0);
  EXPECT_EQ(qtest::fixed_rand::draws(), 10u);
  // Running out of attempts is reported as a generator failure, not as the conflict reason a
  // custom generator's cached id gets.
  EXPECT_EQ(take_reason(), SSL_R_SSL_SESSION_ID_CALLBACK_FAILED);
  // A stream that does not repeat itself gives a fresh id at once.
  qtest::fixed_rand::set_constant(-1);
  Endpoint f(tlsv1_2_server_method());
  qtest::fixed_rand::reset_draws();
  ASSERT_EQ(ssl_get_new_session(f.sc, 1), 1);
  EXPECT_EQ(qtest::fixed_rand::draws(), 1u);
  EXPECT_EQ(f.sc->session->session_id_length, 32u);
}

// What a server does with the session a ClientHello names.
struct PrevCase {
  const char *what;
  // 1 resumes, 0 goes on with a full handshake, and -1 ends the handshake with an alert.
  int result;
  int reason;  // 0: nothing queued
  int alert;   // -1: none sent
  // Runs after the session has entered the cache and before the lookup, so it changes the cached
  // object itself or the connection that asks.
  void (*arrange)(SSL_CONNECTION *s, SSL_SESSION *cached);
  // sessions_left also feeds the reference check: 1 means the cache still holds the session, 0
  // that the lookup removed it.
  long hits, timeouts, sessions_left;
};

const PrevCase kPrevCases[] = {
    {"resumed", 1, 0, -1, [](SSL_CONNECTION *, SSL_SESSION *) {}, 1, 0, 1},
    {"another id context: a full handshake", 0, 0, -1,
     [](SSL_CONNECTION *, SSL_SESSION *c) { SSL_SESSION_set1_id_context(c, reinterpret_cast<const unsigned char *>("other"), 5); },
     0, 0, 1},
    {"another version", 0, 0, -1, [](SSL_CONNECTION *s, SSL_SESSION *) { s->version = TLS1_1_VERSION; }, 0, 0, 1},
    {"peer checks without an id context", -1, SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED, SSL_AD_INTERNAL_ERROR,
     [](SSL_CONNECTION *s, SSL_SESSION *c) {
       // Both id contexts are emptied so that they still match. Were only one empty, the mismatch
       // would lead to a quiet full handshake, as in the case above, and the missing context would
       // never be reported.
       s->verify_mode = SSL_VERIFY_PEER;
       s->sid_ctx_length = 0;
       c->sid_ctx_length = 0;
     },
     0, 0, 1},
    {"expired", 0, 0, -1,
     [](SSL_CONNECTION *, SSL_SESSION *c) {
       // One nanosecond in the past. The expiry is written directly, leaving the timeout alone;
       // the lookup must count a timeout and drop the session from the cache.
       c->calc_timeout = krvn_time_now() - 1;
     },
     0, 1, 0},
    {"never expires", 1, 0, -1,
     [](SSL_CONNECTION *, SSL_SESSION *c) {
       // A plain sum would wrap: the creation time plus UINT64_MAX is the creation time minus 1,
       // already past. The saturating sum keeps the session resumable.
       c->timeout = UINT64_MAX;
       ssl_session_calculate_timeout(c);
     },
     1, 0, 1},
    {"made with the extended master secret, offered without", -1, SSL_R_INCONSISTENT_EXTMS,
     SSL_AD_ILLEGAL_PARAMETER, [](SSL_CONNECTION *, SSL_SESSION *c) { c->flags |= SSL_SESS_FLAG_EXTMS; }, 0, 0, 1},
    {"offered with the extended master secret, made without", 0, 0, -1,
     [](SSL_CONNECTION *s, SSL_SESSION *) { s->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS; }, 0, 0, 1},
};

class PrevSession : public ::testing::TestWithParam<PrevCase> {};

TEST_P(PrevSession, FromTheCache) {
  const PrevCase &c = GetParam();
  Endpoint e(tlsv1_2_server_method());
  static const unsigned char kApp[] = {'a', 'p', 'p'};
  SSL_set_session_id_context(e.ssl, kApp, 3);
  SSL_SESSION *cached = session_with_id(TLS1_2_VERSION, 4);
  SSL_SESSION_set1_id_context(cached, kApp, 3);
  // Neither the 1 of a new session nor the 0 of a fresh handshake, so finding it on the connection
  // later proves it was copied from the resumed session.
  cached->verify_result = 21;
  ASSERT_EQ(SSL_CTX_add_session(e.ctx, cached), 1);
  c.arrange(e.sc, cached);
  CLIENTHELLO_MSG hello{};
  // The id is copied from the cached session, so the lookup finds it and each refusal comes from a
  // later check, not from a miss.
  hello.session_id_len = cached->session_id_length;
  memcpy(hello.session_id, cached->session_id, cached->session_id_length);
  EXPECT_EQ(ssl_get_prev_session(e.sc, &hello), c.result);
  EXPECT_EQ(c.reason == 0 ? 0 : take_reason(), c.reason);
  EXPECT_EQ(e.alert(), c.alert);
  // Control 27 reads the hit count, 30 the timeouts and 20 the number of sessions cached. A
  // session that is found but refused counts as no hit.
  EXPECT_EQ(SSL_CTX_control(e.ctx, 27, 0, nullptr), c.hits);
  EXPECT_EQ(SSL_CTX_control(e.ctx, 30, 0, nullptr), c.timeouts);
  EXPECT_EQ(SSL_CTX_control(e.ctx, 20, 0, nullptr), c.sessions_left);
  if (c.result == 1) {
    EXPECT_EQ(e.sc->session, cached);
    EXPECT_EQ(e.sc->verify_result, 21);
    EXPECT_EQ(cached->references, 3) << "ours, the cache's and the connection's";
  } else {
    EXPECT_EQ(e.sc->session, nullptr);
    // With the session still cached the count is 2, the test's and the cache's; after expiry it is
    // 1, the test's alone. Anything higher is a leaked lookup reference.
    EXPECT_EQ(cached->references, c.sessions_left + 1) << "the lookup's reference is given back";
  }
  EXPECT_EQ(e.sc->ticket_expected, 0) << "a cached session does not ask for a ticket";
  SSL_SESSION_free(cached);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrevSession, ::testing::ValuesIn(kPrevCases));

TEST(PrevSessionPaths, NoIdNoLookupAndTls13UsesTheAttachedSession) {
  Endpoint e(tlsv1_2_server_method());
  CLIENTHELLO_MSG hello{};
  EXPECT_EQ(ssl_get_prev_session(e.sc, &hello), 0);
  EXPECT_EQ(SSL_CTX_control(e.ctx, 29, 0, nullptr), 0) << "no id, no miss";
  hello.session_id_len = 32;
  // An id no session has, so this lookup is a real miss and the counter moves from 0 to 1.
  hello.session_id[0] = 0x77;
  EXPECT_EQ(ssl_get_prev_session(e.sc, &hello), 0);
  EXPECT_EQ(SSL_CTX_control(e.ctx, 29, 0, nullptr), 1);

  // TLS 1.3: the session the pre-shared key attached is the candidate; one
  // refused is detached and a fresh ticket asked for. The ClientHello's
  // collected extensions carry neither PSK extension.
  RAW_EXTENSION raw[TLSEXT_IDX_num_builtins] = {};
  hello.pre_proc_exts = raw;
  hello.pre_proc_exts_len = TLSEXT_IDX_num_builtins;
  Endpoint t(tlsv1_3_server_method());
  // The version is the connection's own, so it cannot be why the session is refused. The id
  // context "x" set next is: this connection has none.
  SSL_SESSION *psk = session_with_id(t.sc->version, 5);
  SSL_SESSION_set1_id_context(psk, reinterpret_cast<const unsigned char *>("x"), 1);
  // The connection takes over the creation reference, and the up-ref gives the test one of its
  // own. Detaching must therefore leave exactly 1.
  t.sc->session = psk;
  SSL_SESSION_up_ref(psk);
  EXPECT_EQ(ssl_get_prev_session(t.sc, &hello), 0);
  EXPECT_EQ(t.sc->session, nullptr);
  EXPECT_EQ(t.sc->ticket_expected, 1);
  EXPECT_EQ(psk->references, 1);
  SSL_SESSION_free(psk);

  // The offer is read here: a broken psk_key_exchange_modes ends the
  // handshake before any session is looked at.
  Endpoint bad(tlsv1_3_server_method());
  const unsigned char modes[] = {0x02, 0x01};  // claims two modes, carries one
  // hello still points at raw, so filling this entry changes the offer the next call reads.
  packet_buf_init(&raw[TLSEXT_IDX_psk_kex_modes].data, modes, sizeof modes);
  raw[TLSEXT_IDX_psk_kex_modes].present = 1;
  raw[TLSEXT_IDX_psk_kex_modes].type = TLSEXT_TYPE_psk_kex_modes;
  EXPECT_EQ(ssl_get_prev_session(bad.sc, &hello), -1);
  EXPECT_EQ(bad.alert(), SSL_AD_DECODE_ERROR);
  EXPECT_EQ(take_reason(), SSL_R_BAD_EXTENSION);
}

}  // namespace
