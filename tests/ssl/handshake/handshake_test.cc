// Our client against our server, whole handshakes over a BIO pair: each
// version, key exchange and suite the toolkit negotiates by default, a
// HelloRetryRequest, resumption by ticket and by session id, and a client
// certificate, each followed by application data both ways.
#include <cstring>

#include "include/korvane/sslerr.h"

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/stepped_pair.h"

namespace {

using namespace qtest::hs;
namespace c = krvn::ssl::ctrl;

// The connections' clock and timers belong to a registered task.
class Handshake : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

struct Expect {
  const char *version;
  const char *cipher;
  int reused;
};

void check_negotiated(const Pair &p, const Expect &e) {
  for (SSL *s : {p.client(), p.server()}) {
    EXPECT_STREQ(SSL_get_version(s), e.version);
    const SSL_CIPHER *cipher = SSL_get_current_cipher(s);
    ASSERT_NE(cipher, nullptr);
    EXPECT_STREQ(SSL_CIPHER_get_name(cipher), e.cipher);
    EXPECT_EQ(SSL_session_reused(s), e.reused);
  }
  EXPECT_EQ(SSL_get_verify_result(p.client()), X509_V_OK);
}

struct Tls13Case {
  const char *groups;
  const char *suite;
};

TEST_F(Handshake, Tls13EachGroupAndSuite) {
  const Tls13Case cases[] = {
      {"X25519", "TLS_AES_128_GCM_SHA256"},
      {"P-256", "TLS_AES_128_GCM_SHA256"},
      {"X25519", "TLS_AES_256_GCM_SHA384"},
      {"P-256", "TLS_CHACHA20_POLY1305_SHA256"},
  };
  for (const Tls13Case &tc : cases) {
    SCOPED_TRACE(std::string(tc.groups) + " " + tc.suite);
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, TLS1_3_VERSION);
    EXPECT_TRUE(set_groups(x.client.get(), tc.groups));
    EXPECT_EQ(SSL_CTX_set_ciphersuites(x.client.get(), tc.suite), 1);
    Pair p(x.client.get(), x.server.get());
    ASSERT_TRUE(p.handshake());
    check_negotiated(p, {"TLSv1.3", tc.suite, 0});
    EXPECT_TRUE(p.exchange());
  }
}

struct Tls12Case {
  const char *cert, *key;
  const char *cipher;
};

void run_tls12(const Tls12Case &tc) {
  SCOPED_TRACE(tc.cipher);
  Contexts x(tc.cert, tc.key);
  x.both(set_version, TLS1_2_VERSION);
  EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), tc.cipher), 1);
  EXPECT_EQ(SSL_CTX_set_cipher_list(x.server.get(), tc.cipher), 1);
  EXPECT_EQ(ctx_control(x.server.get(), c::SET_DH_AUTO, 1), 1);
  Pair p(x.client.get(), x.server.get());
  ASSERT_TRUE(p.handshake());
  check_negotiated(p, {"TLSv1.2", tc.cipher, 0});
  EXPECT_TRUE(p.exchange());
}

TEST_F(Handshake, Tls12RsaKeyTransport) { run_tls12({kRsaCert, kRsaKey, "AES256-GCM-SHA384"}); }

TEST_F(Handshake, Tls12EphemeralKeyExchanges) {
  const Tls12Case cases[] = {
      {kRsaCert, kRsaKey, "ECDHE-RSA-AES128-GCM-SHA256"},
      {kEcCert, kEcKey, "ECDHE-ECDSA-AES256-GCM-SHA384"},
      {kRsaCert, kRsaKey, "DHE-RSA-AES128-GCM-SHA256"},
  };
  for (const Tls12Case &tc : cases) run_tls12(tc);
}

// The client's first key share is for a group the server does not take:
// the server asks again and the second ClientHello carries its group.
TEST_F(Handshake, Tls13HelloRetryRequest) {
  Contexts x(kRsaCert, kRsaKey);
  x.both(set_version, TLS1_3_VERSION);
  EXPECT_TRUE(set_groups(x.client.get(), "P-256:X25519"));
  EXPECT_TRUE(set_groups(x.server.get(), "X25519"));
  Pair p(x.client.get(), x.server.get());
  ASSERT_TRUE(p.handshake());
  check_negotiated(p, {"TLSv1.3", "TLS_AES_256_GCM_SHA384", 0});
  EXPECT_TRUE(p.exchange());
}

struct ResumeCase {
  const char *name;
  int version;
  bool tickets;
  const char *cipher;
};

TEST_F(Handshake, ResumedByTicketOrSessionId) {
  const ResumeCase cases[] = {
      {"TLS 1.3 ticket", TLS1_3_VERSION, true, "TLS_AES_256_GCM_SHA384"},
      {"TLS 1.2 ticket", TLS1_2_VERSION, true, "AES256-GCM-SHA384"},
      {"TLS 1.2 session id", TLS1_2_VERSION, false, "AES256-GCM-SHA384"},
  };
  for (const ResumeCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, tc.version);
    if (tc.version == TLS1_2_VERSION) {
      EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), tc.cipher), 1);
    }
    if (!tc.tickets) SSL_CTX_set_options(x.server.get(), SSL_OP_NO_TICKET);
    const char *version = tc.version == TLS1_3_VERSION ? "TLSv1.3" : "TLSv1.2";
    SessPtr sess;
    {
      Pair first(x.client.get(), x.server.get());
      const ::testing::AssertionResult done = first.handshake();
      EXPECT_TRUE(done);
      if (!done) continue;
      EXPECT_TRUE(first.exchange());
      sess.reset(first.client_session());
      ASSERT_NE(sess, nullptr);
      EXPECT_EQ(SSL_SESSION_has_ticket(sess.get()), tc.tickets ? 1 : 0);
      first.shut_down();
    }
    // Each context counts a resumption as the connections tell it.
    for (SSL_CTX *ctx : {x.client.get(), x.server.get()}) EXPECT_EQ(ctx_control(ctx, c::SESS_HIT, 0), 0);
    Pair again(x.client.get(), x.server.get(), sess.get());
    ASSERT_TRUE(again.handshake());
    check_negotiated(again, {version, tc.cipher, 1});
    EXPECT_EQ(ctx_control(x.client.get(), c::SESS_HIT, 0), SSL_session_reused(again.client()));
    EXPECT_EQ(ctx_control(x.server.get(), c::SESS_HIT, 0), SSL_session_reused(again.server()));
    EXPECT_TRUE(again.exchange());
  }
}

// A server whose resumed handshake fails with a fatal alert takes the
// session out of its cache: the client's next offer of it, the same bytes,
// gets a full handshake. The failure is the application's, its ALPN
// callback refusing every protocol, after the session was found.
struct RefuseAlpn {
  bool refuse = false;
};
int refusing_alpn(SSL *, const unsigned char **, unsigned char *, const unsigned char *, unsigned int, void *arg) {
  return static_cast<RefuseAlpn *>(arg)->refuse ? SSL_TLSEXT_ERR_ALERT_FATAL : SSL_TLSEXT_ERR_NOACK;
}

TEST_F(Handshake, FatalAlertEndsTheSessionsResumption) {
  // A TLS 1.3 server's stateful ticket is single-use already: only a TLS 1.2
  // session id stays cached after one resumption.
  const ResumeCase tc = {"TLS 1.2 session id", TLS1_2_VERSION, false, "AES256-GCM-SHA384"};
  static const unsigned char protos[] = "\x02h2";
  {
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, tc.version);
    EXPECT_EQ(SSL_CTX_set_cipher_list(x.client.get(), tc.cipher), 1);
    SSL_CTX_set_options(x.server.get(), SSL_OP_NO_TICKET);
    RefuseAlpn alpn;
    SSL_CTX_set_alpn_select_cb(x.server.get(), refusing_alpn, &alpn);
    EXPECT_EQ(SSL_CTX_set_alpn_protos(x.client.get(), protos, sizeof protos - 1), 0);
    SessPtr sess;
    {
      Pair first(x.client.get(), x.server.get());
      ASSERT_TRUE(first.handshake());
      sess.reset(first.client_session());
      ASSERT_NE(sess, nullptr);
      first.shut_down();
    }
    ASSERT_EQ(ctx_control(x.server.get(), c::SESS_NUMBER, 0), 1);

    alpn.refuse = true;
    {
      Pair failed(x.client.get(), x.server.get(), sess.get());
      AlertLog::watch(failed.server());
      Outcome o;
      run_until_stop(failed.client(), failed.server(), o);
      EXPECT_EQ(o.server.reason, SSL_R_NO_APPLICATION_PROTOCOL);
      EXPECT_EQ(AlertLog::of(failed.server()).sent, SSL_AD_NO_APPLICATION_PROTOCOL);
      AlertLog::forget(failed.server());
      // It had been found: the failure came after the resumption was taken.
      EXPECT_EQ(SSL_session_reused(failed.server()), 1);
      SessPtr cut(SSL_get1_session(failed.server()));
      ASSERT_NE(cut, nullptr);
      EXPECT_EQ(SSL_SESSION_is_resumable(cut.get()), 0);
    }
    EXPECT_EQ(ctx_control(x.server.get(), c::SESS_NUMBER, 0), 0);

    alpn.refuse = false;
    Pair again(x.client.get(), x.server.get(), sess.get());
    ASSERT_TRUE(again.handshake());
    check_negotiated(again, {"TLSv1.2", tc.cipher, 0});
    EXPECT_TRUE(again.exchange());
  }
}

// The server asks for a client certificate and verifies it against its
// own CA; without one configured the client's handshake fails.
TEST_F(Handshake, ClientCertificateRequestedAndVerified) {
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version);
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, version);
    SSL_CTX_set_verify(x.server.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    EXPECT_TRUE(trust(x.server.get(), "handshake/client_ca.pem"));
    {
      Pair refused(x.client.get(), x.server.get());
      EXPECT_FALSE(refused.handshake());
    }
    ERR_clear_error();
    EXPECT_TRUE(use_cert(x.client.get(), "handshake/client_cert.pem", "handshake/client_key.pem"));
    Pair p(x.client.get(), x.server.get());
    const ::testing::AssertionResult done = p.handshake();
    EXPECT_TRUE(done);
    if (!done) continue;
    EXPECT_EQ(SSL_get_verify_result(p.server()), X509_V_OK);
    X509Ptr peer(SSL_get1_peer_certificate(p.server()));
    ASSERT_NE(peer, nullptr);
    X509Ptr mine(read_cert("handshake/client_cert.pem"));
    EXPECT_EQ(der_of(peer.get()), der_of(mine.get()));
    EXPECT_TRUE(p.exchange());
  }
}

}  // namespace
