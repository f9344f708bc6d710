// A message out of place in every reading state of both roles' TLS 1.3
// and TLS 1.2 tables: a real handshake between our client and our server
// is driven until the side under test has just taken (or written) the
// message of the state, and then it is given, in place of its peer's next
// record, a handshake message of each type that state does not take. The
// answer is always unexpected_message with its reason, and no crash; the
// types it takes get past the table.
// Records the peer protects by then are sealed with its keys (TLS 1.3
// traffic secrets from the key log, the TLS 1.2 key block), so the message
// reaches the state machine.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/statem/statem.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/badpeer/wire.h"

namespace {

using namespace qtest::badpeer;
using namespace qtest::hs;

class Unexpected : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

// Every message type the tables know, empty: the transition is refused
// before any body is read. The types the state takes are given too, to show
// the table lets them through.
constexpr unsigned char kTypes[] = {
    SSL3_MT_CLIENT_HELLO,        SSL3_MT_SERVER_HELLO,     SSL3_MT_NEWSESSION_TICKET, SSL3_MT_ENCRYPTED_EXTENSIONS,
    SSL3_MT_CERTIFICATE,         SSL3_MT_SERVER_KEY_EXCHANGE, SSL3_MT_CERTIFICATE_REQUEST, SSL3_MT_SERVER_DONE,
    SSL3_MT_CERTIFICATE_VERIFY,  SSL3_MT_CLIENT_KEY_EXCHANGE, SSL3_MT_FINISHED,          SSL3_MT_CERTIFICATE_STATUS,
    SSL3_MT_KEY_UPDATE,
};

enum Setup : unsigned {
  kPlain = 0,
  kClientCert = 1,  // the server asks for a certificate, the client has one
  kStatus = 2,      // the client asks for a status, the server staples one
  kTickets = 4,     // TLS 1.2 tickets
  kResume = 8,      // the session of a first handshake resumed
  kEarlyData = 16,  // with early data written first (resumed)
  kRetry = 32,      // the client's first key share is for a group the server does not take
  kPostHandshake = 64,  // the client offers post-handshake authentication
  kPhaRequested = 128,  // and the server, after the handshake, asks for it
};

struct StateRow {
  const char *name;
  bool client_under_test;
  int version;
  unsigned setup;
  int state;  // the one just taken or written
  std::vector<unsigned char> taken;
  int nth = 1;  // the time the state is reached
};

int staple(SSL *s, void *) {
  static const unsigned char resp[] = {0x30, 0x00};
  return SSL_control(s, krvn::ssl::ctrl::SET_TLSEXT_STATUS_REQ_OCSP_RESP, sizeof resp,
                     KRVN_memdup(resp, sizeof resp)) == 1
             ? SSL_TLSEXT_ERR_OK
             : SSL_TLSEXT_ERR_ALERT_FATAL;
}
int accept_status(SSL *, void *) { return 1; }

void configure(Contexts &x, const StateRow &row) {
  namespace c = krvn::ssl::ctrl;
  x.both(set_version, row.version);
  KeyLog::on(x.client.get());
  KeyLog::on(x.server.get());
  if (row.version == TLS1_3_VERSION) {
    EXPECT_EQ(SSL_CTX_set_ciphersuites(x.client.get(), "TLS_AES_128_GCM_SHA256"), 1);
  } else {
    EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), "ECDHE-RSA-AES128-GCM-SHA256"), 1);
  }
  if ((row.setup & kTickets) == 0) SSL_CTX_set_options(x.server.get(), SSL_OP_NO_TICKET);
  if ((row.setup & kEarlyData) != 0) {
    EXPECT_EQ(SSL_CTX_set_max_early_data(x.server.get(), 16384), 1);
  }
  if ((row.setup & kRetry) != 0) {
    EXPECT_TRUE(set_groups(x.client.get(), "P-256:X25519"));
    EXPECT_TRUE(set_groups(x.server.get(), "X25519"));
  }
  if ((row.setup & (kPostHandshake | kPhaRequested)) != 0) SSL_CTX_set_post_handshake_auth(x.client.get(), 1);
  if ((row.setup & kPhaRequested) != 0) {
    SSL_CTX_set_verify(x.server.get(), SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE, nullptr);
    EXPECT_TRUE(trust(x.server.get(), "handshake/client_ca.pem"));
    EXPECT_TRUE(use_cert(x.client.get(), "handshake/client_cert.pem", "handshake/client_key.pem"));
  }
  if ((row.setup & kClientCert) != 0) {
    SSL_CTX_set_verify(x.server.get(), SSL_VERIFY_PEER, nullptr);
    EXPECT_TRUE(trust(x.server.get(), "handshake/client_ca.pem"));
    EXPECT_TRUE(use_cert(x.client.get(), "handshake/client_cert.pem", "handshake/client_key.pem"));
  }
  if ((row.setup & kStatus) != 0) {
    using StatusCb = int (*)(SSL *, void *);
    for (auto [ctx, cb] : {std::pair<SSL_CTX *, StatusCb>{x.server.get(), staple}, {x.client.get(), accept_status}})
      EXPECT_EQ(SSL_CTX_callback_ctrl(ctx, c::SET_TLSEXT_STATUS_REQ_CB, reinterpret_cast<void (*)(void)>(cb)), 1);
    EXPECT_EQ(SSL_CTX_control(x.client.get(), c::SET_TLSEXT_STATUS_REQ_TYPE, TLSEXT_STATUSTYPE_ocsp, nullptr), 1);
  }
}

// The record the peer would send at this point, carrying `msg`.
Rec in_place_of_peer(Wire &w, SSL *s, const Bytes &msg) {
  return w.protected_towards(s) ? w.sealed_to(s, kHandshake, msg) : Rec{kHandshake, 0x0303, msg};
}

// A session of the contexts' own, from a first whole handshake.
SSL_SESSION *first_session(Contexts &x) {
  Pair first(x.client.get(), x.server.get());
  EXPECT_TRUE(first.handshake());
  SSL_SESSION *sess = first.client_session();
  first.shut_down();
  return sess;
}

void run_row(const StateRow &row) {
  for (unsigned char type : kTypes) {
    const bool taken = std::find(row.taken.begin(), row.taken.end(), type) != row.taken.end();
    SCOPED_TRACE(std::string(row.name) + ", message type " + std::to_string(type));
    KeyLog::clear();
    Contexts x(kRsaCert, kRsaKey);
    configure(x, row);
    const bool resumed = (row.setup & (kResume | kEarlyData)) != 0;
    SessPtr resume(resumed ? first_session(x) : nullptr);
    KeyLog::clear();
    Wire w(x.client.get(), x.server.get(), resume.get());
    SSL *s = row.client_under_test ? w.client() : w.server();
    if ((row.setup & kEarlyData) != 0) {
      ASSERT_TRUE(w.write_early_data("early"));
    }
    ASSERT_TRUE(w.drive_to(s, row.state, row.nth)) << "state " << SSL_get_state(s);
    if ((row.setup & kPhaRequested) != 0) {
      ASSERT_EQ(SSL_verify_client_post_handshake(s), 1) << drain_errors();
      ASSERT_EQ(SSL_do_handshake(s), 1) << "the request written";
    }
    // A client writing early data does not know yet.
    if ((row.setup & kEarlyData) == 0) {
      EXPECT_EQ(SSL_session_reused(s), resumed ? 1 : 0);
    }
    w.give(s, in_place_of_peer(w, s, message(type)));
    w.read_on(s);
    if (taken) {
      // Past the transition: an empty body is refused as what it is (or,
      // for ServerHelloDone, taken), never as a message out of place.
      EXPECT_NE(w.state_of(s).reason, SSL_R_UNEXPECTED_MESSAGE);
      EXPECT_NE(AlertLog::of(s).sent, SSL_AD_UNEXPECTED_MESSAGE);
      continue;
    }
    EXPECT_EQ(w.state_of(s).kind, SSL_ERROR_SSL);
    EXPECT_EQ(w.state_of(s).reason, SSL_R_UNEXPECTED_MESSAGE)
        << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, w.state_of(s).reason));
    EXPECT_EQ(AlertLog::of(s).sent, SSL_AD_UNEXPECTED_MESSAGE);
  }
}

TEST_F(Unexpected, ClientTls13) {
  const StateRow rows[] = {
      {"after ClientHello", true, TLS1_3_VERSION, kPlain, KRVN_HS_CW_CLIENT_HELLO, {SSL3_MT_SERVER_HELLO}},
      {"after the second ClientHello", true, TLS1_3_VERSION, kRetry, KRVN_HS_CW_CLIENT_HELLO, {SSL3_MT_SERVER_HELLO},
       2},
      {"after ClientHello and early data", true, TLS1_3_VERSION, kEarlyData, KRVN_HS_EARLY_DATA,
       {SSL3_MT_SERVER_HELLO}},
      {"after ServerHello", true, TLS1_3_VERSION, kPlain, KRVN_HS_CR_SERVER_HELLO, {SSL3_MT_ENCRYPTED_EXTENSIONS}},
      {"after EncryptedExtensions", true, TLS1_3_VERSION, kPlain, KRVN_HS_CR_ENCRYPTED_EXTENSIONS,
       {SSL3_MT_CERTIFICATE_REQUEST, SSL3_MT_CERTIFICATE}},
      {"after CertificateRequest", true, TLS1_3_VERSION, kClientCert, KRVN_HS_CR_CERTIFICATE_REQUEST,
       {SSL3_MT_CERTIFICATE}},
      {"after Certificate", true, TLS1_3_VERSION, kPlain, KRVN_HS_CR_CERTIFICATE, {SSL3_MT_CERTIFICATE_VERIFY}},
      {"after CertificateVerify", true, TLS1_3_VERSION, kPlain, KRVN_HS_CR_CERTIFICATE_VERIFY, {SSL3_MT_FINISHED}},
      {"handshake done", true, TLS1_3_VERSION, kPlain, KRVN_HS_OK,
       {SSL3_MT_NEWSESSION_TICKET, SSL3_MT_KEY_UPDATE}},
      {"handshake done, post-handshake authentication offered", true, TLS1_3_VERSION, kPostHandshake, KRVN_HS_OK,
       {SSL3_MT_NEWSESSION_TICKET, SSL3_MT_KEY_UPDATE, SSL3_MT_CERTIFICATE_REQUEST}},
      {"resumed, after EncryptedExtensions", true, TLS1_3_VERSION, kResume, KRVN_HS_CR_ENCRYPTED_EXTENSIONS,
       {SSL3_MT_FINISHED}},
  };
  for (const StateRow &row : rows) run_row(row);
}

TEST_F(Unexpected, ServerTls13) {
  const StateRow rows[] = {
      {"before ClientHello", false, TLS1_3_VERSION, kPlain, KRVN_HS_BEFORE, {SSL3_MT_CLIENT_HELLO}},
      {"after a HelloRetryRequest", false, TLS1_3_VERSION, kRetry, KRVN_HS_EARLY_DATA, {SSL3_MT_CLIENT_HELLO}},
      // After its Finished the server stands where early data could come.
      {"after the server's Finished", false, TLS1_3_VERSION, kPlain, KRVN_HS_EARLY_DATA, {SSL3_MT_FINISHED}},
      {"after the server's Finished, certificate asked", false, TLS1_3_VERSION, kClientCert, KRVN_HS_EARLY_DATA,
       {SSL3_MT_CERTIFICATE}},
      {"after the client's Certificate", false, TLS1_3_VERSION, kClientCert, KRVN_HS_SR_CERTIFICATE,
       {SSL3_MT_CERTIFICATE_VERIFY}},
      {"after the client's CertificateVerify", false, TLS1_3_VERSION, kClientCert, KRVN_HS_SR_CERTIFICATE_VERIFY,
       {SSL3_MT_FINISHED}},
      {"handshake done", false, TLS1_3_VERSION, kPlain, KRVN_HS_OK, {SSL3_MT_KEY_UPDATE}},
      {"handshake done, post-handshake offered", false, TLS1_3_VERSION, kPostHandshake, KRVN_HS_OK,
       {SSL3_MT_KEY_UPDATE}},
      {"after a post-handshake CertificateRequest", false, TLS1_3_VERSION, kPhaRequested, KRVN_HS_OK,
       {SSL3_MT_KEY_UPDATE, SSL3_MT_CERTIFICATE}},
  };
  for (const StateRow &row : rows) run_row(row);
}

TEST_F(Unexpected, ClientTls12) {
  const StateRow rows[] = {
      {"after ClientHello", true, TLS1_2_VERSION, kPlain, KRVN_HS_CW_CLIENT_HELLO, {SSL3_MT_SERVER_HELLO}},
      {"after ServerHello", true, TLS1_2_VERSION, kPlain, KRVN_HS_CR_SERVER_HELLO, {SSL3_MT_CERTIFICATE}},
      {"after Certificate", true, TLS1_2_VERSION, kPlain, KRVN_HS_CR_CERTIFICATE, {SSL3_MT_SERVER_KEY_EXCHANGE}},
      {"after Certificate, status asked", true, TLS1_2_VERSION, kStatus, KRVN_HS_CR_CERTIFICATE,
       {SSL3_MT_CERTIFICATE_STATUS, SSL3_MT_SERVER_KEY_EXCHANGE}},
      {"after CertificateStatus", true, TLS1_2_VERSION, kStatus, KRVN_HS_CR_CERTIFICATE_STATUS,
       {SSL3_MT_SERVER_KEY_EXCHANGE}},
      {"after ServerKeyExchange", true, TLS1_2_VERSION, kPlain, KRVN_HS_CR_KEY_EXCHANGE,
       {SSL3_MT_CERTIFICATE_REQUEST, SSL3_MT_SERVER_DONE}},
      {"after CertificateRequest", true, TLS1_2_VERSION, kClientCert, KRVN_HS_CR_CERTIFICATE_REQUEST,
       {SSL3_MT_SERVER_DONE}},
      {"after the client's Finished, ticket expected", true, TLS1_2_VERSION, kTickets, KRVN_HS_CW_FINISHED,
       {SSL3_MT_NEWSESSION_TICKET}},
      // Here only the ChangeCipherSpec record is taken.
      {"after the client's Finished", true, TLS1_2_VERSION, kPlain, KRVN_HS_CW_FINISHED, {}},
      {"after NewSessionTicket", true, TLS1_2_VERSION, kTickets, KRVN_HS_CR_SESSION_TICKET, {}},
      {"after the server's ChangeCipherSpec", true, TLS1_2_VERSION, kPlain, KRVN_HS_CR_CHANGE_CIPHER_SPEC,
       {SSL3_MT_FINISHED}},
      // A HelloRequest (not among the types tried) is all it takes now.
      {"handshake done", true, TLS1_2_VERSION, kPlain, KRVN_HS_OK, {}},
      {"resumed, after ServerHello", true, TLS1_2_VERSION, kResume, KRVN_HS_CR_SERVER_HELLO, {}},
      // The server takes the ticket without renewing it: no new one comes.
      {"resumed by ticket, after ServerHello", true, TLS1_2_VERSION, kResume | kTickets, KRVN_HS_CR_SERVER_HELLO, {}},
  };
  for (const StateRow &row : rows) run_row(row);
}

TEST_F(Unexpected, ServerTls12) {
  const StateRow rows[] = {
      {"before ClientHello", false, TLS1_2_VERSION, kPlain, KRVN_HS_BEFORE, {SSL3_MT_CLIENT_HELLO}},
      {"after ServerHelloDone", false, TLS1_2_VERSION, kPlain, KRVN_HS_SW_SERVER_DONE, {SSL3_MT_CLIENT_KEY_EXCHANGE}},
      {"after ServerHelloDone, certificate asked", false, TLS1_2_VERSION, kClientCert, KRVN_HS_SW_SERVER_DONE,
       {SSL3_MT_CERTIFICATE}},
      {"after the client's Certificate", false, TLS1_2_VERSION, kClientCert, KRVN_HS_SR_CERTIFICATE,
       {SSL3_MT_CLIENT_KEY_EXCHANGE}},
      {"after ClientKeyExchange, certificate given", false, TLS1_2_VERSION, kClientCert, KRVN_HS_SR_KEY_EXCHANGE,
       {SSL3_MT_CERTIFICATE_VERIFY}},
      // Only the ChangeCipherSpec record is taken next.
      {"after ClientKeyExchange", false, TLS1_2_VERSION, kPlain, KRVN_HS_SR_KEY_EXCHANGE, {}},
      {"after CertificateVerify", false, TLS1_2_VERSION, kClientCert, KRVN_HS_SR_CERTIFICATE_VERIFY, {}},
      {"after the client's ChangeCipherSpec", false, TLS1_2_VERSION, kPlain, KRVN_HS_SR_CHANGE_CIPHER_SPEC,
       {SSL3_MT_FINISHED}},
      {"handshake done", false, TLS1_2_VERSION, kPlain, KRVN_HS_OK, {SSL3_MT_CLIENT_HELLO}},
      {"resumed, after the server's Finished", false, TLS1_2_VERSION, kResume, KRVN_HS_SW_FINISHED, {}},
  };
  for (const StateRow &row : rows) run_row(row);
}

}  // namespace
