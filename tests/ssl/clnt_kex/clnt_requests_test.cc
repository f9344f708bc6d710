// The client's reading of CertificateRequest, NewSessionTicket,
// HelloVerifyRequest and HelloRequest: what each stores and, for each
// refusal, the alert and reason.
#include <gtest/gtest.h>

#include "include/korvane/sslerr.h"
#include "ssl/d1_local.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"

namespace {

using namespace qtest::clnt_kex;

// The DTLS 1.2 clients below use this suite too.
constexpr const char *kSuite12 = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";

// A failed digest is reported but does not stop the caller, which then gets 32 bytes that match no
// real hash.
Bytes sha256(const Bytes &in) {
  Bytes out(32);
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), out.data(), &n, EVP_sha256(), nullptr), 1);
  return out;
}

// The starting session gets a hand-made four-byte id and a place in the context's cache, so that
// the test can see both the client's pointer and the cache entry change.
TEST(NewSessionTicket, Tls12TicketReplacesTheCachedSession) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kSuite12);
  c.ctx()->session_cache_mode = SSL_SESS_CACHE_CLIENT;
  SSL_SESSION *old = c->session;
  old->session_id_length = 4;
  memcpy(old->session_id, "\x01\x02\x03\x04", 4);
  ASSERT_EQ(SSL_CTX_add_session(c.ctx(), old), 1);
  // The count of one here gives the later count of zero its meaning: the entry was there and the
  // ticket took it out.
  ASSERT_EQ(lh_SSL_SESSION_num_items(c.ctx()->sessions), 1u);

  // an empty ticket changes nothing
  EXPECT_EQ(process(tls_process_new_session_ticket, c, {0, 0, 0, 0, 0, 0}), KRVN_PROCESS_CONTINUE_READING);
  EXPECT_EQ(c->session, old);

  const Bytes ticket = {'t', 'i', 'c', 'k', 'e', 't'};
  // The body is a four-byte lifetime, then the ticket behind a two-byte length. 0x1C20 is 28 * 256
  // + 32 = 7200 seconds, the hint expected below.
  EXPECT_EQ(process(tls_process_new_session_ticket, c, cat({{0, 0, 0x1C, 0x20}, prefixed(2, ticket)})),
            KRVN_PROCESS_CONTINUE_READING);
  SSL_SESSION *now = c->session;
  // From here on old serves only as an address to compare. It must not be read, since neither the
  // client nor the cache holds it any more.
  ASSERT_NE(now, old);
  EXPECT_EQ(lh_SSL_SESSION_num_items(c.ctx()->sessions), 0u);
  EXPECT_EQ(Bytes(now->ext.tick, now->ext.tick + now->ext.ticklen), ticket);
  EXPECT_EQ(now->ext.tick_lifetime_hint, 7200u);
  // A TLS 1.2 ticket message carries no age_add, so the field stays zero.
  EXPECT_EQ(now->ext.tick_age_add, 0u);
  // The new id is the 32-byte hash of the ticket, not the four bytes set above.
  EXPECT_EQ(Bytes(now->session_id, now->session_id + now->session_id_length), sha256(ticket));
  EXPECT_EQ(now->not_resumable, 0);
}

TEST(NewSessionTicket, LengthRefusals) {
  // A 1.2 body is lifetime (4), ticket length (2), ticket. A 1.3 body is lifetime (4), age_add
  // (4), nonce length (1), nonce, ticket length (2), ticket, extensions length (2). In the last
  // row the nonce claims 9 bytes and none follow.
  struct Row {
    const char *name;
    bool tls13;
    Bytes body;
  } const rows[] = {
      {"1.2: byte after the ticket", false, {0, 0, 0, 1, 0, 1, 'x', 0}},
      {"1.2: ticket beyond the body", false, {0, 0, 0, 1, 0, 2, 'x'}},
      {"1.2: no lifetime", false, {0, 0}},
      {"1.3: empty ticket", true, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"1.3: ticket beyond the body", true, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 4, 'x'}},
      {"1.3: nonce beyond the body", true, {0, 0, 0, 1, 0, 0, 0, 1, 9}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(r.tls13 ? tlsv1_3_client_method() : tlsv1_2_client_method(), r.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION,
             r.tls13 ? "TLS_AES_128_GCM_SHA256" : kSuite12);
    SSL_SESSION *old = c->session;
    EXPECT_EQ(process(tls_process_new_session_ticket, c, r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(c.alert(), SSL_AD_DECODE_ERROR);
    EXPECT_EQ(last_reason(), SSL_R_LENGTH_MISMATCH);
    // A refused message must leave the client on the session it had.
    EXPECT_EQ(c->session, old);
  }
}

TEST(CertificateRequest, Refusals) {
  // The second row holds one certificate type, then announces 4 bytes of signature algorithms and
  // gives 2. The reason is a column because a 1.3 extension block that overruns, 5 bytes announced
  // and 1 present, reports a different one.
  struct Row {
    const char *name;
    bool tls13;
    Bytes body;
    int reason;
  } const rows[] = {
      {"1.2: types beyond the body", false, {3, 1}, SSL_R_LENGTH_MISMATCH},
      {"1.2: signature algorithms beyond the body", false, {1, 1, 0, 4, 4, 1}, SSL_R_LENGTH_MISMATCH},
      {"1.3: context beyond the body", true, {2, 1}, SSL_R_LENGTH_MISMATCH},
      {"1.3: extensions beyond the body", true, {0, 0, 5, 0}, SSL_R_BAD_LENGTH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(r.tls13 ? tlsv1_3_client_method() : tlsv1_2_client_method(), r.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION,
             r.tls13 ? "TLS_AES_128_GCM_SHA256" : kSuite12);
    EXPECT_EQ(process(tls_process_certificate_request, c, r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(c.alert(), SSL_AD_DECODE_ERROR);
    EXPECT_EQ(last_reason(), r.reason);
    // The flag must stay clear, or the client would count a refused message as a request for its
    // certificate.
    EXPECT_EQ(c->s3.tmp.cert_req, 0);
  }
}

TEST(CertificateRequest, AfterCloseNotifyItIsReadAndDropped) {
  Client c(tlsv1_3_client_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  // Setting the flag by hand stands in for a close_notify already sent.
  c->shutdown |= SSL_SENT_SHUTDOWN;
  // The body is a one-byte context, 7, and an empty extension block. The null pha_context below
  // shows that the context was not kept.
  EXPECT_EQ(process(tls_process_certificate_request, c, {1, 7, 0, 0}), KRVN_PROCESS_FINISHED_READING);
  EXPECT_EQ(c->s3.tmp.cert_req, 0);
  EXPECT_EQ(c->pha_context, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(HelloVerifyRequest, CookieIsKeptAndTrailingBytesIgnored) {
  Client c(dtlsv1_2_client_method(), DTLS1_2_VERSION, kSuite12);
  ASSERT_NE(c->d1, nullptr);
  // The version bytes 0xFEFF mean DTLS 1.0, which a DTLS 1.2 client accepts here. The length 3
  // takes in "cky" and leaves 0xAA 0xBB over.
  EXPECT_EQ(process(dtls_process_hello_verify, c, {0xFE, 0xFF, 3, 'c', 'k', 'y', 0xAA, 0xBB}),
            KRVN_PROCESS_FINISHED_READING);
  EXPECT_EQ(Bytes(c->d1->cookie, c->d1->cookie + c->d1->cookie_len), (Bytes{'c', 'k', 'y'}));

  // The cookie claims 3 bytes and has 1.
  Client cut(dtlsv1_2_client_method(), DTLS1_2_VERSION, kSuite12);
  EXPECT_EQ(process(dtls_process_hello_verify, cut, {0xFE, 0xFF, 3, 'c'}), KRVN_PROCESS_ERROR);
  EXPECT_EQ(cut.alert(), SSL_AD_DECODE_ERROR);
  EXPECT_TRUE(queued(SSL_R_LENGTH_MISMATCH));
}

TEST(HelloRequest, NoRenegotiationAnswersWithAWarning) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kSuite12);
  SSL_set_options(c.ssl(), SSL_OP_NO_RENEGOTIATION);
  EXPECT_EQ(process(tls_process_hello_req, c, {}), KRVN_PROCESS_FINISHED_READING);
  // The first byte is the alert's level, the second its description. The handshake state must not
  // be in error afterwards, as a warning leaves the connection usable.
  EXPECT_EQ(c->s3.send_alert[0], SSL3_AL_WARNING);
  EXPECT_EQ(c->s3.send_alert[1], SSL_AD_NO_RENEGOTIATION);
  EXPECT_FALSE(krvn_statem_in_error(c.get()));

  // A HelloRequest has no body, so a single byte is refused, here without the option set.
  Client body(tlsv1_2_client_method(), TLS1_2_VERSION, kSuite12);
  EXPECT_EQ(process(tls_process_hello_req, body, {0}), KRVN_PROCESS_ERROR);
  EXPECT_EQ(body.alert(), SSL_AD_DECODE_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_LENGTH_MISMATCH);
}

}  // namespace
