// The session object: what a new one holds, the id and id-context limits,
// the expiry sum and the seconds conversion that must not wrap, and the
// two kinds of copy.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "include/internal/time.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using qtest::take_reason;

// The clock is read before the session is made, which gives the creation time a lower bound
// without fixing its exact value.
TEST(Session, NewIsUnverifiedWithItsOwnTimeout) {
  const KRVN_TIME before = krvn_time_now();
  SSL_SESSION *s = SSL_SESSION_new();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->verify_result, 1) << "unverified until the handshake says otherwise";
  EXPECT_EQ(SSL_SESSION_get_timeout(s), 304);
  // The same 304 seconds as stored: the field counts nanoseconds, while the public getter answers
  // in whole seconds.
  EXPECT_EQ(s->timeout, 304000000000u);
  EXPECT_EQ(s->ext.max_fragment_len_mode, 255);
  EXPECT_GE(s->time, before);
  EXPECT_EQ(s->calc_timeout, s->time + s->timeout);
  EXPECT_EQ(s->references, 1);
  EXPECT_EQ(SSL_SESSION_is_resumable(s), 0) << "neither id nor ticket";
  SSL_SESSION_free(s);
  SSL_SESSION_free(nullptr);
}

// Both setters keep the same contract, so one loop runs them through a table that pairs each with
// its getter and its own error reason.
TEST(Session, IdAndIdContextAtMost32Bytes) {
  struct Case {
    const char *what;
    int (*set)(SSL_SESSION *, const unsigned char *, unsigned int);
    const unsigned char *(*get)(const SSL_SESSION *, unsigned int *);
    int too_long;
  };
  const Case cases[] = {
      {"id", SSL_SESSION_set1_id, SSL_SESSION_get_id, SSL_R_SSL_SESSION_ID_TOO_LONG},
      {"id context", SSL_SESSION_set1_id_context, SSL_SESSION_get0_id_context, SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG},
  };
  unsigned char bytes[33];
  // The values run from 1 to 33, so any byte read back tells which position it came from.
  for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SSL_SESSION *s = SSL_SESSION_new();
    ASSERT_EQ(c.set(s, bytes, 32), 1);
    // The refused value starts with 2 where the stored one starts with 1, so even a partial write
    // would show in the comparison below.
    EXPECT_EQ(c.set(s, bytes + 1, 33), 0);
    EXPECT_EQ(take_reason(), c.too_long);
    unsigned int len = 0;
    const unsigned char *p = c.get(s, &len);
    ASSERT_EQ(len, 32u) << "a refused value leaves the old one";
    EXPECT_EQ(memcmp(p, bytes, 32), 0);
    // The session's own bytes, shortened in place.
    EXPECT_EQ(c.set(s, p + 2, 4), 1);
    // p pointed into the session's own buffer, at the values 3, 4, 5, 6. Moving bytes 2 to 5 down
    // to 0 to 3 overlaps, so the setter must copy in a way that allows for it.
    EXPECT_EQ(c.get(s, &len)[0], 3);
    EXPECT_EQ(len, 4u);
    SSL_SESSION_free(s);
  }
}

TEST(Session, ExpiryNeverWrapsToSoon) {
  // The sum saturates...
  SSL_SESSION *s = SSL_SESSION_new();
  // Adding a creation time of more than 5 ns passes the 64-bit limit; a wrapped sum would be a
  // small number, and the session would count as long expired.
  s->timeout = UINT64_MAX - 5;
  ssl_session_calculate_timeout(s);
  EXPECT_EQ(s->calc_timeout, UINT64_MAX);
  // ...and so does the conversion from seconds: 18446744073 s still fit
  // in nanoseconds, one second more does not.
  EXPECT_EQ(krvn::ssl::seconds_to_time(18446744073u), 18446744073000000000u);
  // 18446744074 times 10^9 is 18446744074000000000, above the largest 64-bit value
  // 18446744073709551615, so the result is pinned to that maximum.
  EXPECT_EQ(krvn::ssl::seconds_to_time(18446744074u), UINT64_MAX);
  // With a 4-byte long the literal does not fit the setters' parameter, so this part is compiled
  // in a form that does nothing there.
  if constexpr (sizeof(long) == 8) {
    // Where a long holds that many seconds, through the public setters.
    ASSERT_EQ(SSL_SESSION_set_timeout(s, 18446744074L), 1);
    EXPECT_EQ(s->timeout, UINT64_MAX);
    EXPECT_EQ(s->calc_timeout, UINT64_MAX) << "a session meant never to expire does not";
    SSL_CTX *ctx = SSL_CTX_new(tlsv1_2_server_method());
    SSL_CTX_set_timeout(ctx, 18446744074L);
    EXPECT_EQ(ctx->session_timeout, UINT64_MAX);
    SSL_CTX_free(ctx);
  }
  // A negative timeout is refused with 0, whereas the time setter below answers with the time it
  // set, and with 0 for a null session.
  EXPECT_EQ(SSL_SESSION_set_timeout(s, -1), 0);
  EXPECT_EQ(SSL_SESSION_set_time(s, 1000), 1000);
  EXPECT_EQ(SSL_SESSION_get_time(s), 1000);
  EXPECT_EQ(SSL_SESSION_set_time(nullptr, 1000), 0);
  EXPECT_EQ(SSL_SESSION_get_timeout(nullptr), 0);
  SSL_SESSION_free(s);
}

// Follows one peer certificate through two copies. SSL_SESSION_dup keeps the ticket and the
// not-resumable flag; ssl_session_dup with 0 drops both. Pointers are compared as well as
// contents, because a shared buffer would be freed twice.
TEST(Session, CopiesOwnEverythingAndTheTicketOnlyWhenAsked) {
  SSL_SESSION *src = qtest::session_with_id(TLS1_2_VERSION, 7);
  ASSERT_NE(src, nullptr);
  static const unsigned char kTicket[] = {1, 2, 3, 4, 5};
  static const unsigned char kAlpn[] = {'h', '2'};
  // The session frees its ticket, so it needs a heap block of its own and cannot be pointed at the
  // static array.
  src->ext.tick = static_cast<unsigned char *>(KRVN_memdup(kTicket, sizeof kTicket));
  src->ext.ticklen = sizeof kTicket;
  src->ext.tick_lifetime_hint = 600;
  src->master_key_length = 48;
  memset(src->master_key, 0x5A, 48);
  src->not_resumable = 1;
  X509 *peer = X509_new();
  // No reference is added: src takes over the one from X509_new, and the test keeps a bare pointer
  // just to watch the count. It goes from 1 to 2 and 3 with the copies.
  src->peer = peer;
  ASSERT_EQ(SSL_SESSION_set1_hostname(src, "example.test"), 1);
  ASSERT_EQ(SSL_SESSION_set1_alpn_selected(src, kAlpn, sizeof kAlpn), 1);
  ASSERT_EQ(SSL_SESSION_set1_ticket_appdata(src, "app", 3), 1);
  src->psk_identity = KRVN_strdup("client");

  SSL_SESSION *full = SSL_SESSION_dup(src);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->references, 1);
  EXPECT_EQ(peer->references, 2) << "the copy holds the peer by reference";
  EXPECT_NE(full->ext.hostname, src->ext.hostname);
  EXPECT_STREQ(SSL_SESSION_get0_hostname(full), "example.test");
  EXPECT_NE(full->ext.tick, src->ext.tick);
  ASSERT_EQ(SSL_SESSION_has_ticket(full), 1);
  EXPECT_EQ(memcmp(full->ext.tick, kTicket, sizeof kTicket), 0);
  EXPECT_EQ(SSL_SESSION_get_ticket_lifetime_hint(full), 600u);
  EXPECT_EQ(memcmp(full->master_key, src->master_key, 48), 0);
  EXPECT_STREQ(full->psk_identity, "client");
  EXPECT_EQ(full->not_resumable, 1) << "the public copy keeps the flag";
  const unsigned char *alpn = nullptr;
  size_t alpn_len = 0;
  SSL_SESSION_get0_alpn_selected(full, &alpn, &alpn_len);
  EXPECT_NE(alpn, src->ext.alpn_selected);
  EXPECT_EQ(alpn_len, sizeof kAlpn);

  // The ticket's lifetime hint goes with the ticket, and clearing the flag lets the copy be
  // resumed although src may not be.
  SSL_SESSION *handshake = ssl_session_dup(src, 0);
  ASSERT_NE(handshake, nullptr);
  EXPECT_EQ(SSL_SESSION_has_ticket(handshake), 0);
  EXPECT_EQ(handshake->ext.tick, nullptr);
  EXPECT_EQ(SSL_SESSION_get_ticket_lifetime_hint(handshake), 0u);
  EXPECT_EQ(handshake->not_resumable, 0);
  EXPECT_EQ(SSL_SESSION_is_resumable(handshake), 1) << "by its id";
  EXPECT_EQ(peer->references, 3);

  // The source goes first, while both copies are alive; they must not lean on anything it owned.
  SSL_SESSION_free(src);
  SSL_SESSION_free(full);
  EXPECT_EQ(peer->references, 1) << "each copy releases its own reference";
  // This frees the last reference to the certificate too, so peer must not be read after it.
  SSL_SESSION_free(handshake);
}

// The count goes 1, 2 when attached, 3 with get1, then back to 2 and 1. SSL_get0_current_session
// adds nothing, so its result must not be freed.
TEST(Session, ConnectionHoldsItsOwnReference) {
  qtest::Endpoint e(tlsv1_2_server_method());
  SSL_SESSION *s = qtest::session_with_id(TLS1_2_VERSION, 1);
  s->verify_result = 19;
  ASSERT_EQ(SSL_set_session(e.ssl, s), 1);
  EXPECT_EQ(s->references, 2);
  EXPECT_EQ(e.sc->verify_result, 19);
  EXPECT_EQ(SSL_get0_current_session(e.ssl), s);
  SSL_SESSION *got = SSL_get1_session(e.ssl);
  EXPECT_EQ(got, s);
  EXPECT_EQ(s->references, 3);
  SSL_SESSION_free(got);
  // Attaching null is how a session is detached; it succeeds and gives back the connection's
  // reference.
  ASSERT_EQ(SSL_set_session(e.ssl, nullptr), 1);
  EXPECT_EQ(s->references, 1);
  EXPECT_EQ(SSL_get0_current_session(e.ssl), nullptr);
  SSL_SESSION_free(s);
}

TEST(Session, TicketExtensionIsOneBlock) {
  qtest::Endpoint e(tlsv1_2_client_method());
  static const unsigned char kData[] = {9, 8, 7};
  ASSERT_EQ(SSL_set_session_ticket_ext(e.ssl, const_cast<unsigned char *>(kData), 3), 1);
  ASSERT_NE(e.sc->session_ticket, nullptr);
  EXPECT_EQ(e.sc->session_ticket->length, 3);
  // The data begins right behind the header, in the same allocation, so the two are released
  // together and data must never be freed by itself.
  EXPECT_EQ(e.sc->session_ticket->data, e.sc->session_ticket + 1);
  EXPECT_EQ(memcmp(e.sc->session_ticket->data, kData, 3), 0);
  // Null data overrides the given length: the call succeeds and leaves a header with length 0 and
  // no data, not a missing block.
  ASSERT_EQ(SSL_set_session_ticket_ext(e.ssl, nullptr, 3), 1);
  EXPECT_EQ(e.sc->session_ticket->length, 0);
  EXPECT_EQ(e.sc->session_ticket->data, nullptr);
  e.sc->version = SSL3_VERSION;
  EXPECT_EQ(SSL_set_session_ticket_ext(e.ssl, const_cast<unsigned char *>(kData), 3), 0) << "no tickets in SSL 3.0";
}

}  // namespace
