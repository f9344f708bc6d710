// Our DTLS client against `gnutls-serv --udp --echo`, which asks every
// client for a cookie first: DTLS 1.2 and 1.0, AES-GCM and AES-CBC, RSA
// and ECDSA server certificates, the path MTU on both ends, a client
// certificate, resumption, SRTP selection, and a datagram of a flight lost
// each way.
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/dtls_peer.h"

namespace {

using namespace qtest::interop;

class DtlsClient : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
  // gnutls-serv on a free port with a server certificate and the extra
  // options; false when it does not come up.
  bool serve(Peer &peer, const std::string &priority, const char *cert, const char *key, long mtu,
             const std::string &extra = "") {
    port_ = free_udp_port();
    const bool started =
        peer.start(std::string(QUORIX_GNUTLS_SERV) + " -q --udp --echo -p " + std::to_string(port_) +
                       " --mtu=" + std::to_string(mtu) + " --priority=" + priority + " --x509certfile=" +
                       vector_path(cert) + " --x509keyfile=" + vector_path(key) + " " + extra,
                   "/tmp/quorix_dtls_serv_" + std::to_string(getpid()));
    return started && wait_for_output(peer, "listening on IPv4");
  }
  // A client context of one DTLS version that trusts the server's
  // certificate.
  static CtxPtr client_ctx(int version, const char *trusted, const char *ciphers) {
    CtxPtr ctx(SSL_CTX_new(DTLS_any_version_client_method()));
    EXPECT_TRUE(set_version(ctx.get(), version));
    EXPECT_TRUE(trust(ctx.get(), trusted));
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), ciphers), 1);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    return ctx;
  }
  static SslPtr connection(SSL_CTX *ctx, long mtu) { return dtls_connection(ctx, mtu, false); }
  // The echo of a line and of 64 KiB in records that each fill the
  // payload a datagram can take.
  static void expect_echo(DatagramWire &w, SSL *ssl, const std::string &line) {
    EXPECT_TRUE(w.write(line));
    EXPECT_TRUE(w.read_until(line)) << drain_errors();
    const size_t per_record = DTLS_get_data_mtu(ssl);
    ASSERT_GT(per_record, 0u);
    std::string block;
    for (int i = 0; block.size() < 65536; i++) block += "line " + std::to_string(i) + " of the block;";
    block.resize(65536);
    // Record by record: a burst of datagrams could overrun a socket's
    // buffer, and nothing sends a lost record again.
    for (size_t off = 0; off < block.size(); off += per_record) {
      const std::string record = block.substr(off, per_record);
      ASSERT_TRUE(w.write(record));
      ASSERT_TRUE(w.read_until(record)) << off << drain_errors();
    }
  }

  StoppedClock clock_;
  unsigned short port_ = 0;
};

TEST_F(DtlsClient, HandshakesAndEchoes) {
  for (const DtlsRow &c : kDtlsRows) {
    SCOPED_TRACE(c.title);
    Peer peer;
    ASSERT_TRUE(serve(peer, c.priority, c.cert, c.key, c.mtu, "-a")) << peer.output();
    CtxPtr ctx = client_ctx(c.version, c.cert, c.ciphers);
    SslPtr ssl = connection(ctx.get(), c.mtu);
    DatagramWire w(ssl.get(), clock_, port_);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl.get())), c.cipher);
    EXPECT_EQ(SSL_get_verify_result(ssl.get()), X509_V_OK);
    expect_echo(w, ssl.get(), std::string("echo this back, ") + c.title + "\n");
    EXPECT_LE(w.largest_sent, static_cast<size_t>(c.mtu));
    w.close_notify();
  }
}

// The server asks for a client certificate and verifies it against the
// client CA: an ECDSA certificate in each version, on the rows whose
// server certificate is ECDSA too.
TEST_F(DtlsClient, ClientCertificate) {
  for (const DtlsRow &c : kDtlsRows) {
    if (std::string_view(c.cert) != kEcCert) continue;
    SCOPED_TRACE(c.title);
    Peer peer;
    ASSERT_TRUE(serve(peer, c.priority, c.cert, c.key, c.mtu,
                      "-r --verify-client-cert --x509cafile=" + vector_path("handshake/client_ca.pem")))
        << peer.output();
    CtxPtr ctx = client_ctx(c.version, c.cert, c.ciphers);
    ASSERT_TRUE(use_cert(ctx.get(), "handshake/client_cert.pem", "handshake/client_key.pem"));
    SslPtr ssl = connection(ctx.get(), c.mtu);
    DatagramWire w(ssl.get(), clock_, port_);
    ASSERT_TRUE(w.handshake()) << peer.output();
    expect_echo(w, ssl.get(), "with a client certificate\n");
    EXPECT_NE(peer.output().find("The certificate is trusted"), std::string::npos) << peer.output();
  }
}

// A server that asks for no cookie answers the first ClientHello with its
// ServerHello.
TEST_F(DtlsClient, NoCookieExchange) {
  Peer peer;
  ASSERT_TRUE(serve(peer, kDtls12, kRsaCert, kRsaKey, 1400, "-a --nocookie")) << peer.output();
  CtxPtr ctx = client_ctx(DTLS1_2_VERSION, kRsaCert, "ECDHE-RSA-AES128-GCM-SHA256");
  SslPtr ssl = connection(ctx.get(), 1400);
  DatagramWire w(ssl.get(), clock_, port_);
  ASSERT_TRUE(w.handshake()) << peer.output();
  expect_echo(w, ssl.get(), "without a cookie\n");
}

// A second connection offers the first one's session and resumes it.
TEST_F(DtlsClient, Resumption) {
  for (const char *priority : {"NORMAL:-VERS-ALL:+VERS-DTLS1.2", "NORMAL:-VERS-ALL:+VERS-DTLS1.2:%NO_TICKETS"}) {
    SCOPED_TRACE(priority);
    Peer peer;
    ASSERT_TRUE(serve(peer, priority, kRsaCert, kRsaKey, 1400, "-a")) << peer.output();
    CtxPtr ctx = client_ctx(DTLS1_2_VERSION, kRsaCert, "ECDHE-RSA-AES256-GCM-SHA384");
    SessPtr session;
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      SslPtr ssl = connection(ctx.get(), 1400);
      if (session) {
        ASSERT_EQ(SSL_set_session(ssl.get(), session.get()), 1);
      }
      DatagramWire w(ssl.get(), clock_, port_);
      ASSERT_TRUE(w.handshake()) << peer.output();
      EXPECT_EQ(SSL_session_reused(ssl.get()), round);
      expect_echo(w, ssl.get(), "round " + std::to_string(round) + "\n");
      session.reset(SSL_get1_session(ssl.get()));
      w.close_notify();
    }
  }
}

// We offer both AES counter-mode profiles: a server that serves one of
// them selects it; one that serves neither selects none, and the
// handshake goes on without SRTP.
TEST_F(DtlsClient, SrtpProfileSelected) {
  struct Case {
    const char *served;
    const char *selected;
    unsigned long id;
  };
  for (const Case c : {Case{"SRTP_AES128_CM_HMAC_SHA1_32", "SRTP_AES128_CM_SHA1_32", SRTP_AES128_CM_SHA1_32},
                       Case{"SRTP_NULL_HMAC_SHA1_80", nullptr, 0}}) {
    SCOPED_TRACE(c.served);
    Peer peer;
    ASSERT_TRUE(serve(peer, kDtls12, kRsaCert, kRsaKey, 1400, std::string("-a --srtp-profiles=") + c.served))
        << peer.output();
    CtxPtr ctx = client_ctx(DTLS1_2_VERSION, kRsaCert, "ECDHE-RSA-AES128-GCM-SHA256");
    ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx.get(), "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32"), 0);
    SslPtr ssl = connection(ctx.get(), 1400);
    DatagramWire w(ssl.get(), clock_, port_);
    ASSERT_TRUE(w.handshake()) << peer.output();
    const SRTP_PROTECTION_PROFILE *p = SSL_get_selected_srtp_profile(ssl.get());
    if (c.selected == nullptr) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->id, c.id);
      EXPECT_STREQ(p->name, c.selected);
    }
    expect_echo(w, ssl.get(), std::string("with ") + c.served + " served\n");
  }
}

// One datagram is lost: the server's HelloVerifyRequest, the first of our
// key-exchange flight, the first of the server's ServerHello flight, or
// the server's last flight. Our timer sends our flight again, the key
// exchange and ChangeCipherSpec in the epoch and under the keys they
// first went with, and the handshake completes.
// Or one datagram of GnuTLS's ServerHello flight (three at MTU 512) comes
// in after the others: the ServerHello after the certificate's first
// fragment, or the certificate's second half after the key exchange and
// ServerHelloDone. We rebuild the flight and answer it once: a flight we
// could not rebuild would only show as a retransmission, so the wait
// before one is long enough that a slow peer causes none.
TEST_F(DtlsClient, LostOrLateDatagram) {
  struct Case {
    const char *title;
    DatagramPlace place;
    bool late;
  };
  const Case cases[] = {
      {"lost: their HelloVerifyRequest", {false, 0, 0}, false},
      {"lost: our ClientKeyExchange", {true, 2, 0}, false},
      {"lost: their ServerHello", {false, 1, 0}, false},
      {"lost: their last flight", {false, 2, 0}, false},
      {"late: their ServerHello", {false, 1, 0}, true},
      {"late: their certificate's second half", {false, 1, 1}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    Peer peer;
    ASSERT_TRUE(serve(peer, kDtls12, kRsaCert, kRsaKey, 512, "-a")) << peer.output();
    CtxPtr ctx = client_ctx(DTLS1_2_VERSION, kRsaCert, "ECDHE-RSA-AES128-GCM-SHA256");
    SslPtr ssl = connection(ctx.get(), 512);
    DatagramWire w(ssl.get(), clock_, port_);
    if (c.late) {
      w.hold = once_at(c.place);
      w.first_quiet_turns = 100;
    } else {
      w.drop = once_at(c.place);
    }
    ASSERT_TRUE(w.handshake()) << peer.output();
    if (c.late) {
      EXPECT_EQ(w.overtaken, 1);
      EXPECT_EQ(w.retransmissions, 0);
    } else {
      EXPECT_EQ(w.dropped, 1);
      EXPECT_GE(w.retransmissions, 1);
    }
    expect_echo(w, ssl.get(), std::string(c.title) + "\n");
  }
}

}  // namespace
