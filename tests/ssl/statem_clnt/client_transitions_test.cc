// The client's transitions as tables of (state, version, connection
// settings, message) and what follows: the server messages it accepts in
// TLS 1.3, TLS 1.2 and DTLS, the message it writes next, the walk of all
// 54 states through every role function's "any other" row, the size
// limits, the construction selector, the work steps around early data and
// key changes, and its two small messages.
#include <cstring>
#include <set>

#include "tests/ssl/statem_clnt/statem_test_support.h"

namespace {

using namespace qtest;

// Picks the fixed-version method and the version number together, so that a case cannot combine
// two that disagree.
enum class Proto { kTls13, kTls12, kDtls };

// Connection settings a case may ask for.
enum : uint32_t {
  // Each flag is a bit of its own, so a row can join several with |. The Client constructor turns
  // them into connection fields before the row's state is set.
  kHit = 1 << 0,
  kTicket = 1 << 1,
  kStatus = 1 << 2,
  // Sets two things at once, the secret callback and a session ticket, because the resumption it
  // models is one by ticket that the callback vouches for.
  kSecretCb = 1 << 3,
  kQuic = 1 << 4,
  kPhaSent = 1 << 5,
  // Writes the same field as kPhaSent and is applied after it, so it wins if a row gives both.
  kPhaRequested = 1 << 6,
  kCloseSent = 1 << 7,
  kMiddlebox = 1 << 8,
  // This flag and the next two write the one early_data_state field, so a row should give at most
  // one of them; the last one applied would win. kEarlyAccepted is separate: it sets the status,
  // which holds the server's answer.
  kEarlyConnecting = 1 << 9,
  kEarlyWriteRetry = 1 << 10,
  kEarlyFinished = 1 << 11,
  kEarlyAccepted = 1 << 12,
  kHrrPending = 1 << 13,
  kRenegotiating = 1 << 14,
  kNpnSeen = 1 << 15,
  kSkipCertVerify = 1 << 16,
  // cert_req is 1 when the server asked for a certificate and the client has one, and 2 when it
  // asked and the client answers with an empty one. Both lead to a Certificate message, but after
  // 2 no CertificateVerify follows, since there is no key to prove.
  kCertReq1 = 1 << 17,
  kCertReq2 = 1 << 18,
  kKeyUpdatePending = 1 << 19,
};

// The suites stand for different rules on what the server may send. RSA needs a certificate first,
// PSK has none, and ECDHE cannot do without a key exchange message. With anonymous and SRP suites
// the server may not ask for a client certificate.
constexpr const char *kRsa = "TLS_RSA_WITH_AES_128_GCM_SHA256";
constexpr const char *kPsk = "TLS_PSK_WITH_AES_128_GCM_SHA256";
constexpr const char *kEcdhe = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";
constexpr const char *kAnon = "TLS_DH_anon_WITH_AES_128_GCM_SHA256";
constexpr const char *kSrp = "TLS_SRP_SHA_WITH_AES_128_CBC_SHA";
constexpr const char *kRsaPsk = "TLS_RSA_PSK_WITH_AES_128_GCM_SHA256";

// Touches none of its arguments: the transitions depend on a callback being set, not on a secret
// from it.
int session_secret(SSL *, void *, int *, KORVANE_STACK_OF(SSL_CIPHER) *, const SSL_CIPHER **, void *) { return 1; }

// Owns one connection brought to the settings of a table row. The handshake state is left to the
// test, which sets it after construction and before the call under test.
struct Client {
  KsConnection c;
  Client(Proto p, uint32_t flags, const char *suite)
      : c(p == Proto::kTls13   ? tlsv1_3_client_method()
          : p == Proto::kTls12 ? tlsv1_2_client_method()
                               : dtlsv1_2_client_method(),
          p == Proto::kTls13 ? TLS1_3_VERSION : p == Proto::kTls12 ? TLS1_2_VERSION : DTLS1_2_VERSION) {
    SSL_CONNECTION *s = c.get();
    // TLS 1.3 suites and the older ones are not interchangeable, so a row without a suite gets one
    // that fits its version.
    c.use_suite(suite != nullptr ? suite : (p == Proto::kTls13 ? "TLS_AES_128_GCM_SHA256" : kRsa));
    s->hit = (flags & kHit) != 0 ? 1 : 0;
    s->ticket_expected = (flags & kTicket) != 0 ? 1 : 0;
    s->ext.status_expected = (flags & kStatus) != 0 ? 1 : 0;
    if ((flags & kSecretCb) != 0) {
      s->session_secret_cb = session_secret;
      // One byte is enough, since only the presence of a ticket matters here. It comes from the
      // library's allocator because it then belongs to the session.
      s->session->ext.tick = static_cast<unsigned char *>(KRVN_malloc(1));
      s->session->ext.ticklen = 1;
    }
    if ((flags & kQuic) != 0) s->s3.flags |= TLS1_FLAGS_QUIC;
    if ((flags & kPhaSent) != 0) s->post_handshake_auth = SSL_PHA_EXT_SENT;
    if ((flags & kPhaRequested) != 0) s->post_handshake_auth = SSL_PHA_REQUESTED;
    if ((flags & kCloseSent) != 0) s->shutdown |= SSL_SENT_SHUTDOWN;
    // The option is cleared explicitly when the flag is absent. A new connection may have it on by
    // default, and the rows without the flag expect no extra ChangeCipherSpec.
    if ((flags & kMiddlebox) != 0)
      s->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    else
      s->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    if ((flags & kEarlyConnecting) != 0) s->early_data_state = SSL_EARLY_DATA_CONNECTING;
    if ((flags & kEarlyWriteRetry) != 0) s->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
    if ((flags & kEarlyFinished) != 0) s->early_data_state = SSL_EARLY_DATA_FINISHED_WRITING;
    if ((flags & kEarlyAccepted) != 0) s->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
    if ((flags & kHrrPending) != 0) s->hello_retry_request = SSL_HRR_PENDING;
    s->renegotiate = (flags & kRenegotiating) != 0 ? 1 : 0;
    s->s3.npn_seen = (flags & kNpnSeen) != 0 ? 1 : 0;
    if ((flags & kSkipCertVerify) != 0) s->s3.flags |= TLS1_FLAGS_SKIP_CERT_VERIFY;
    s->s3.tmp.cert_req = (flags & kCertReq1) != 0 ? 1 : (flags & kCertReq2) != 0 ? 2 : 0;
    // -1 stands for no KeyUpdate waiting. 0 would not do, since it is itself a kind of KeyUpdate,
    // one that does not ask the peer to update as well.
    s->key_update = (flags & kKeyUpdatePending) != 0 ? 1 : -1;
    // Streams for the flushes and the dropped-record flags.
    SSL_set_bio(&s->ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    // Drops whatever the set-up left on the error queue, so that a reason found later comes from
    // the call under test.
    ERR_clear_error();
  }
  SSL_CONNECTION *operator->() const { return c.get(); }
  SSL_CONNECTION *get() const { return c.get(); }
};

// Cannot be mistaken for a state, as states count up from 0.
constexpr int kRefused = -1;
const Refusal kUnexpected = {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE};
const Refusal kInternal = {SSL_AD_INTERNAL_ERROR, common(ERR_R_INTERNAL_ERROR)};

struct ReadCase {
  const char *what;
  Proto proto;
  int state;
  uint32_t flags;
  // Null takes the default of the Client constructor: an AES-128-GCM suite with RSA key exchange
  // below TLS 1.3.
  const char *suite;
  int mt;
  int next;  // kRefused: unexpected_message
};

// A row asks whether one message may follow one state under the given settings. Neighbouring rows
// often differ in a single point, which pins down what decides: the same status message after the
// certificate is accepted with kStatus and refused without it.
TEST(ClientReadTransition, WhichServerMessageMayComeNext) {
  // ChangeCipherSpec is not a handshake message and has no handshake type. This pseudo type lets
  // it pass through the same transition function as the real messages.
  constexpr int kCcs = SSL3_MT_CHANGE_CIPHER_SPEC;
  // Announced messages are not all treated alike. An announced certificate status may be left out,
  // so a CertificateRequest is accepted in its place. An announced ticket may not: in a resumed
  // handshake with kTicket, a ChangeCipherSpec straight after the ServerHello is refused.
  const ReadCase cases[] = {
      // TLS 1.2 and before the version is known.
      {"hello answered", Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, 0, nullptr, SSL3_MT_SERVER_HELLO,
       KRVN_HS_CR_SERVER_HELLO},
      {"cookie request over TLS", Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, 0, nullptr, DTLS1_MT_HELLO_VERIFY_REQUEST,
       kRefused},
      {"cookie request over DTLS", Proto::kDtls, KRVN_HS_CW_CLIENT_HELLO, 0, nullptr, DTLS1_MT_HELLO_VERIFY_REQUEST,
       KRVN_HS_CR_HELLO_VERIFY_REQUEST},
      {"DTLS cookie request after ServerHello", Proto::kDtls, KRVN_HS_CR_SERVER_HELLO, 0, nullptr,
       DTLS1_MT_HELLO_VERIFY_REQUEST, KRVN_HS_CR_HELLO_VERIFY_REQUEST},
      {"hello after early data", Proto::kTls12, KRVN_HS_EARLY_DATA, 0, nullptr, SSL3_MT_SERVER_HELLO,
       KRVN_HS_CR_SERVER_HELLO},
      {"RSA: certificate", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kRsa, SSL3_MT_CERTIFICATE,
       KRVN_HS_CR_CERTIFICATE},
      {"RSA: key exchange before certificate", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kRsa,
       SSL3_MT_SERVER_KEY_EXCHANGE, kRefused},
      {"PSK: key exchange optional, sent", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kPsk,
       SSL3_MT_SERVER_KEY_EXCHANGE, KRVN_HS_CR_KEY_EXCHANGE},
      {"PSK: key exchange optional, left out", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kPsk, SSL3_MT_SERVER_DONE,
       KRVN_HS_CR_SERVER_DONE},
      {"PSK: certificate request", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kPsk, SSL3_MT_CERTIFICATE_REQUEST,
       kRefused},
      {"RSA-PSK: key exchange optional", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, 0, kRsaPsk, SSL3_MT_SERVER_DONE,
       KRVN_HS_CR_SERVER_DONE},
      {"ECDHE: key exchange left out", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, 0, kEcdhe, SSL3_MT_SERVER_DONE,
       kRefused},
      {"ECDHE: key exchange", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, 0, kEcdhe, SSL3_MT_SERVER_KEY_EXCHANGE,
       KRVN_HS_CR_KEY_EXCHANGE},
      {"status announced", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, kStatus, kRsa, SSL3_MT_CERTIFICATE_STATUS,
       KRVN_HS_CR_CERTIFICATE_STATUS},
      {"status not announced", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, 0, kRsa, SSL3_MT_CERTIFICATE_STATUS, kRefused},
      {"announced status left out", Proto::kTls12, KRVN_HS_CR_CERTIFICATE, kStatus, kRsa,
       SSL3_MT_CERTIFICATE_REQUEST, KRVN_HS_CR_CERTIFICATE_REQUEST},
      {"after status", Proto::kTls12, KRVN_HS_CR_CERTIFICATE_STATUS, kStatus, kRsa, SSL3_MT_SERVER_DONE,
       KRVN_HS_CR_SERVER_DONE},
      {"ECDHE: request after key exchange", Proto::kTls12, KRVN_HS_CR_KEY_EXCHANGE, 0, kEcdhe,
       SSL3_MT_CERTIFICATE_REQUEST, KRVN_HS_CR_CERTIFICATE_REQUEST},
      {"anonymous: request", Proto::kTls12, KRVN_HS_CR_KEY_EXCHANGE, 0, kAnon, SSL3_MT_CERTIFICATE_REQUEST, kRefused},
      {"SRP: request", Proto::kTls12, KRVN_HS_CR_KEY_EXCHANGE, 0, kSrp, SSL3_MT_CERTIFICATE_REQUEST, kRefused},
      {"done after request", Proto::kTls12, KRVN_HS_CR_CERTIFICATE_REQUEST, 0, kRsa, SSL3_MT_SERVER_DONE,
       KRVN_HS_CR_SERVER_DONE},
      {"second request", Proto::kTls12, KRVN_HS_CR_CERTIFICATE_REQUEST, 0, kRsa, SSL3_MT_CERTIFICATE_REQUEST,
       kRefused},
      {"resumed with a ticket", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, kHit | kTicket, kRsa,
       SSL3_MT_NEWSESSION_TICKET, KRVN_HS_CR_SESSION_TICKET},
      {"resumed, announced ticket left out", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, kHit | kTicket, kRsa, kCcs,
       kRefused},
      {"resumed", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, kHit, kRsa, kCcs, KRVN_HS_CR_CHANGE_CIPHER_SPEC},
      {"ticket resumption the callback vouches for", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, kSecretCb, kRsa, kCcs,
       KRVN_HS_CR_CHANGE_CIPHER_SPEC},
      {"ticket resumption without the callback", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kRsa, kCcs, kRefused},
      {"ticket after own Finished", Proto::kTls12, KRVN_HS_CW_FINISHED, kTicket, kRsa, SSL3_MT_NEWSESSION_TICKET,
       KRVN_HS_CR_SESSION_TICKET},
      {"no ticket after own Finished", Proto::kTls12, KRVN_HS_CW_FINISHED, 0, kRsa, kCcs,
       KRVN_HS_CR_CHANGE_CIPHER_SPEC},
      {"ChangeCipherSpec after ticket", Proto::kTls12, KRVN_HS_CR_SESSION_TICKET, 0, kRsa, kCcs,
       KRVN_HS_CR_CHANGE_CIPHER_SPEC},
      {"Finished after ChangeCipherSpec", Proto::kTls12, KRVN_HS_CR_CHANGE_CIPHER_SPEC, 0, kRsa, SSL3_MT_FINISHED,
       KRVN_HS_CR_FINISHED},
      {"HelloRequest", Proto::kTls12, KRVN_HS_OK, 0, kRsa, SSL3_MT_HELLO_REQUEST, KRVN_HS_CR_HELLO_REQUEST},
      {"TLS 1.2 KeyUpdate", Proto::kTls12, KRVN_HS_OK, 0, kRsa, SSL3_MT_KEY_UPDATE, kRefused},
      // TLS 1.3.
      {"encrypted extensions", Proto::kTls13, KRVN_HS_CR_SERVER_HELLO, 0, nullptr, SSL3_MT_ENCRYPTED_EXTENSIONS,
       KRVN_HS_CR_ENCRYPTED_EXTENSIONS},
      {"1.3 certificate straight after ServerHello", Proto::kTls13, KRVN_HS_CR_SERVER_HELLO, 0, nullptr,
       SSL3_MT_CERTIFICATE, kRefused},
      {"1.3 request", Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, 0, nullptr, SSL3_MT_CERTIFICATE_REQUEST,
       KRVN_HS_CR_CERTIFICATE_REQUEST},
      {"1.3 certificate", Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, 0, nullptr, SSL3_MT_CERTIFICATE,
       KRVN_HS_CR_CERTIFICATE},
      {"1.3 full handshake Finished too early", Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, 0, nullptr,
       SSL3_MT_FINISHED, kRefused},
      {"1.3 resumed Finished", Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, kHit, nullptr, SSL3_MT_FINISHED,
       KRVN_HS_CR_FINISHED},
      {"1.3 resumed certificate", Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, kHit, nullptr, SSL3_MT_CERTIFICATE,
       kRefused},
      {"1.3 certificate after request", Proto::kTls13, KRVN_HS_CR_CERTIFICATE_REQUEST, 0, nullptr,
       SSL3_MT_CERTIFICATE, KRVN_HS_CR_CERTIFICATE},
      {"1.3 verify", Proto::kTls13, KRVN_HS_CR_CERTIFICATE, 0, nullptr, SSL3_MT_CERTIFICATE_VERIFY,
       KRVN_HS_CR_CERTIFICATE_VERIFY},
      {"1.3 Finished", Proto::kTls13, KRVN_HS_CR_CERTIFICATE_VERIFY, 0, nullptr, SSL3_MT_FINISHED,
       KRVN_HS_CR_FINISHED},
      {"1.3 ticket", Proto::kTls13, KRVN_HS_OK, 0, nullptr, SSL3_MT_NEWSESSION_TICKET, KRVN_HS_CR_SESSION_TICKET},
      {"1.3 key update", Proto::kTls13, KRVN_HS_OK, 0, nullptr, SSL3_MT_KEY_UPDATE, KRVN_HS_CR_KEY_UPDATE},
      {"1.3 key update over QUIC", Proto::kTls13, KRVN_HS_OK, kQuic, nullptr, SSL3_MT_KEY_UPDATE, kRefused},
      {"1.3 request without post_handshake_auth", Proto::kTls13, KRVN_HS_OK, 0, nullptr, SSL3_MT_CERTIFICATE_REQUEST,
       kRefused},
      {"1.3 HelloRequest", Proto::kTls13, KRVN_HS_OK, 0, nullptr, SSL3_MT_HELLO_REQUEST, kRefused},
  };
  for (const ReadCase &k : cases) {
    SCOPED_TRACE(k.what);
    Client c(k.proto, k.flags, k.suite);
    c->statem.hand_state = k.state;
    const int ok = krvn_statem_client_read_transition(c.get(), k.mt);
    if (k.next == kRefused) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(qtest::refusal(c.get()), kUnexpected);
      // A refused message must not move the state, even though the handshake has failed.
      EXPECT_EQ(c->statem.hand_state, k.state);
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(c->statem.hand_state, k.next);
      // The pair -2 and 0 stands for no alert and no error. A transition that returned 1 but had
      // raised an alert would be caught here.
      EXPECT_EQ(qtest::refusal(c.get()), (Refusal{-2, 0}));
    }
  }
}

// kSecretCb alone leaves hit at 0, so the 1 comes from the transition itself. The client learns of
// this kind of resumption only when a ChangeCipherSpec follows the ServerHello directly, and later
// steps that look at hit depend on its being set here.
TEST(ClientReadTransition, TicketResumptionMarksTheConnectionResumed) {
  Client c(Proto::kTls12, kSecretCb, kRsa);
  c->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
  ASSERT_EQ(krvn_statem_client_read_transition(c.get(), SSL3_MT_CHANGE_CIPHER_SPEC), 1);
  EXPECT_EQ(c->hit, 1);
}

// A datagram ChangeCipherSpec out of place is dropped and the read goes
// on; over TLS it ends the handshake.
TEST(ClientReadTransition, StrayChangeCipherSpecDroppedOnlyInDtls) {
  Client d(Proto::kDtls, 0, kRsa);
  d->statem.hand_state = KRVN_HS_CR_SERVER_DONE;
  // Stands for the one byte of the ChangeCipherSpec already read. It has to go back to 0, or the
  // next message would be taken to have begun.
  d->init_num = 1;
  // The drop returns 0 just like a refusal. What tells them apart is the missing alert, together
  // with the reading state and the retry flags checked below.
  EXPECT_EQ(krvn_statem_client_read_transition(d.get(), SSL3_MT_CHANGE_CIPHER_SPEC), 0);
  EXPECT_EQ(qtest::refusal(d.get()), (Refusal{-2, 0}));
  EXPECT_EQ(d->rwstate, SSL_READING);
  EXPECT_EQ(d->init_num, 0u);
  BIO *rbio = SSL_get_rbio(&d->ssl);
  // With the retry flags set the drop looks like a read that found no data, so the caller tries
  // again and does not take it for a failed connection.
  EXPECT_NE(BIO_should_read(rbio), 0);
  EXPECT_NE(BIO_should_retry(rbio), 0);

  Client t(Proto::kTls12, 0, kRsa);
  t->statem.hand_state = KRVN_HS_CR_SERVER_DONE;
  EXPECT_EQ(krvn_statem_client_read_transition(t.get(), SSL3_MT_CHANGE_CIPHER_SPEC), 0);
  EXPECT_EQ(qtest::refusal(t.get()), kUnexpected);
}

struct WriteCase {
  const char *what;
  Proto proto;
  int state;
  uint32_t flags;
  // CONTINUE means that the state has moved and there is more to do; FINISHED hands over to
  // reading. In the FINISHED rows nothing moves, so their next state repeats the starting one.
  int result;
  int next;  // the state after WTRAN_CONTINUE
};

// The rows for early data and HelloRetryRequest use kTls12 although both belong to TLS 1.3. Until
// the ServerHello settles the version, the client follows the general write rules and not those of
// TLS 1.3, and a TLS 1.2 connection takes that same path.
TEST(ClientWriteTransition, WhatTheClientWritesNext) {
  constexpr int kCont = KRVN_WTRAN_CONTINUE;
  constexpr int kFin = KRVN_WTRAN_FINISHED;
  // In middlebox mode the ChangeCipherSpec goes out once. A client that sent it with its early
  // data goes from a HelloRetryRequest straight to the second hello. One that sent it before the
  // second hello (kHrrPending) goes from the server's Finished straight to its own. Without
  // either, the server's Finished is answered with the ChangeCipherSpec first.
  const WriteCase cases[] = {
      {"established, server speaks", Proto::kTls12, KRVN_HS_OK, 0, kFin, KRVN_HS_OK},
      {"own renegotiation", Proto::kTls12, KRVN_HS_OK, kRenegotiating, kCont, KRVN_HS_CW_CLIENT_HELLO},
      {"first hello", Proto::kTls12, KRVN_HS_BEFORE, 0, kCont, KRVN_HS_CW_CLIENT_HELLO},
      {"hello with cookie", Proto::kDtls, KRVN_HS_CR_HELLO_VERIFY_REQUEST, 0, kCont, KRVN_HS_CW_CLIENT_HELLO},
      {"hello written", Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, 0, kFin, KRVN_HS_CW_CLIENT_HELLO},
      {"early data, middlebox", Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, kEarlyConnecting | kMiddlebox, kCont,
       KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"early data", Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, kEarlyConnecting, kCont, KRVN_HS_EARLY_DATA},
      {"early data paused", Proto::kTls12, KRVN_HS_EARLY_DATA, 0, kFin, KRVN_HS_EARLY_DATA},
      {"after HelloRetryRequest, middlebox", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, kMiddlebox, kCont,
       KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"after HelloRetryRequest, ChangeCipherSpec sent with early data", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO,
       kMiddlebox | kEarlyFinished, kCont, KRVN_HS_CW_CLIENT_HELLO},
      {"after HelloRetryRequest", Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 0, kCont, KRVN_HS_CW_CLIENT_HELLO},
      {"server done, no request", Proto::kTls12, KRVN_HS_CR_SERVER_DONE, 0, kCont, KRVN_HS_CW_KEY_EXCHANGE},
      {"server done, request without certificate", Proto::kTls12, KRVN_HS_CR_SERVER_DONE, kCertReq2, kCont,
       KRVN_HS_CW_CERTIFICATE},
      {"certificate", Proto::kTls12, KRVN_HS_CW_CERTIFICATE, kCertReq1, kCont, KRVN_HS_CW_KEY_EXCHANGE},
      {"key exchange, certificate sent", Proto::kTls12, KRVN_HS_CW_KEY_EXCHANGE, kCertReq1, kCont,
       KRVN_HS_CW_CERTIFICATE_VERIFY},
      {"key exchange, empty certificate", Proto::kTls12, KRVN_HS_CW_KEY_EXCHANGE, kCertReq2, kCont,
       KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"key exchange, verify skipped", Proto::kTls12, KRVN_HS_CW_KEY_EXCHANGE, kCertReq1 | kSkipCertVerify, kCont,
       KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"verify", Proto::kTls12, KRVN_HS_CW_CERTIFICATE_VERIFY, 0, kCont, KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"ChangeCipherSpec before second hello", Proto::kTls12, KRVN_HS_CW_CHANGE_CIPHER_SPEC, kHrrPending, kCont,
       KRVN_HS_CW_CLIENT_HELLO},
      {"ChangeCipherSpec before early data", Proto::kTls12, KRVN_HS_CW_CHANGE_CIPHER_SPEC, kEarlyConnecting, kCont,
       KRVN_HS_EARLY_DATA},
      {"ChangeCipherSpec, next protocol", Proto::kTls12, KRVN_HS_CW_CHANGE_CIPHER_SPEC, kNpnSeen, kCont,
       KRVN_HS_CW_NEXT_PROTO},
      {"DTLS ChangeCipherSpec, no next protocol", Proto::kDtls, KRVN_HS_CW_CHANGE_CIPHER_SPEC, kNpnSeen, kCont,
       KRVN_HS_CW_FINISHED},
      {"ChangeCipherSpec", Proto::kTls12, KRVN_HS_CW_CHANGE_CIPHER_SPEC, 0, kCont, KRVN_HS_CW_FINISHED},
      {"next protocol", Proto::kTls12, KRVN_HS_CW_NEXT_PROTO, 0, kCont, KRVN_HS_CW_FINISHED},
      {"Finished, resumed", Proto::kTls12, KRVN_HS_CW_FINISHED, kHit, kCont, KRVN_HS_OK},
      {"Finished, server's turn", Proto::kTls12, KRVN_HS_CW_FINISHED, 0, kFin, KRVN_HS_CW_FINISHED},
      {"server Finished, resumed", Proto::kTls12, KRVN_HS_CR_FINISHED, kHit, kCont, KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"server Finished", Proto::kTls12, KRVN_HS_CR_FINISHED, 0, kCont, KRVN_HS_OK},
      {"HelloRequest declined", Proto::kTls12, KRVN_HS_CR_HELLO_REQUEST, 0, kCont, KRVN_HS_OK},
      // TLS 1.3.
      {"post-handshake request", Proto::kTls13, KRVN_HS_CR_CERTIFICATE_REQUEST, kPhaRequested, kCont,
       KRVN_HS_CW_CERTIFICATE},
      {"request after close_notify", Proto::kTls13, KRVN_HS_CR_CERTIFICATE_REQUEST, kCloseSent, kCont, KRVN_HS_OK},
      {"1.3 Finished with early data", Proto::kTls13, KRVN_HS_CR_FINISHED, kEarlyWriteRetry | kMiddlebox, kCont,
       KRVN_HS_PENDING_EARLY_DATA_END},
      {"1.3 Finished, middlebox", Proto::kTls13, KRVN_HS_CR_FINISHED, kMiddlebox, kCont,
       KRVN_HS_CW_CHANGE_CIPHER_SPEC},
      {"1.3 Finished, middlebox after HelloRetryRequest", Proto::kTls13, KRVN_HS_CR_FINISHED,
       kMiddlebox | kHrrPending, kCont, KRVN_HS_CW_FINISHED},
      {"1.3 Finished, certificate asked for", Proto::kTls13, KRVN_HS_CR_FINISHED, kCertReq1, kCont,
       KRVN_HS_CW_CERTIFICATE},
      {"early data accepted", Proto::kTls13, KRVN_HS_PENDING_EARLY_DATA_END, kEarlyAccepted, kCont,
       KRVN_HS_CW_END_OF_EARLY_DATA},
      {"early data rejected", Proto::kTls13, KRVN_HS_PENDING_EARLY_DATA_END, 0, kCont, KRVN_HS_CW_FINISHED},
      {"EndOfEarlyData, certificate asked for", Proto::kTls13, KRVN_HS_CW_END_OF_EARLY_DATA, kCertReq2, kCont,
       KRVN_HS_CW_CERTIFICATE},
      {"1.3 ChangeCipherSpec", Proto::kTls13, KRVN_HS_CW_CHANGE_CIPHER_SPEC, 0, kCont, KRVN_HS_CW_FINISHED},
      {"1.3 certificate", Proto::kTls13, KRVN_HS_CW_CERTIFICATE, kCertReq1, kCont, KRVN_HS_CW_CERTIFICATE_VERIFY},
      {"1.3 empty certificate", Proto::kTls13, KRVN_HS_CW_CERTIFICATE, kCertReq2, kCont, KRVN_HS_CW_FINISHED},
      {"1.3 verify", Proto::kTls13, KRVN_HS_CW_CERTIFICATE_VERIFY, 0, kCont, KRVN_HS_CW_FINISHED},
      {"1.3 key update read", Proto::kTls13, KRVN_HS_CR_KEY_UPDATE, 0, kCont, KRVN_HS_OK},
      {"1.3 key update written", Proto::kTls13, KRVN_HS_CW_KEY_UPDATE, 0, kCont, KRVN_HS_OK},
      {"1.3 ticket read", Proto::kTls13, KRVN_HS_CR_SESSION_TICKET, 0, kCont, KRVN_HS_OK},
      {"1.3 own Finished", Proto::kTls13, KRVN_HS_CW_FINISHED, 0, kCont, KRVN_HS_OK},
      {"1.3 key update pending", Proto::kTls13, KRVN_HS_OK, kKeyUpdatePending, kCont, KRVN_HS_CW_KEY_UPDATE},
      {"1.3 established", Proto::kTls13, KRVN_HS_OK, 0, kFin, KRVN_HS_OK},
  };
  for (const WriteCase &k : cases) {
    SCOPED_TRACE(k.what);
    // The default suite serves for the whole table, since none of these choices turns on the
    // suite.
    Client c(k.proto, k.flags, nullptr);
    c->statem.hand_state = k.state;
    EXPECT_EQ(krvn_statem_client_write_transition(c.get()), k.result);
    // Compared for FINISHED as well, where it shows that the state did not move.
    EXPECT_EQ(c->statem.hand_state, k.next);
    EXPECT_EQ(qtest::refusal(c.get()), (Refusal{-2, 0}));
  }
}

// The table has two ways out of this state: a pending post-handshake request leads to the
// certificate, and a close_notify already sent leads back to the established state. With no flags
// neither applies and nothing sensible can be written, so the call fails instead of guessing.
TEST(ClientWriteTransition, RequestNeitherPendingNorAfterCloseNotify) {
  Client c(Proto::kTls13, 0, nullptr);
  c->statem.hand_state = KRVN_HS_CR_CERTIFICATE_REQUEST;
  EXPECT_EQ(krvn_statem_client_write_transition(c.get()), KRVN_WTRAN_ERROR);
  EXPECT_EQ(qtest::refusal(c.get()), kInternal);
}

// The write stamp when the first flight is out, the read stamp when the
// server's flight is in (each overwrites a marker; no clock is read here).
TEST(ClientWriteTransition, RoundTripStamps) {
  // All bits are set, which no plausible clock reading matches, so any write to the field shows up
  // as a change.
  constexpr KRVN_TIME kMarker = ~KRVN_TIME{0};
  Client c(Proto::kTls12, 0, kRsa);
  c->handshake_write_time = kMarker;
  c->handshake_read_time = kMarker;
  c->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  ASSERT_EQ(krvn_statem_client_write_transition(c.get()), KRVN_WTRAN_FINISHED);
  EXPECT_NE(c->handshake_write_time, kMarker);
  // Finishing the first flight sets only the write stamp. If the read stamp were set as well, a
  // round trip taken from the two would come out as almost nothing.
  EXPECT_EQ(c->handshake_read_time, kMarker);
  // The read stamp is taken when the client leaves the last message of the server's flight. That
  // is ServerHelloDone in TLS 1.2 and the server's Finished in TLS 1.3, which the second
  // connection below covers.
  c->statem.hand_state = KRVN_HS_CR_SERVER_DONE;
  ASSERT_EQ(krvn_statem_client_write_transition(c.get()), KRVN_WTRAN_CONTINUE);
  EXPECT_NE(c->handshake_read_time, kMarker);

  Client t(Proto::kTls13, 0, nullptr);
  t->handshake_read_time = kMarker;
  t->statem.hand_state = KRVN_HS_CR_FINISHED;
  ASSERT_EQ(krvn_statem_client_write_transition(t.get()), KRVN_WTRAN_CONTINUE);
  EXPECT_NE(t->handshake_read_time, kMarker);
}

// Every state a role function has no row for ends the handshake with
// internal_error; the states with a row do not.
TEST(ClientRoleFunctions, EveryOtherStateIsAnInternalError) {
  // The states with a write row in TLS 1.2. The hello states are here and not in the TLS 1.3 set,
  // because the version is not settled while hellos are exchanged.
  const std::set<int> write12 = {KRVN_HS_OK,
                                 KRVN_HS_BEFORE,
                                 KRVN_HS_CR_HELLO_VERIFY_REQUEST,
                                 KRVN_HS_CW_CLIENT_HELLO,
                                 KRVN_HS_EARLY_DATA,
                                 KRVN_HS_CR_SERVER_HELLO,
                                 KRVN_HS_CR_SERVER_DONE,
                                 KRVN_HS_CW_CERTIFICATE,
                                 KRVN_HS_CW_KEY_EXCHANGE,
                                 KRVN_HS_CW_CERTIFICATE_VERIFY,
                                 KRVN_HS_CW_CHANGE_CIPHER_SPEC,
                                 KRVN_HS_CW_NEXT_PROTO,
                                 KRVN_HS_CW_FINISHED,
                                 KRVN_HS_CR_FINISHED,
                                 KRVN_HS_CR_HELLO_REQUEST};
  // CR_CERTIFICATE_REQUEST has a row here but not in the set above: below TLS 1.3 the client goes
  // on reading after a request until ServerHelloDone, while a post-handshake request in TLS 1.3 is
  // answered at once.
  const std::set<int> write13 = {KRVN_HS_CR_CERTIFICATE_REQUEST,
                                 KRVN_HS_CR_FINISHED,
                                 KRVN_HS_PENDING_EARLY_DATA_END,
                                 KRVN_HS_CW_END_OF_EARLY_DATA,
                                 KRVN_HS_CW_CHANGE_CIPHER_SPEC,
                                 KRVN_HS_CW_CERTIFICATE,
                                 KRVN_HS_CW_CERTIFICATE_VERIFY,
                                 KRVN_HS_CR_KEY_UPDATE,
                                 KRVN_HS_CW_KEY_UPDATE,
                                 KRVN_HS_CR_SESSION_TICKET,
                                 KRVN_HS_CW_FINISHED,
                                 KRVN_HS_OK};
  // A state can have a row in one function and none in another. CR_COMPRESSED_CERTIFICATE is
  // absent here, so processing it is an internal error, yet it is in the next set because it has a
  // row for post-processing.
  const std::set<int> processed = {KRVN_HS_CR_HELLO_VERIFY_REQUEST, KRVN_HS_CR_SERVER_HELLO,
                                   KRVN_HS_CR_CERTIFICATE,          KRVN_HS_CR_CERTIFICATE_STATUS,
                                   KRVN_HS_CR_KEY_EXCHANGE,         KRVN_HS_CR_CERTIFICATE_REQUEST,
                                   KRVN_HS_CR_SERVER_DONE,          KRVN_HS_CR_SESSION_TICKET,
                                   KRVN_HS_CR_CHANGE_CIPHER_SPEC,   KRVN_HS_CR_FINISHED,
                                   KRVN_HS_CR_ENCRYPTED_EXTENSIONS, KRVN_HS_CR_CERTIFICATE_VERIFY,
                                   KRVN_HS_CR_HELLO_REQUEST,        KRVN_HS_CR_KEY_UPDATE};
  const std::set<int> post_processed = {KRVN_HS_CR_CERTIFICATE, KRVN_HS_CR_COMPRESSED_CERTIFICATE,
                                        KRVN_HS_CR_CERTIFICATE_VERIFY, KRVN_HS_CR_CERTIFICATE_REQUEST};
  const std::set<int> constructed = {KRVN_HS_CW_CLIENT_HELLO,        KRVN_HS_CW_CERTIFICATE,
                                     KRVN_HS_CW_KEY_EXCHANGE,        KRVN_HS_CW_CERTIFICATE_VERIFY,
                                     KRVN_HS_CW_CHANGE_CIPHER_SPEC,  KRVN_HS_CW_NEXT_PROTO,
                                     KRVN_HS_CW_FINISHED,            KRVN_HS_CW_KEY_UPDATE,
                                     KRVN_HS_PENDING_EARLY_DATA_END, KRVN_HS_CW_END_OF_EARLY_DATA};
  // The construction selector fails with a reason of its own, unlike the other role functions,
  // which report the general internal error.
  const Refusal bad_state = {SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_STATE};
  // The walk covers the whole enumeration, so a newly added state is tried at once and is expected
  // to fail in each function. Giving it a row in a role function means adding it to the matching
  // set above.
  for (int st = 0; st < KRVN_HS_COUNT; st++) {
    SCOPED_TRACE(st);
    for (Proto p : {Proto::kTls12, Proto::kTls13}) {
      const bool has_row = (p == Proto::kTls13 ? write13 : write12).count(st) != 0;
      // kPhaRequested is needed for a single state: without it CR_CERTIFICATE_REQUEST in TLS 1.3
      // ends in an internal error although it has a row.
      Client c(p, kPhaRequested, nullptr);
      c->statem.hand_state = st;
      const int r = krvn_statem_client_write_transition(c.get());
      // Compares two truth values, so it catches both a missing error in a state without a row and
      // an unexpected error in one that has a row.
      EXPECT_EQ(r == KRVN_WTRAN_ERROR, !has_row) << (p == Proto::kTls13 ? "TLS 1.3" : "TLS 1.2");
      EXPECT_EQ(qtest::refusal(c.get()), (has_row ? Refusal{-2, 0} : kInternal));
    }
    Client c(Proto::kTls12, 0, nullptr);
    c->statem.hand_state = st;
    // States with a row are left out, since their handlers would go on to read the empty body and
    // fail or succeed for reasons of their own.
    if (processed.count(st) == 0) {
      PACKET empty;
      packet_buf_init(&empty, nullptr, 0);
      EXPECT_EQ(krvn_statem_client_process_message(c.get(), &empty), KRVN_PROCESS_ERROR);
      EXPECT_EQ(qtest::refusal(c.get()), kInternal);
    }
    if (post_processed.count(st) == 0) {
      // A new connection is used for each function, because the refusal just provoked would still
      // be on the old one and hide what the next call does.
      Client d(Proto::kTls12, 0, nullptr);
      d->statem.hand_state = st;
      EXPECT_EQ(krvn_statem_client_post_process_message(d.get(), KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
      EXPECT_EQ(qtest::refusal(d.get()), kInternal);
    }
    if (constructed.count(st) == 0) {
      Client d(Proto::kTls12, 0, nullptr);
      d->statem.hand_state = st;
      krvn_construct_fn fn = nullptr;
      int mt = 0;
      EXPECT_EQ(krvn_statem_client_construct_message(d.get(), &fn, &mt), 0);
      EXPECT_EQ(qtest::refusal(d.get()), bad_state);
    }
  }
}

// The dispatch reaches the shared messages: each refuses an empty body in
// its own way.
TEST(ClientRoleFunctions, DispatchReachesTheSharedMessages) {
  struct Case {
    int state;
    Refusal refusal;
  };
  // The reasons identify the handler reached. Finished complains that no ChangeCipherSpec came
  // before it, and KeyUpdate misses its one byte. CertificateVerify fails on the missing peer
  // certificate before it reads anything, hence internal_error and not decode_error.
  const Case cases[] = {
      {KRVN_HS_CR_CHANGE_CIPHER_SPEC, {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY}},
      {KRVN_HS_CR_FINISHED, {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_GOT_A_FIN_BEFORE_A_CCS}},
      {KRVN_HS_CR_KEY_UPDATE, {SSL_AD_DECODE_ERROR, SSL_R_BAD_KEY_UPDATE}},
      {KRVN_HS_CR_CERTIFICATE_VERIFY, {SSL_AD_INTERNAL_ERROR, common(ERR_R_INTERNAL_ERROR)}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.state);
    Client c(Proto::kTls12, 0, nullptr);
    // The constructor installed a suite. Without one there is nothing to change to, which is what
    // makes the ChangeCipherSpec count as early.
    c->s3.tmp.new_cipher = nullptr;
    c->statem.hand_state = k.state;
    PACKET empty;
    packet_buf_init(&empty, nullptr, 0);
    EXPECT_EQ(krvn_statem_client_process_message(c.get(), &empty), KRVN_PROCESS_ERROR);
    EXPECT_EQ(qtest::refusal(c.get()), k.refusal);
  }
}

// The types are written as numbers, so the table checks the values that go on the wire and not the
// constants against themselves. 257 does not fit the one-byte handshake type, which keeps the
// ChangeCipherSpec apart from real handshake messages.
TEST(ClientRoleFunctions, ConstructionSelector) {
  struct Case {
    int state;
    krvn_construct_fn fn;
    int mt;
  };
  const Case cases[] = {
      {KRVN_HS_CW_CLIENT_HELLO, tls_construct_client_hello, 1},
      {KRVN_HS_CW_CERTIFICATE, tls_construct_client_certificate, 11},
      {KRVN_HS_CW_KEY_EXCHANGE, tls_construct_client_key_exchange, 16},
      {KRVN_HS_CW_CERTIFICATE_VERIFY, tls_construct_cert_verify, 15},
      {KRVN_HS_CW_CHANGE_CIPHER_SPEC, tls_construct_change_cipher_spec, 257},
      {KRVN_HS_CW_NEXT_PROTO, tls_construct_next_proto, 67},
      {KRVN_HS_CW_FINISHED, tls_construct_finished, 20},
      {KRVN_HS_CW_KEY_UPDATE, tls_construct_key_update, 24},
      {KRVN_HS_PENDING_EARLY_DATA_END, nullptr, KRVN_MT_DUMMY},
      {KRVN_HS_CW_END_OF_EARLY_DATA, tls_construct_end_of_early_data, 5},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.state);
    Client c(Proto::kTls12, 0, nullptr);
    c->statem.hand_state = k.state;
    // Starts as a real function so that the PENDING_EARLY_DATA_END row proves something: the
    // selector must write null there, the sign that this state has no message to build.
    krvn_construct_fn fn = tls_construct_finished;
    int mt = 0;
    ASSERT_EQ(krvn_statem_client_construct_message(c.get(), &fn, &mt), 1);
    EXPECT_EQ(fn, k.fn);
    EXPECT_EQ(mt, k.mt);
  }
  Client d(Proto::kDtls, 0, nullptr);
  d->statem.hand_state = KRVN_HS_CW_CHANGE_CIPHER_SPEC;
  krvn_construct_fn fn = nullptr;
  int mt = 0;
  ASSERT_EQ(krvn_statem_client_construct_message(d.get(), &fn, &mt), 1);
  // DTLS has its own constructor for the ChangeCipherSpec, but the type stays the same, so code
  // that looks at the type need not know the transport.
  EXPECT_EQ(fn, dtls_construct_change_cipher_spec);
  EXPECT_EQ(mt, SSL3_MT_CHANGE_CIPHER_SPEC);
}

TEST(ClientRoleFunctions, MaximumMessageSizes) {
  struct Case {
    Proto proto;
    int state;
    size_t limit;
  };
  const Case cases[] = {
      {Proto::kDtls, KRVN_HS_CR_HELLO_VERIFY_REQUEST, 258},
      {Proto::kTls12, KRVN_HS_CR_SERVER_HELLO, 65607},
      {Proto::kTls12, KRVN_HS_CR_CERTIFICATE, 12345},
      {Proto::kTls12, KRVN_HS_CR_COMPRESSED_CERTIFICATE, 12345},
      {Proto::kTls13, KRVN_HS_CR_CERTIFICATE_REQUEST, 12345},
      {Proto::kTls13, KRVN_HS_CR_CERTIFICATE_VERIFY, 65539},
      {Proto::kTls12, KRVN_HS_CR_CERTIFICATE_STATUS, 16384},
      {Proto::kTls12, KRVN_HS_CR_KEY_EXCHANGE, 102400},
      {Proto::kTls13, KRVN_HS_CR_SESSION_TICKET, 131338},
      {Proto::kTls12, KRVN_HS_CR_SESSION_TICKET, 65541},
      {Proto::kDtls, KRVN_HS_CR_SESSION_TICKET, 65541},
      {Proto::kTls12, KRVN_HS_CR_CHANGE_CIPHER_SPEC, 1},
      {Proto::kDtls, KRVN_HS_CR_CHANGE_CIPHER_SPEC, 1},
      {Proto::kTls12, KRVN_HS_CR_FINISHED, 64},
      {Proto::kTls13, KRVN_HS_CR_ENCRYPTED_EXTENSIONS, 20000},
      {Proto::kTls13, KRVN_HS_CR_KEY_UPDATE, 1},
      {Proto::kTls12, KRVN_HS_CR_SERVER_DONE, 0},
      {Proto::kTls12, KRVN_HS_CR_HELLO_REQUEST, 0},
      {Proto::kTls12, KRVN_HS_OK, 0},
      {Proto::kTls12, KRVN_HS_CW_CLIENT_HELLO, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.state);
    Client c(k.proto, 0, nullptr);
    // An arbitrary value, so the rows that expect 12345 prove that their limit follows this
    // setting: both forms of the certificate and the TLS 1.3 CertificateRequest. The other rows
    // must not be affected by it.
    c->max_cert_list = 12345;
    c->statem.hand_state = k.state;
    // 0 is the answer both for messages with an empty body, such as ServerHelloDone, and for
    // states in which no message is read. It allows no body at all and does not mean that there is
    // no limit.
    EXPECT_EQ(krvn_statem_client_max_message_size(c.get()), k.limit);
  }
  // The pre-standard DTLS ChangeCipherSpec carries its sequence number.
  KsConnection bad(dtls_bad_ver_client_method(), DTLS1_BAD_VER);
  bad->statem.hand_state = KRVN_HS_CR_CHANGE_CIPHER_SPEC;
  // One byte for the ChangeCipherSpec itself and two for the sequence number.
  EXPECT_EQ(krvn_statem_client_max_message_size(bad.get()), 3u);
}

// The message is a length byte, the name, a second length byte and that many zeros. The padding
// hides the length of the name from anyone who sees only the size of the encrypted record.
TEST(ClientMessages, NextProtocolIsPaddedToThirtyTwo) {
  struct Case {
    std::string name;
    size_t total;
  };
  // With its two length bytes "spdy/3" takes 8 bytes and gets 24 of padding. 29 letters take 31
  // and get 1. 30 letters fill 32 exactly and still get a whole block of 32, hence 64. The empty
  // name takes 2 and gets 30.
  const Case cases[] = {{"spdy/3", 32}, {std::string(29, 'a'), 32}, {std::string(30, 'a'), 64}, {"", 32}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name.size());
    Client c(Proto::kTls12, kNpnSeen, nullptr);
    // The extra byte keeps the request above zero for the empty name. The buffer belongs to the
    // connection from here on.
    c->npn_negotiated = static_cast<unsigned char *>(KRVN_malloc(k.name.size() + 1));
    memcpy(c->npn_negotiated, k.name.data(), k.name.size());
    c->npn_negotiated_len = k.name.size();
    qtest::Written w;
    ASSERT_EQ(tls_construct_next_proto(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS);
    const Bytes b = w.bytes();
    ASSERT_EQ(b.size(), k.total);
    EXPECT_EQ(b[0], k.name.size());
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 1 + k.name.size()), k.name);
    // The second length byte counts the padding alone: the total without the name and the two
    // length bytes, so 32 - 2 - 6 = 24 for "spdy/3".
    EXPECT_EQ(b[1 + k.name.size()], k.total - 2 - k.name.size());
    EXPECT_EQ(Bytes(b.begin() + 2 + k.name.size(), b.end()), Bytes(k.total - 2 - k.name.size(), 0));
  }
}

TEST(ClientMessages, EndOfEarlyDataOnlyWhileEarlyDataIsWritten) {
  struct Case {
    int progress;
    bool ok;
  };
  // The message is allowed once early data can be interrupted or is complete: between two writes
  // or after the last one. While the early handshake is still connecting or a write is under way
  // it would cut in too soon, and with no early data there is nothing to end.
  const Case cases[] = {{SSL_EARLY_DATA_WRITE_RETRY, true},
                        {SSL_EARLY_DATA_FINISHED_WRITING, true},
                        {SSL_EARLY_DATA_NONE, false},
                        {SSL_EARLY_DATA_CONNECTING, false},
                        {SSL_EARLY_DATA_WRITING, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.progress);
    Client c(Proto::kTls13, 0, nullptr);
    c->early_data_state = k.progress;
    qtest::Written w;
    EXPECT_EQ(tls_construct_end_of_early_data(c.get(), w.pkt()), k.ok ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR);
    // True in both outcomes: EndOfEarlyData has no body, so success writes as little as a refusal
    // does.
    EXPECT_TRUE(w.bytes().empty());
    if (k.ok) {
      // Also holds when the state was WRITE_RETRY: building the message closes the early data, so
      // that none can be written after it.
      EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_FINISHED_WRITING);
    } else {
      EXPECT_EQ(qtest::refusal(c.get()), (Refusal{SSL_AD_INTERNAL_ERROR, common(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED)}));
    }
  }
}

TEST(ClientWork, BeforeTheClientHello) {
  // Every DTLS ClientHello starts a transcript of its own.
  Client d(Proto::kDtls, 0, nullptr);
  // Left over from an earlier close. The work before a ClientHello must clear it, or the new
  // handshake would start on a connection that counts as half shut.
  d->shutdown = SSL_SENT_SHUTDOWN;
  d->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  ASSERT_EQ(krvn_statem_client_pre_work(d.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(d->shutdown, 0);
  EXPECT_NE(d->s3.handshake_buffer, nullptr);
  // Starting a new transcript must not touch the record layer: no key has been rejected here, so
  // there is none to replace.
  EXPECT_TRUE(qtest::installs().empty());

  // After rejected early data the second hello is plaintext again.
  Client t(Proto::kTls12, 0, nullptr);
  // The first hello was followed by records under the early key. If that key stayed on the write
  // side, the second hello would go out encrypted and a server that has rejected early data could
  // not read it.
  t->early_data_status = KRVN_EARLY_DATA_REJECTED;
  t->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  ASSERT_EQ(krvn_statem_client_pre_work(t.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  ASSERT_EQ(qtest::installs().size(), 1u);
  const qtest::Install &in = qtest::installs()[0];
  // No version has been agreed yet, so the new write layer is installed for any version, with no
  // protection level and an empty key.
  EXPECT_EQ(in.version, TLS_ANY_VERSION);
  EXPECT_EQ(in.direction, KRVN_RL_DIR_WRITE);
  EXPECT_EQ(in.level, KRVN_RL_LEVEL_NONE);
  EXPECT_TRUE(in.key.empty());

  // In a resumed handshake the client's ChangeCipherSpec and Finished are the last flight. No
  // answer to them is due, so a retransmission timer left running would expire for nothing.
  Client r(Proto::kDtls, kHit, nullptr);
  r->statem.use_timer = 1;
  r->statem.hand_state = KRVN_HS_CW_CHANGE_CIPHER_SPEC;
  ASSERT_EQ(krvn_statem_client_pre_work(r.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(r->statem.use_timer, 0);

  // Early data already written: the handshake goes straight on.
  Client e(Proto::kTls13, kEarlyFinished, nullptr);
  e->statem.hand_state = KRVN_HS_PENDING_EARLY_DATA_END;
  EXPECT_EQ(krvn_statem_client_pre_work(e.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
}

// A resuming client with section 4's PSK that offers early data: with the
// middlebox option its first flight is ClientHello, ChangeCipherSpec and
// then early data under the early key; without it the key is installed as
// soon as the ClientHello is out.
TEST(ClientWork, EarlyKeyAfterTheHelloOrAfterTheChangeCipherSpec) {
  const KatCase k = qtest::kat_case("keysched/rfc8448.txt", "resumed 0-RTT");
  for (bool mb : {true, false}) {
    SCOPED_TRACE(mb ? "middlebox" : "plain");
    // The flexible method keeps the write transition on the rules used before the version is
    // agreed. The TLS 1.3 rules have no row for CW_CLIENT_HELLO, so a fixed TLS 1.3 method would
    // end in an internal error below.
    KsConnection c(TLS_any_version_client_method(), TLS1_3_VERSION);
    SSL_CONNECTION *s = c.get();
    SSL_set_bio(&s->ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    const SSL_CIPHER *suite = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
    // No suite has been negotiated when early data starts, so the early key has to come from the
    // suite of the resumed session.
    s->session->cipher = suite;
    s->session->ext.max_early_data = 16384;
    s->max_early_data = 16384;
    c.set_randoms(unhex(k["ClientRandom"]), {});
    const Bytes psk = unhex(k["psk"]);
    // The early secret is derived from the PSK here because the test does not build the
    // ClientHello itself, which is the step that would otherwise need it.
    ASSERT_EQ(tls13_generate_secret(s, ssl_md(c.ctx(), static_cast<int>(suite->algorithm2)), nullptr, psk.data(),
                                    psk.size(), s->early_secret),
              1);
    // The early traffic secret covers the ClientHello, so the message has to be in the transcript
    // before the post-work derives the key; otherwise the secret would not match the trace.
    ASSERT_EQ(ssl3_init_finished_mac(s), 1);
    qtest::feed(s, unhex(k["ClientHello"]));
    if (mb)
      s->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    else
      s->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    s->early_data_state = SSL_EARLY_DATA_CONNECTING;
    s->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
    // The counts below are exact, so anything the set-up recorded has to go first.
    qtest::installs().clear();

    ASSERT_EQ(krvn_statem_client_post_work(s, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
    // In middlebox mode no key may be installed yet: the ChangeCipherSpec still has to leave in
    // plaintext. In plain mode early data comes next and the key is due now.
    EXPECT_EQ(qtest::installs().size(), mb ? 0u : 1u);
    ASSERT_EQ(krvn_statem_client_write_transition(s), KRVN_WTRAN_CONTINUE);
    if (mb) {
      ASSERT_EQ(s->statem.hand_state, KRVN_HS_CW_CHANGE_CIPHER_SPEC);
      krvn_construct_fn fn = nullptr;
      int mt = 0;
      ASSERT_EQ(krvn_statem_client_construct_message(s, &fn, &mt), 1);
      EXPECT_EQ(fn, tls_construct_change_cipher_spec);
      // The post-work of the ChangeCipherSpec is what installs the early key in middlebox mode.
      // The transition that follows leads on to early data, where both modes meet again.
      ASSERT_EQ(krvn_statem_client_post_work(s, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
      ASSERT_EQ(krvn_statem_client_write_transition(s), KRVN_WTRAN_CONTINUE);
    }
    EXPECT_EQ(s->statem.hand_state, KRVN_HS_EARLY_DATA);
    // Exactly one in either mode, so the key is neither missed nor installed a second time.
    ASSERT_EQ(qtest::installs().size(), 1u);
    const qtest::Install &in = qtest::installs()[0];
    EXPECT_EQ(in.secret, unhex(k["client_early_traffic_secret"]));
    EXPECT_EQ(in.direction, KRVN_RL_DIR_WRITE);
    EXPECT_EQ(in.level, KRVN_RL_LEVEL_EARLY);
  }
}

TEST(ClientWork, AfterWriting) {
  // The TLS 1.2 ChangeCipherSpec: the session takes the suite and the
  // write side its keys.
  Client c(Proto::kTls12, 0, kEcdhe);
  // 48 bytes is the length of a TLS 1.2 master secret. The write keys are derived from it, so it
  // has to be there before the post-work.
  c.c.set_master_key(Bytes(48, 0x0b));
  // The suite is removed and the compression method set to a wrong value, so that the checks below
  // can only pass if the post-work writes both.
  c->session->cipher = nullptr;
  c->session->compress_meth = 7;
  c->statem.hand_state = KRVN_HS_CW_CHANGE_CIPHER_SPEC;
  // A leftover length that the post-work must reset, so that the next message starts from an empty
  // buffer.
  c->init_num = 5;
  ASSERT_EQ(krvn_statem_client_post_work(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(c->init_num, 0u);
  EXPECT_EQ(c->session->cipher, c->s3.tmp.new_cipher);
  EXPECT_EQ(c->session->compress_meth, 0);
  ASSERT_EQ(qtest::installs().size(), 1u);
  // Only the write side changes here. The read side waits for the server's own ChangeCipherSpec,
  // since records under the old state may still arrive until then.
  EXPECT_EQ(qtest::installs()[0].direction, KRVN_RL_DIR_WRITE);

  // A middlebox ChangeCipherSpec after a HelloRetryRequest changes nothing.
  Client h(Proto::kTls12, kHrrPending, kEcdhe);
  h->statem.hand_state = KRVN_HS_CW_CHANGE_CIPHER_SPEC;
  ASSERT_EQ(krvn_statem_client_post_work(h.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_TRUE(qtest::installs().empty());

  // A DTLS ClientHello out: the next record is the connection's first.
  Client d(Proto::kDtls, 0, nullptr);
  d->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  ASSERT_EQ(krvn_statem_client_post_work(d.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(d->first_packet, 1);
}

// The new secret is derived from the current one, so the test starts from the trace's secret 0 and
// expects its secret 1. The keys move after the message is written, because the KeyUpdate itself
// still has to go out under the old ones.
TEST(ClientWork, KeyUpdateWrittenMovesTheWriteKeys) {
  const KatCase k = qtest::kat_case("keysched/rfc8448.txt", "simple 1-RTT");
  const KatCase updates = qtest::kat_case("keysched/rfc8448.txt", "key updates");
  Client c(Proto::kTls13, 0, nullptr);
  // Prepares the cipher and hash that the key derivation uses; the secret itself is put in by hand
  // on the next line, in place of a whole handshake.
  ASSERT_EQ(tls13_setup_key_block(c.get()), 1);
  memcpy(c->client_app_traffic_secret, unhex(k["client_application_traffic_secret_0"]).data(), 32);
  // Clears the record after the set-up, so that the one installation counted below is the one made
  // by the KeyUpdate.
  qtest::installs().clear();
  c->statem.hand_state = KRVN_HS_CW_KEY_UPDATE;
  ASSERT_EQ(krvn_statem_client_post_work(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  ASSERT_EQ(qtest::installs().size(), 1u);
  // A KeyUpdate that the client sends moves its write keys alone; its read keys change when the
  // server sends one of its own.
  EXPECT_EQ(qtest::installs()[0].direction, KRVN_RL_DIR_WRITE);
  EXPECT_EQ(qtest::installs()[0].secret, unhex(updates["client_application_traffic_secret_1"]));
}

}  // namespace
