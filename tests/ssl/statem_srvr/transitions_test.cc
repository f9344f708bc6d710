// The server's transition tables, by scripted message types and states on
// real connections: what may arrive and what is written next in TLS 1.3,
// in TLS 1.2 and below, and in DTLS; every state outside a table fails
// with internal_error; the size limits and the construction table; and
// the work around the NewSessionTicket flush.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "include/internal/rt_errno.h"
#include "include/korvane/bio.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using Setup = std::function<void(SSL_CONNECTION *)>;
using MethodFn = const SSL_METHOD *(*)();

// Puts the state machine straight into a state, with none of the messages that lead there.
// Whatever else a transition looks at keeps its value from a fresh connection unless the test sets
// it.
struct Server : qtest::Endpoint {
  explicit Server(MethodFn m, int state) : Endpoint(m()) {
    sc->server = 1;
    sc->statem.hand_state = state;
  }
};

const SSL_CIPHER *suite(uint32_t id) { return ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | id); }

// 0xC02F authenticates with a certificate and sends a ServerKeyExchange, so a full handshake with
// it passes through both states.
void ecdhe_rsa(SSL_CONNECTION *s) { s->s3.tmp.new_cipher = suite(0xC02F); }

// One step of the read machine: a connection in a state, adjusted by setup, is offered message
// type mt. A row checks either the state it moves to or the alert it raises, never both.
struct ReadCase {
  const char *name;
  MethodFn method;
  int state;
  int mt;
  Setup setup;
  int ok;
  int next_state;  // when ok
  int alert;       // when refused; -1 none
};

TEST(ServerReadTransition, Table) {
  const auto t12 = tlsv1_2_server_method;
  const auto t13 = tlsv1_3_server_method;
  const auto none = [](SSL_CONNECTION *) {};
  // Stands for a CertificateRequest already sent. A TLS client must then answer with a
  // Certificate, even an empty one, so a ClientKeyExchange straight after ServerHelloDone is
  // refused.
  const auto requested = [](SSL_CONNECTION *s) { s->s3.tmp.cert_request = 1; };
  // An SSL 3.0 client with no certificate may leave the message out, so here the same
  // ClientKeyExchange is accepted. The version is overwritten on a TLS 1.2 connection, which keeps
  // its method.
  const auto requested_ssl3 = [](SSL_CONNECTION *s) {
    s->s3.tmp.cert_request = 1;
    s->version = SSL3_VERSION;
  };
  // With a certificate required, leaving it out is fatal. The alert is handshake_failure rather
  // than unexpected_message, because the order is legal and only the policy fails.
  const auto requested_ssl3_must = [](SSL_CONNECTION *s) {
    s->s3.tmp.cert_request = 1;
    s->version = SSL3_VERSION;
    s->verify_mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  };
  // A marker that is only compared with null and must never be dereferenced. The loop below
  // removes it before the session can be freed.
  const auto with_client_cert = [](SSL_CONNECTION *s) { s->session->peer = reinterpret_cast<X509 *>(1); };
  // Once the extension was seen, the client owes a NextProto between its ChangeCipherSpec and its
  // Finished, so Finished may not come first.
  const auto npn = [](SSL_CONNECTION *s) { s->s3.npn_seen = 1; };
  // With a retry pending, the early data state waits for a second ClientHello and nothing else, so
  // a Finished there is refused.
  const auto hrr = [](SSL_CONNECTION *s) { s->hello_retry_request = SSL_HRR_PENDING; };
  // Accepted early data has to be closed by EndOfEarlyData before the client's Finished can
  // arrive.
  const auto early = [](SSL_CONNECTION *s) { s->early_data_status = KRVN_EARLY_DATA_ACCEPTED; };
  // QUIC updates its keys by its own means and forbids the TLS KeyUpdate message.
  const auto quic = [](SSL_CONNECTION *s) { s->s3.flags |= TLS1_FLAGS_QUIC; };
  // While early data is being read the handshake is not over, even though the state is KRVN_HS_OK,
  // so post-handshake messages are refused.
  const auto reading_early = [](SSL_CONNECTION *s) { s->early_data_state = SSL_EARLY_DATA_READING; };
  // Only an outstanding post-handshake request makes a Certificate legal in KRVN_HS_OK; the
  // unasked row sends the same message without it.
  const auto pha = [](SSL_CONNECTION *s) { s->post_handshake_auth = SSL_PHA_REQUESTED; };
  // Many rows come in pairs that differ only in setup or message, so a failure points to one
  // condition. With a client certificate, for example, SR_KEY_EXCHANGE takes CertificateVerify and
  // refuses ChangeCipherSpec; without one it takes the ChangeCipherSpec.
  const ReadCase cases[] = {
      {"hello first", t12, KRVN_HS_BEFORE, SSL3_MT_CLIENT_HELLO, none, 1, KRVN_HS_SR_CLIENT_HELLO, -1},
      {"hello again", t12, KRVN_HS_OK, SSL3_MT_CLIENT_HELLO, none, 1, KRVN_HS_SR_CLIENT_HELLO, -1},
      {"hello with cookie", dtlsv1_2_server_method, KRVN_HS_SW_HELLO_VERIFY_REQUEST, SSL3_MT_CLIENT_HELLO, none, 1,
       KRVN_HS_SR_CLIENT_HELLO, -1},
      {"finished first", t12, KRVN_HS_BEFORE, SSL3_MT_FINISHED, none, 0, 0, SSL_AD_UNEXPECTED_MESSAGE},
      {"cke, none asked", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CLIENT_KEY_EXCHANGE, none, 1,
       KRVN_HS_SR_KEY_EXCHANGE, -1},
      {"cke for a certificate", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CLIENT_KEY_EXCHANGE, requested, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"ssl3 cke for a certificate", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CLIENT_KEY_EXCHANGE, requested_ssl3, 1,
       KRVN_HS_SR_KEY_EXCHANGE, -1},
      {"ssl3 cke, certificate required", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CLIENT_KEY_EXCHANGE,
       requested_ssl3_must, 0, 0, SSL_AD_HANDSHAKE_FAILURE},
      {"certificate asked", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CERTIFICATE, requested, 1, KRVN_HS_SR_CERTIFICATE,
       -1},
      {"certificate unasked", t12, KRVN_HS_SW_SERVER_DONE, SSL3_MT_CERTIFICATE, none, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"cke after certificate", t12, KRVN_HS_SR_CERTIFICATE, SSL3_MT_CLIENT_KEY_EXCHANGE, none, 1,
       KRVN_HS_SR_KEY_EXCHANGE, -1},
      {"verify for a client cert", t12, KRVN_HS_SR_KEY_EXCHANGE, SSL3_MT_CERTIFICATE_VERIFY, with_client_cert, 1,
       KRVN_HS_SR_CERTIFICATE_VERIFY, -1},
      {"ccs for a client cert", t12, KRVN_HS_SR_KEY_EXCHANGE, SSL3_MT_CHANGE_CIPHER_SPEC, with_client_cert, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"ccs without", t12, KRVN_HS_SR_KEY_EXCHANGE, SSL3_MT_CHANGE_CIPHER_SPEC, none, 1,
       KRVN_HS_SR_CHANGE_CIPHER_SPEC, -1},
      {"ccs after verify", t12, KRVN_HS_SR_CERTIFICATE_VERIFY, SSL3_MT_CHANGE_CIPHER_SPEC, none, 1,
       KRVN_HS_SR_CHANGE_CIPHER_SPEC, -1},
      {"ccs resumed", t12, KRVN_HS_SW_FINISHED, SSL3_MT_CHANGE_CIPHER_SPEC, none, 1, KRVN_HS_SR_CHANGE_CIPHER_SPEC,
       -1},
      {"next proto", t12, KRVN_HS_SR_CHANGE_CIPHER_SPEC, SSL3_MT_NEXT_PROTO, npn, 1, KRVN_HS_SR_NEXT_PROTO, -1},
      {"finished before next proto", t12, KRVN_HS_SR_CHANGE_CIPHER_SPEC, SSL3_MT_FINISHED, npn, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"finished", t12, KRVN_HS_SR_CHANGE_CIPHER_SPEC, SSL3_MT_FINISHED, none, 1, KRVN_HS_SR_FINISHED, -1},
      {"finished after next proto", t12, KRVN_HS_SR_NEXT_PROTO, SSL3_MT_FINISHED, none, 1, KRVN_HS_SR_FINISHED, -1},
      {"tls13 key update", t13, KRVN_HS_OK, SSL3_MT_KEY_UPDATE, none, 1, KRVN_HS_SR_KEY_UPDATE, -1},
      {"tls13 key update on quic", t13, KRVN_HS_OK, SSL3_MT_KEY_UPDATE, quic, 0, 0, SSL_AD_UNEXPECTED_MESSAGE},
      {"tls13 amid early data", t13, KRVN_HS_OK, SSL3_MT_KEY_UPDATE, reading_early, 0, 0, SSL_AD_UNEXPECTED_MESSAGE},
      {"tls13 pha certificate", t13, KRVN_HS_OK, SSL3_MT_CERTIFICATE, pha, 1, KRVN_HS_SR_CERTIFICATE, -1},
      {"tls13 unasked certificate", t13, KRVN_HS_OK, SSL3_MT_CERTIFICATE, none, 0, 0, SSL_AD_UNEXPECTED_MESSAGE},
      {"tls13 second hello", t13, KRVN_HS_EARLY_DATA, SSL3_MT_CLIENT_HELLO, hrr, 1, KRVN_HS_SR_CLIENT_HELLO, -1},
      {"tls13 finished after hrr", t13, KRVN_HS_EARLY_DATA, SSL3_MT_FINISHED, hrr, 0, 0, SSL_AD_UNEXPECTED_MESSAGE},
      {"tls13 end of early data", t13, KRVN_HS_EARLY_DATA, SSL3_MT_END_OF_EARLY_DATA, early, 1,
       KRVN_HS_SR_END_OF_EARLY_DATA, -1},
      {"tls13 finished amid early data", t13, KRVN_HS_EARLY_DATA, SSL3_MT_FINISHED, early, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
      {"tls13 finished", t13, KRVN_HS_EARLY_DATA, SSL3_MT_FINISHED, none, 1, KRVN_HS_SR_FINISHED, -1},
      {"tls13 certificate asked", t13, KRVN_HS_SR_END_OF_EARLY_DATA, SSL3_MT_CERTIFICATE, requested, 1,
       KRVN_HS_SR_CERTIFICATE, -1},
      {"tls13 finished unasked", t13, KRVN_HS_SW_FINISHED, SSL3_MT_FINISHED, none, 1, KRVN_HS_SR_FINISHED, -1},
      {"tls13 verify", t13, KRVN_HS_SR_CERTIFICATE, SSL3_MT_CERTIFICATE_VERIFY, with_client_cert, 1,
       KRVN_HS_SR_CERTIFICATE_VERIFY, -1},
      {"tls13 empty certificate", t13, KRVN_HS_SR_COMPRESSED_CERTIFICATE, SSL3_MT_FINISHED, none, 1,
       KRVN_HS_SR_FINISHED, -1},
      {"tls13 finished after verify", t13, KRVN_HS_SR_CERTIFICATE_VERIFY, SSL3_MT_FINISHED, none, 1,
       KRVN_HS_SR_FINISHED, -1},
      {"tls13 ccs", t13, KRVN_HS_SR_CERTIFICATE_VERIFY, SSL3_MT_CHANGE_CIPHER_SPEC, none, 0, 0,
       SSL_AD_UNEXPECTED_MESSAGE},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.name);
    Server s(c.method, c.state);
    // The session has to exist before setup runs, because with_client_cert writes through it and
    // some transitions read its peer.
    ASSERT_NE(s.sc->session = SSL_SESSION_new(), nullptr);
    c.setup(s.sc);
    const int ok = krvn_statem_server_read_transition(s.sc, c.mt);
    // Freeing the session would free the marker as a real certificate. The test is on the starting
    // state, since hand_state may have moved by now; a new row that uses with_client_cert from any
    // other state must be added here.
    if (c.state == KRVN_HS_SR_KEY_EXCHANGE || c.state == KRVN_HS_SR_CERTIFICATE) s.sc->session->peer = nullptr;
    EXPECT_EQ(ok, c.ok);
    if (c.ok != 0) {
      EXPECT_EQ(s.sc->statem.hand_state, c.next_state);
    } else {
      EXPECT_EQ(s.alert(), c.alert);
    }
  }
}

// Datagrams reorder: a ChangeCipherSpec that fits nowhere is dropped and
// reading goes on, without an alert.
TEST(ServerReadTransition, DtlsDropsStrayChangeCipherSpec) {
  // After ServerHelloDone a ClientKeyExchange is due, so a ChangeCipherSpec here has overtaken it.
  Server s(dtlsv1_2_server_method, KRVN_HS_SW_SERVER_DONE);
  BIO *rbio = BIO_new(BIO_s_mem());
  // The connection owns the stream from here on, so the test never frees it, but the pointer stays
  // good for the retry check below.
  SSL_set0_rbio(s.ssl, rbio);
  // Any nonzero count will do; it makes the reset to 0 visible.
  s.sc->init_num = 7;
  // The result is 0, as for a refusal. What sets a drop apart is the rest: no alert, no error
  // state, and a connection that asks to be read again.
  EXPECT_EQ(krvn_statem_server_read_transition(s.sc, SSL3_MT_CHANGE_CIPHER_SPEC), 0);
  EXPECT_EQ(s.alert(), -1);
  EXPECT_EQ(s.sc->init_num, 0u);
  // The read state and the stream's retry flag together make the caller treat this as a read that
  // found no data, so it comes back for the next datagram.
  EXPECT_EQ(s.sc->rwstate, SSL_READING);
  EXPECT_NE(BIO_should_read(rbio), 0);
  EXPECT_EQ(s.sc->statem.hand_state, KRVN_HS_SW_SERVER_DONE);
  EXPECT_EQ(krvn_statem_in_error(s.sc), 0);
}

// One step of the write machine. It takes no message: the state and the connection's flags alone
// decide what is sent next.
struct WriteCase {
  const char *name;
  MethodFn method;
  int state;
  Setup setup;
  int result;
  int next_state;  // when WTRAN_CONTINUE
};

TEST(ServerWriteTransition, Table) {
  const auto t12 = tlsv1_2_server_method;
  const auto t13 = tlsv1_3_server_method;
  const auto d12 = dtlsv1_2_server_method;
  const auto none = [](SSL_CONNECTION *) {};
  const auto hit = [](SSL_CONNECTION *s) { s->hit = 1; };
  // A resumed handshake skips certificate and key exchange, so ServerHello is followed by a new
  // ticket if one is due and otherwise directly by ChangeCipherSpec.
  const auto hit_ticket = [](SSL_CONNECTION *s) {
    s->hit = 1;
    s->ticket_expected = 1;
  };
  const auto ticket = [](SSL_CONNECTION *s) { s->ticket_expected = 1; };
  const auto full = [](SSL_CONNECTION *s) { ecdhe_rsa(s); };
  // An anonymous suite has no certificate to send but still needs its ephemeral key, so
  // ServerHello leads directly to ServerKeyExchange.
  const auto anon = [](SSL_CONNECTION *s) { s->s3.tmp.new_cipher = suite(0xC018); };  // ECDH-anon
  // Plain PSK needs neither a certificate nor, without an identity hint, a ServerKeyExchange, so
  // ServerHello leads straight to ServerHelloDone.
  const auto psk = [](SSL_CONNECTION *s) { s->s3.tmp.new_cipher = suite(0x00A8); };  // PSK, no hint
  const auto status = [](SSL_CONNECTION *s) {
    ecdhe_rsa(s);
    s->ext.status_expected = 1;
  };
  // With RSA key transport the client encrypts to the key in the certificate, so no
  // ServerKeyExchange is sent.
  const auto rsa_kx = [](SSL_CONNECTION *s) { s->s3.tmp.new_cipher = suite(0x009C); };
  const auto rsa_kx_request = [](SSL_CONNECTION *s) {
    s->s3.tmp.new_cipher = suite(0x009C);
    s->verify_mode = SSL_VERIFY_PEER;
  };
  const auto hello_request = [](SSL_CONNECTION *s) { s->statem.request_state = KRVN_HS_SW_HELLO_REQUEST; };
  const auto cookie = [](SSL_CONNECTION *s) { s->options |= SSL_OP_COOKIE_EXCHANGE; };
  // Two nonzero Finished lengths mean that a handshake has already completed on this connection.
  // As renegotiate was not set, the new ClientHello was turned down and the machine returns to
  // KRVN_HS_OK without sending a ServerHello.
  const auto refused_reneg = [](SSL_CONNECTION *s) {
    s->s3.tmp.finish_md_len = 12;
    s->s3.tmp.peer_finish_md_len = 12;
  };
  const auto middlebox = [](SSL_CONNECTION *s) { s->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT; };
  // The first ServerHello is then the retry request itself, and the compatibility ChangeCipherSpec
  // follows that one.
  const auto middlebox_hrr = [](SSL_CONNECTION *s) {
    s->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    s->hello_retry_request = SSL_HRR_PENDING;
  };
  // The ChangeCipherSpec already went out after the retry request, so the real ServerHello is not
  // followed by a second one.
  const auto middlebox_after_hrr = [](SSL_CONNECTION *s) {
    s->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    s->hello_retry_request = SSL_HRR_COMPLETE;
  };
  // The option is cleared explicitly: if it were on by default, the row would go to
  // ChangeCipherSpec first and not show the direct step to the early data state.
  const auto hrr = [](SSL_CONNECTION *s) {
    s->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    s->hello_retry_request = SSL_HRR_PENDING;
  };
  const auto no_middlebox = [](SSL_CONNECTION *s) { s->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT; };
  // This setup and the next two are the reasons for a TLS 1.3 server to write from KRVN_HS_OK: a
  // key update, a post-handshake certificate request and tickets asked for by the application.
  // With none of them the idle row finishes.
  const auto key_update = [](SSL_CONNECTION *s) { s->key_update = 1; };
  const auto pha_pending = [](SSL_CONNECTION *s) { s->post_handshake_auth = SSL_PHA_REQUEST_PENDING; };
  const auto extra = [](SSL_CONNECTION *s) { s->extra_tickets_expected = 1; };
  // The suite matters as much as the verify mode, because a certificate may be requested only
  // where the server authenticates with one itself.
  const auto cert_wanted = [](SSL_CONNECTION *s) {
    ecdhe_rsa(s);
    s->verify_mode = SSL_VERIFY_PEER;
  };
  const auto two_wanted = [](SSL_CONNECTION *s) {
    s->ticket_expected = 1;
    s->num_tickets = 2;
  };
  // in_init marks tickets sent as part of the handshake, where num_tickets is the limit: 1 sent of
  // 2 leaves one more.
  const auto one_of_two = [](SSL_CONNECTION *s) {
    s->ticket_expected = 1;
    s->num_tickets = 2;
    s->sent_tickets = 1;
    s->statem.in_init = 1;
  };
  const auto two_of_two = [](SSL_CONNECTION *s) {
    s->num_tickets = 2;
    s->sent_tickets = 2;
    s->statem.in_init = 1;
  };
  // Same counts as one_of_two, but a resumed handshake replaces just the ticket that was used, so
  // one is enough and the machine goes to KRVN_HS_OK.
  const auto resumed_one = [](SSL_CONNECTION *s) {
    s->hit = 1;
    s->num_tickets = 2;
    s->sent_tickets = 1;
    s->statem.in_init = 1;
  };
  // A client that has just authenticated gets new tickets, because its session now includes a
  // certificate; ticket_expected is not needed for that.
  const auto pha_done = [](SSL_CONNECTION *s) {
    s->post_handshake_auth = SSL_PHA_REQUESTED;
    s->num_tickets = 2;
  };
  // The handshake is over and 5 tickets already exceed the limit of 2, yet another is sent:
  // tickets the application asked for are counted by extra_tickets_expected, not by num_tickets.
  const auto app_extra = [](SSL_CONNECTION *s) {
    s->s3.tmp.finish_md_len = 32;
    s->s3.tmp.peer_finish_md_len = 32;
    s->extra_tickets_expected = 2;
    s->sent_tickets = 5;
    s->num_tickets = 2;
  };
  // F means there is nothing more to write and the machine must turn to reading; its rows carry a
  // 0 as next state that is not checked.
  const int C = KRVN_WTRAN_CONTINUE;
  const int F = KRVN_WTRAN_FINISHED;
  // The two own-finished rows show why a resumption flag matters late as well. In a full TLS 1.2
  // handshake the server's Finished is the last message and leads to KRVN_HS_OK; in a resumed one
  // the server finishes first, so it stops writing and waits for the client.
  const WriteCase cases[] = {
      {"before", t12, KRVN_HS_BEFORE, none, F, 0},
      {"after hello verify", d12, KRVN_HS_SW_HELLO_VERIFY_REQUEST, none, F, 0},
      {"hello request", t12, KRVN_HS_OK, hello_request, C, KRVN_HS_SW_HELLO_REQUEST},
      {"hello request done", t12, KRVN_HS_SW_HELLO_REQUEST, none, C, KRVN_HS_OK},
      {"hello verify", d12, KRVN_HS_SR_CLIENT_HELLO, cookie, C, KRVN_HS_SW_HELLO_VERIFY_REQUEST},
      {"no cookie asked", d12, KRVN_HS_SR_CLIENT_HELLO, none, C, KRVN_HS_SW_SERVER_HELLO},
      {"refused renegotiation", t12, KRVN_HS_SR_CLIENT_HELLO, refused_reneg, C, KRVN_HS_OK},
      {"server hello", t12, KRVN_HS_SR_CLIENT_HELLO, none, C, KRVN_HS_SW_SERVER_HELLO},
      {"resumed", t12, KRVN_HS_SW_SERVER_HELLO, hit, C, KRVN_HS_SW_CHANGE_CIPHER_SPEC},
      {"resumed with ticket", t12, KRVN_HS_SW_SERVER_HELLO, hit_ticket, C, KRVN_HS_SW_SESSION_TICKET},
      {"full", t12, KRVN_HS_SW_SERVER_HELLO, full, C, KRVN_HS_SW_CERTIFICATE},
      {"anonymous", t12, KRVN_HS_SW_SERVER_HELLO, anon, C, KRVN_HS_SW_KEY_EXCHANGE},
      {"psk without hint", t12, KRVN_HS_SW_SERVER_HELLO, psk, C, KRVN_HS_SW_SERVER_DONE},
      {"status", t12, KRVN_HS_SW_CERTIFICATE, status, C, KRVN_HS_SW_CERTIFICATE_STATUS},
      {"ecdhe key exchange", t12, KRVN_HS_SW_CERTIFICATE, full, C, KRVN_HS_SW_KEY_EXCHANGE},
      {"rsa key transport", t12, KRVN_HS_SW_CERTIFICATE, rsa_kx, C, KRVN_HS_SW_SERVER_DONE},
      {"after status", t12, KRVN_HS_SW_CERTIFICATE_STATUS, rsa_kx_request, C, KRVN_HS_SW_CERTIFICATE_REQUEST},
      {"after key exchange", t12, KRVN_HS_SW_KEY_EXCHANGE, cert_wanted, C, KRVN_HS_SW_CERTIFICATE_REQUEST},
      {"after key exchange, none", t12, KRVN_HS_SW_KEY_EXCHANGE, full, C, KRVN_HS_SW_SERVER_DONE},
      {"after request", t12, KRVN_HS_SW_CERTIFICATE_REQUEST, none, C, KRVN_HS_SW_SERVER_DONE},
      {"done", t12, KRVN_HS_SW_SERVER_DONE, none, F, 0},
      {"finished resumed", t12, KRVN_HS_SR_FINISHED, hit, C, KRVN_HS_OK},
      {"finished with ticket", t12, KRVN_HS_SR_FINISHED, ticket, C, KRVN_HS_SW_SESSION_TICKET},
      {"finished", t12, KRVN_HS_SR_FINISHED, none, C, KRVN_HS_SW_CHANGE_CIPHER_SPEC},
      {"ticket", t12, KRVN_HS_SW_SESSION_TICKET, none, C, KRVN_HS_SW_CHANGE_CIPHER_SPEC},
      {"ccs", t12, KRVN_HS_SW_CHANGE_CIPHER_SPEC, none, C, KRVN_HS_SW_FINISHED},
      {"own finished resumed", t12, KRVN_HS_SW_FINISHED, hit, F, 0},
      {"own finished", t12, KRVN_HS_SW_FINISHED, none, C, KRVN_HS_OK},
      {"tls13 key update", t13, KRVN_HS_OK, key_update, C, KRVN_HS_SW_KEY_UPDATE},
      {"tls13 pha", t13, KRVN_HS_OK, pha_pending, C, KRVN_HS_SW_CERTIFICATE_REQUEST},
      {"tls13 extra tickets", t13, KRVN_HS_OK, extra, C, KRVN_HS_SW_SESSION_TICKET},
      {"tls13 idle", t13, KRVN_HS_OK, none, F, 0},
      {"tls13 hello", t13, KRVN_HS_SR_CLIENT_HELLO, none, C, KRVN_HS_SW_SERVER_HELLO},
      {"middlebox ccs", t13, KRVN_HS_SW_SERVER_HELLO, middlebox, C, KRVN_HS_SW_CHANGE_CIPHER_SPEC},
      {"middlebox ccs after hrr", t13, KRVN_HS_SW_SERVER_HELLO, middlebox_hrr, C, KRVN_HS_SW_CHANGE_CIPHER_SPEC},
      {"no ccs after completed hrr", t13, KRVN_HS_SW_SERVER_HELLO, middlebox_after_hrr, C,
       KRVN_HS_SW_ENCRYPTED_EXTENSIONS},
      {"hrr", t13, KRVN_HS_SW_SERVER_HELLO, hrr, C, KRVN_HS_EARLY_DATA},
      {"encrypted extensions", t13, KRVN_HS_SW_SERVER_HELLO, no_middlebox, C, KRVN_HS_SW_ENCRYPTED_EXTENSIONS},
      {"ccs of hrr", t13, KRVN_HS_SW_CHANGE_CIPHER_SPEC, hrr, C, KRVN_HS_EARLY_DATA},
      {"ccs", t13, KRVN_HS_SW_CHANGE_CIPHER_SPEC, none, C, KRVN_HS_SW_ENCRYPTED_EXTENSIONS},
      {"ee resumed", t13, KRVN_HS_SW_ENCRYPTED_EXTENSIONS, hit, C, KRVN_HS_SW_FINISHED},
      {"ee request", t13, KRVN_HS_SW_ENCRYPTED_EXTENSIONS, cert_wanted, C, KRVN_HS_SW_CERTIFICATE_REQUEST},
      {"ee", t13, KRVN_HS_SW_ENCRYPTED_EXTENSIONS, full, C, KRVN_HS_SW_CERTIFICATE},
      {"pha request", t13, KRVN_HS_SW_CERTIFICATE_REQUEST, pha_pending, C, KRVN_HS_OK},
      {"request", t13, KRVN_HS_SW_CERTIFICATE_REQUEST, none, C, KRVN_HS_SW_CERTIFICATE},
      {"certificate", t13, KRVN_HS_SW_CERTIFICATE, none, C, KRVN_HS_SW_CERTIFICATE_VERIFY},
      {"compressed certificate", t13, KRVN_HS_SW_COMPRESSED_CERTIFICATE, none, C, KRVN_HS_SW_CERTIFICATE_VERIFY},
      {"verify", t13, KRVN_HS_SW_CERTIFICATE_VERIFY, none, C, KRVN_HS_SW_FINISHED},
      {"finished", t13, KRVN_HS_SW_FINISHED, none, C, KRVN_HS_EARLY_DATA},
      {"early data", t13, KRVN_HS_EARLY_DATA, none, F, 0},
      {"client finished, two tickets", t13, KRVN_HS_SR_FINISHED, two_wanted, C, KRVN_HS_SW_SESSION_TICKET},
      {"client finished, no ticket", t13, KRVN_HS_SR_FINISHED, none, C, KRVN_HS_OK},
      {"after pha", t13, KRVN_HS_SR_FINISHED, pha_done, C, KRVN_HS_SW_SESSION_TICKET},
      {"second ticket", t13, KRVN_HS_SW_SESSION_TICKET, one_of_two, C, KRVN_HS_SW_SESSION_TICKET},
      {"tickets done", t13, KRVN_HS_SW_SESSION_TICKET, two_of_two, C, KRVN_HS_OK},
      {"resumed: one ticket", t13, KRVN_HS_SW_SESSION_TICKET, resumed_one, C, KRVN_HS_OK},
      {"application's tickets", t13, KRVN_HS_SW_SESSION_TICKET, app_extra, C, KRVN_HS_SW_SESSION_TICKET},
      {"key update", t13, KRVN_HS_SW_KEY_UPDATE, none, C, KRVN_HS_OK},
      {"peer key update", t13, KRVN_HS_SR_KEY_UPDATE, none, C, KRVN_HS_OK},
  };
  // Each row makes a single call, so a wrong step shows up in its own row instead of upsetting the
  // ones after it.
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.name);
    Server s(c.method, c.state);
    c.setup(s.sc);
    EXPECT_EQ(krvn_statem_server_write_transition(s.sc), c.result);
    if (c.result == C) {
      EXPECT_EQ(s.sc->statem.hand_state, c.next_state);
    }
    // Every listed step is legal, including those that merely stop writing, so none may leave an
    // alert behind.
    EXPECT_EQ(s.alert(), -1);
  }
}

TEST(ServerWriteTransition, HandshakeEndsStampTheRoundTrip) {
  Server t12(tlsv1_2_server_method, KRVN_HS_SW_SERVER_DONE);
  EXPECT_EQ(krvn_statem_server_write_transition(t12.sc), KRVN_WTRAN_FINISHED);
  EXPECT_NE(t12.sc->handshake_write_time, 0u);
  Server t13(tlsv1_3_server_method, KRVN_HS_SR_FINISHED);
  EXPECT_EQ(krvn_statem_server_write_transition(t13.sc), KRVN_WTRAN_CONTINUE);
  EXPECT_NE(t13.sc->handshake_read_time, 0u);
}

// Every state outside a write table is a broken machine.
TEST(ServerWriteTransition, AnyOtherStateIsInternalError) {
  // These sets must match the write tables: a state that gains or loses a row there has to change
  // here too, or the loop below fails for it.
  const std::set<int> t12_rows = {KRVN_HS_BEFORE,
                                  KRVN_HS_OK,
                                  KRVN_HS_SW_HELLO_REQUEST,
                                  KRVN_HS_SR_CLIENT_HELLO,
                                  KRVN_HS_SW_HELLO_VERIFY_REQUEST,
                                  KRVN_HS_SW_SERVER_HELLO,
                                  KRVN_HS_SW_CERTIFICATE,
                                  KRVN_HS_SW_CERTIFICATE_STATUS,
                                  KRVN_HS_SW_KEY_EXCHANGE,
                                  KRVN_HS_SW_CERTIFICATE_REQUEST,
                                  KRVN_HS_SW_SERVER_DONE,
                                  KRVN_HS_SR_FINISHED,
                                  KRVN_HS_SW_SESSION_TICKET,
                                  KRVN_HS_SW_CHANGE_CIPHER_SPEC,
                                  KRVN_HS_SW_FINISHED};
  // The tables really differ: SW_SERVER_DONE exists only up to TLS 1.2 and KRVN_HS_EARLY_DATA only
  // here. KRVN_HS_BEFORE is absent as well, since the version is not known to be 1.3 until a hello
  // has been read.
  const std::set<int> t13_rows = {KRVN_HS_OK,
                                  KRVN_HS_SR_CLIENT_HELLO,
                                  KRVN_HS_SW_SERVER_HELLO,
                                  KRVN_HS_SW_CHANGE_CIPHER_SPEC,
                                  KRVN_HS_SW_ENCRYPTED_EXTENSIONS,
                                  KRVN_HS_SW_CERTIFICATE_REQUEST,
                                  KRVN_HS_SW_CERTIFICATE,
                                  KRVN_HS_SW_COMPRESSED_CERTIFICATE,
                                  KRVN_HS_SW_CERTIFICATE_VERIFY,
                                  KRVN_HS_SW_FINISHED,
                                  KRVN_HS_EARLY_DATA,
                                  KRVN_HS_SR_FINISHED,
                                  KRVN_HS_SW_SESSION_TICKET,
                                  KRVN_HS_SW_KEY_UPDATE,
                                  KRVN_HS_SR_KEY_UPDATE};
  const struct {
    MethodFn method;
    const std::set<int> *rows;
  } tables[] = {{tlsv1_2_server_method, &t12_rows}, {tlsv1_3_server_method, &t13_rows}};
  for (const auto &t : tables) {
    // Walking from 0 to KRVN_HS_COUNT covers newly added states without a change here, provided
    // that the state values stay consecutive.
    for (int state = 0; state < KRVN_HS_COUNT; ++state) {
      if (t.rows->count(state) != 0) continue;
      SCOPED_TRACE(state);
      // A new connection for each state, because an alert left by the previous one would satisfy
      // the check below.
      Server s(t.method, state);
      EXPECT_EQ(krvn_statem_server_write_transition(s.sc), KRVN_WTRAN_ERROR);
      EXPECT_EQ(s.alert(), SSL_AD_INTERNAL_ERROR);
    }
  }
}

// The limit is set before a body is read, so an oversized message can be refused early. A
// ChangeCipherSpec and a KeyUpdate are exactly one byte and EndOfEarlyData is empty; a state that
// receives nothing, such as KRVN_HS_OK, also allows 0.
TEST(ServerDispatch, LargestBodies) {
  const struct {
    int state;
    size_t limit;
  } rows[] = {{KRVN_HS_SR_CLIENT_HELLO, 131396},      {KRVN_HS_SR_CERTIFICATE, 4321},
              {KRVN_HS_SR_COMPRESSED_CERTIFICATE, 4321}, {KRVN_HS_SR_KEY_EXCHANGE, 2048},
              {KRVN_HS_SR_CERTIFICATE_VERIFY, 65539}, {KRVN_HS_SR_NEXT_PROTO, 514},
              {KRVN_HS_SR_CHANGE_CIPHER_SPEC, 1},     {KRVN_HS_SR_KEY_UPDATE, 1},
              {KRVN_HS_SR_FINISHED, 64},              {KRVN_HS_SR_END_OF_EARLY_DATA, 0},
              {KRVN_HS_OK, 0}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.state);
    Server s(tlsv1_3_server_method, r.state);
    // An unusual value, so that the two certificate rows prove the limit comes from the
    // connection's setting and not from a constant.
    s.sc->max_cert_list = 4321;
    EXPECT_EQ(krvn_statem_server_max_message_size(s.sc), r.limit);
  }
}

// A null constructor is a valid answer here. HelloRequest has a type but no body, and the early
// data state sends no message at all, which KRVN_MT_DUMMY tells the caller. ChangeCipherSpec
// appears twice because DTLS builds it with a different function.
TEST(ServerDispatch, Construction) {
  const struct {
    MethodFn method;
    int state;
    krvn_construct_fn fn;
    int mt;
  } rows[] = {
      {tlsv1_2_server_method, KRVN_HS_SW_HELLO_REQUEST, nullptr, SSL3_MT_HELLO_REQUEST},
      {dtlsv1_2_server_method, KRVN_HS_SW_HELLO_VERIFY_REQUEST, dtls_construct_hello_verify_request,
       DTLS1_MT_HELLO_VERIFY_REQUEST},
      {tlsv1_2_server_method, KRVN_HS_SW_SERVER_HELLO, tls_construct_server_hello, SSL3_MT_SERVER_HELLO},
      {tlsv1_2_server_method, KRVN_HS_SW_CERTIFICATE, tls_construct_server_certificate, SSL3_MT_CERTIFICATE},
      {tlsv1_2_server_method, KRVN_HS_SW_KEY_EXCHANGE, tls_construct_server_key_exchange,
       SSL3_MT_SERVER_KEY_EXCHANGE},
      {tlsv1_2_server_method, KRVN_HS_SW_CERTIFICATE_REQUEST, tls_construct_certificate_request,
       SSL3_MT_CERTIFICATE_REQUEST},
      {tlsv1_2_server_method, KRVN_HS_SW_SERVER_DONE, tls_construct_server_done, SSL3_MT_SERVER_DONE},
      {tlsv1_2_server_method, KRVN_HS_SW_SESSION_TICKET, tls_construct_new_session_ticket,
       SSL3_MT_NEWSESSION_TICKET},
      {tlsv1_2_server_method, KRVN_HS_SW_CERTIFICATE_STATUS, tls_construct_cert_status, SSL3_MT_CERTIFICATE_STATUS},
      {tlsv1_2_server_method, KRVN_HS_SW_CHANGE_CIPHER_SPEC, tls_construct_change_cipher_spec,
       SSL3_MT_CHANGE_CIPHER_SPEC},
      {dtlsv1_2_server_method, KRVN_HS_SW_CHANGE_CIPHER_SPEC, dtls_construct_change_cipher_spec,
       SSL3_MT_CHANGE_CIPHER_SPEC},
      {tlsv1_2_server_method, KRVN_HS_SW_FINISHED, tls_construct_finished, SSL3_MT_FINISHED},
      {tlsv1_3_server_method, KRVN_HS_SW_ENCRYPTED_EXTENSIONS, tls_construct_encrypted_extensions,
       SSL3_MT_ENCRYPTED_EXTENSIONS},
      {tlsv1_3_server_method, KRVN_HS_SW_CERTIFICATE_VERIFY, tls_construct_cert_verify, SSL3_MT_CERTIFICATE_VERIFY},
      {tlsv1_3_server_method, KRVN_HS_SW_KEY_UPDATE, tls_construct_key_update, SSL3_MT_KEY_UPDATE},
      {tlsv1_3_server_method, KRVN_HS_EARLY_DATA, nullptr, KRVN_MT_DUMMY},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.state);
    Server s(r.method, r.state);
    // Both outputs start with values the rows do not expect together, so a null constructor has to
    // be written by the call and cannot be left over.
    krvn_construct_fn fn = tls_construct_server_done;
    int mt = 99;
    ASSERT_EQ(krvn_statem_server_construct_message(s.sc, &fn, &mt), 1);
    EXPECT_EQ(fn, r.fn);
    EXPECT_EQ(mt, r.mt);
  }
  // Certificate compression is never chosen for sending: no constructor.
  Server s(tlsv1_3_server_method, KRVN_HS_SW_COMPRESSED_CERTIFICATE);
  krvn_construct_fn fn = nullptr;
  int mt = 0;
  EXPECT_EQ(krvn_statem_server_construct_message(s.sc, &fn, &mt), 0);
  EXPECT_EQ(s.alert(), SSL_AD_INTERNAL_ERROR);
}

TEST(ServerDispatch, UnknownStatesInProcessing) {
  // ServerHelloDone is a state for writing, so no message can be processed in it, and the empty
  // packet is never looked at.
  Server p(tlsv1_2_server_method, KRVN_HS_SW_SERVER_DONE);
  PACKET pkt;
  packet_null_init(&pkt);
  EXPECT_EQ(krvn_statem_server_process_message(p.sc, &pkt), KRVN_PROCESS_ERROR);
  EXPECT_EQ(p.alert(), SSL_AD_INTERNAL_ERROR);
  // Finished can be processed but has no second stage, so asking for one is an internal error as
  // well. A second connection keeps the first one's alert out of the check.
  Server q(tlsv1_2_server_method, KRVN_HS_SR_FINISHED);
  EXPECT_EQ(krvn_statem_server_post_process_message(q.sc, KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
  EXPECT_EQ(q.alert(), SSL_AD_INTERNAL_ERROR);
}

TEST(ServerWork, PreWorkBeforeTheMessages) {
  Server hr(dtlsv1_2_server_method, KRVN_HS_SW_HELLO_VERIFY_REQUEST);
  // Shutdown and timer start out set, so the zeros checked below can only come from the pre-work.
  hr.sc->shutdown = SSL_SENT_SHUTDOWN;
  hr.sc->statem.use_timer = 1;
  EXPECT_EQ(krvn_statem_server_pre_work(hr.sc, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(hr.sc->shutdown, 0);
  // A HelloVerifyRequest is not retransmitted: the server keeps no state for an unverified client,
  // which repeats its hello if the answer is lost.
  EXPECT_EQ(hr.sc->statem.use_timer, 0);

  // From ServerHello on, the server's flight may be lost and has to be sent again, so the DTLS
  // timer goes on.
  Server sh(dtlsv1_2_server_method, KRVN_HS_SW_SERVER_HELLO);
  EXPECT_EQ(krvn_statem_server_pre_work(sh.sc, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(sh.sc->statem.use_timer, 1);

  // A session that names another suite than the one negotiated is a
  // broken handshake, not a choice.
  Server ccs(tlsv1_2_server_method, KRVN_HS_SW_CHANGE_CIPHER_SPEC);
  ASSERT_NE(ccs.sc->session = SSL_SESSION_new(), nullptr);
  // The session names 0xC030 while ecdhe_rsa below negotiates 0xC02F. Keys derived from such a
  // mismatch would belong to neither suite, so the pre-work stops before the ChangeCipherSpec.
  ccs.sc->session->cipher = suite(0xC030);
  ecdhe_rsa(ccs.sc);
  EXPECT_EQ(krvn_statem_server_pre_work(ccs.sc, KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
  EXPECT_EQ(ccs.alert(), SSL_AD_INTERNAL_ERROR);
}

// A stream whose flush fails as a socket the peer reset.
struct ResetStream {
  // Returns 0 and sets no retry flag, so the caller sees a hard failure and has only errno to
  // learn the cause from.
  static long ctrl(BIO *, int cmd, long, void *) {
    if (cmd != BIO_CTRL_FLUSH) return 0;
    rt_set_errno(errno_to_set);
    return 0;
  }
  // Static because ctrl is a plain callback without an object of its own. All instances share it,
  // so a test sets it just before the call that flushes.
  static inline int32_t errno_to_set = 0;
  ResetStream() {
    method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "reset");
    BIO_meth_set_ctrl(method, ctrl);
    bio = BIO_new(method);
    BIO_set_init(bio, 1);
  }
  // Frees the method alone. The stream goes to the connection that takes it, and it still needs
  // the method while it is being freed.
  ~ResetStream() { BIO_meth_free(method); }
  BIO_METHOD *method = nullptr;
  BIO *bio = nullptr;
};

// The tickets follow the client's Finished; a client that has already
// gone leaves them unsent, but its handshake is complete.
TEST(ServerWork, TicketFlushToAResetPeer) {
  // A reset or a broken pipe says that the peer is gone, which counts as success at this point.
  // Any other error, here KRVN_EINVAL, leaves the work unfinished: KRVN_WORK_MORE_A means that the
  // flush is still to be done.
  const struct {
    int32_t err;
    int result;
  } rows[] = {{KRVN_ECONNRESET, KRVN_WORK_DONE_CONTINUE},
              {KRVN_EPIPE, KRVN_WORK_DONE_CONTINUE},
              {KRVN_EINVAL, KRVN_WORK_MORE_A}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.err);
    ResetStream stream;  // outlives the connection that frees its stream
    Server s(tlsv1_3_server_method, KRVN_HS_SW_SESSION_TICKET);
    // Hands the stream over to the connection, which is why neither this test nor ResetStream
    // frees it.
    SSL_set0_wbio(s.ssl, stream.bio);
    ResetStream::errno_to_set = r.err;
    EXPECT_EQ(krvn_statem_server_post_work(s.sc, KRVN_WORK_MORE_A), r.result);
    if (r.result == KRVN_WORK_DONE_CONTINUE) {
      // A leftover write state would tell the application to wait for a peer that is no longer
      // there.
      EXPECT_EQ(s.sc->rwstate, SSL_NOTHING);
    }
  }
}

TEST(ServerWork, EncryptedExtensionsDropCertificateCompression) {
  Server s(tlsv1_3_server_method, KRVN_HS_SW_ENCRYPTED_EXTENSIONS);
  ecdhe_rsa(s.sc);
  // A nonzero first entry is a compression algorithm the peer offered; 0 there means that there is
  // none to use.
  s.sc->ext.compress_certificate_from_peer[0] = 1;
  EXPECT_EQ(krvn_statem_server_post_work(s.sc, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(s.sc->ext.compress_certificate_from_peer[0], 1) << "TLS 1.3 keeps the peer's choice";
  // Post-work does not move the state, so the same connection can run it again and the option is
  // the only thing that differs between the two calls.
  s.sc->options |= SSL_OP_NO_TX_CERTIFICATE_COMPRESSION;
  EXPECT_EQ(krvn_statem_server_post_work(s.sc, KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(s.sc->ext.compress_certificate_from_peer[0], 0);
}

// Each row breaks one rule and keeps the other: the first has a body in the right state, the
// second an empty body in the wrong one. A body is the peer's mistake and gives decode_error,
// while the wrong state is the server's own and gives internal_error.
TEST(EndOfEarlyData, Refusals) {
  // Backs both packets; the row's length decides whether this byte is part of the message or the
  // message is empty.
  const unsigned char one = 0;
  const struct {
    const char *name;
    size_t len;
    int early_state;
    int alert;
  } rows[] = {
      {"a body", 1, SSL_EARLY_DATA_READING, SSL_AD_DECODE_ERROR},
      {"not reading early data", 0, SSL_EARLY_DATA_NONE, SSL_AD_INTERNAL_ERROR},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(tlsv1_3_server_method, KRVN_HS_SR_END_OF_EARLY_DATA);
    s.sc->early_data_state = r.early_state;
    PACKET pkt;
    packet_buf_init(&pkt, &one, r.len);
    EXPECT_EQ(krvn_statem_server_process_message(s.sc, &pkt), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
  }
}

}  // namespace
