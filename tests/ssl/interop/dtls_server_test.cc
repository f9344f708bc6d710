// `gnutls-cli --udp` against our DTLS server, which asks for a cookie
// first, in the handshake or behind DTLSv1_listen: DTLS 1.2 and 1.0,
// AES-GCM and AES-CBC, RSA and ECDSA certificates, the path MTU on both
// ends, a client certificate, resumption, SRTP with the exported keying
// material compared with the one GnuTLS prints, and a datagram of a flight
// lost each way.
#include <cstring>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/dtls_peer.h"

namespace {

using namespace qtest::interop;


constexpr int kHandshakeRecord = 22;
constexpr int kServerHello = 2;
constexpr int kHelloVerifyRequest = 3;

// The application's cookie: one fixed value, the only one it takes back.
constexpr unsigned char kCookie[] = {0x71, 0x75, 0x6f, 0x72, 0x69, 0x78, 0x2d, 0x63, 0x6f, 0x6f, 0x6b, 0x69, 0x65};
int make_cookie(SSL *, unsigned char *cookie, unsigned int *len) {
  memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}
int check_cookie(SSL *, const unsigned char *cookie, unsigned int len) {
  return len == sizeof kCookie && memcmp(cookie, kCookie, len) == 0 ? 1 : 0;
}

class DtlsServer : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    fd_ = bind_loopback(SOCK_DGRAM, &port_);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    RuntimeTest::TearDown();
  }
  // gnutls-cli towards our socket, trusting the server's certificate.
  bool connect_peer(Peer &peer, const std::string &priority, const char *cert, long mtu,
                    const std::string &extra = "") const {
    return peer.start(std::string(QUORIX_GNUTLS_CLI) + " --udp -p " + std::to_string(port_) +
                          " --mtu=" + std::to_string(mtu) + " --priority=" + priority + " --x509cafile=" +
                          vector_path(cert) + " --verify-hostname=server.test " + extra + " 127.0.0.1",
                      "/tmp/quorix_dtls_cli_" + std::to_string(getpid()));
  }
  // A server context of one DTLS version with its certificate and the
  // cookie callbacks, the cookie option on.
  static CtxPtr server_ctx(int version, const char *cert, const char *key, const char *ciphers) {
    CtxPtr ctx(SSL_CTX_new(DTLS_any_version_server_method()));
    EXPECT_TRUE(set_version(ctx.get(), version));
    EXPECT_TRUE(use_cert(ctx.get(), cert, key));
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), ciphers), 1);
    SSL_CTX_set_cookie_generate_cb(ctx.get(), make_cookie);
    SSL_CTX_set_cookie_verify_cb(ctx.get(), check_cookie);
    SSL_CTX_set_options(ctx.get(), SSL_OP_COOKIE_EXCHANGE);
    return ctx;
  }
  static SslPtr connection(SSL_CTX *ctx, long mtu) { return dtls_connection(ctx, mtu, true); }
  // Our server asks for a client certificate from the client CA, and
  // gnutls-cli has one.
  static bool ask_for_client_cert(SSL_CTX *ctx) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return trust(ctx, "handshake/client_ca.pem");
  }
  static std::string client_cert_options() {
    return "--x509certfile=" + vector_path("handshake/client_cert.pem") +
           " --x509keyfile=" + vector_path("handshake/client_key.pem");
  }
  // A line from gnutls-cli's input to us, and one back that it prints.
  static void expect_exchange(DatagramWire &w, Peer &peer, const std::string &what) {
    const std::string ping = "ping from gnutls-cli, " + what + "\n";
    const std::string pong = "pong from our server, " + what + "\n";
    peer.write_stdin(ping);
    EXPECT_TRUE(w.read_until(ping)) << peer.output() << drain_errors();
    EXPECT_TRUE(w.write(pong));
    for (int i = 0; i < 200 && peer.output().find(pong) == std::string::npos; i++) w.pump(50);
    EXPECT_NE(peer.output().find(pong), std::string::npos) << peer.output();
  }

  StoppedClock clock_;
  unsigned short port_ = 0;
  int fd_ = -1;
};

TEST_F(DtlsServer, HandshakesAndExchanges) {
  for (const DtlsRow &c : kDtlsRows) {
    SCOPED_TRACE(c.title);
    CtxPtr ctx = server_ctx(c.version, c.cert, c.key, c.ciphers);
    SslPtr ssl = connection(ctx.get(), c.mtu);
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, c.priority, c.cert, c.mtu));
    DatagramWire w(ssl.get(), clock_, fd_);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl.get())), c.cipher);
    expect_exchange(w, peer, c.title);
    EXPECT_LE(w.largest_sent, static_cast<size_t>(c.mtu));
    // The HelloVerifyRequest of the any-version method goes out as DTLS
    // 1.0, whatever is negotiated after it.
    ASSERT_GE(w.first_sent.size(), 14u);
    EXPECT_EQ(w.first_sent[0], kHandshakeRecord);
    EXPECT_EQ(w.first_sent[1] << 8 | w.first_sent[2], DTLS1_VERSION);
    EXPECT_EQ(w.first_sent[13], kHelloVerifyRequest);
  }
}

// We ask for a client certificate and verify it against the client CA:
// an ECDSA certificate in each version, on the rows whose server
// certificate is ECDSA too.
TEST_F(DtlsServer, ClientCertificate) {
  for (const DtlsRow &c : kDtlsRows) {
    if (std::string_view(c.cert) != kEcCert) continue;
    SCOPED_TRACE(c.title);
    CtxPtr ctx = server_ctx(c.version, c.cert, c.key, c.ciphers);
    ASSERT_TRUE(ask_for_client_cert(ctx.get()));
    SslPtr ssl = connection(ctx.get(), c.mtu);
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, c.priority, c.cert, c.mtu,
                             client_cert_options()));
    DatagramWire w(ssl.get(), clock_, fd_);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_EQ(SSL_get_verify_result(ssl.get()), X509_V_OK);
    X509Ptr mine(read_cert("handshake/client_cert.pem"));
    ASSERT_NE(SSL_get0_peer_certificate(ssl.get()), nullptr);
    EXPECT_EQ(der_of(SSL_get0_peer_certificate(ssl.get())), der_of(mine.get()));
    expect_exchange(w, peer, std::string("with a client certificate, ") + c.title);
  }
}

// Without the cookie option we answer the first ClientHello with our
// ServerHello.
TEST_F(DtlsServer, NoCookieExchange) {
  CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kRsaCert, kRsaKey, "ECDHE-RSA-AES128-GCM-SHA256");
  SSL_CTX_clear_options(ctx.get(), SSL_OP_COOKIE_EXCHANGE);
  SslPtr ssl = connection(ctx.get(), 1400);
  Peer peer;
  ASSERT_TRUE(connect_peer(peer, kDtls12, kRsaCert, 1400));
  DatagramWire w(ssl.get(), clock_, fd_);
  ASSERT_TRUE(w.handshake()) << peer.output();
  ASSERT_GE(w.first_sent.size(), 14u);
  EXPECT_EQ(w.first_sent[13], kServerHello);
  expect_exchange(w, peer, "without a cookie");
}

// gnutls-cli connects, leaves, and comes back from another port offering
// the session: by ticket, and by session ID.
TEST_F(DtlsServer, Resumption) {
  for (const std::string &priority : {std::string(kDtls12), std::string(kDtls12) + ":%NO_TICKETS"}) {
    SCOPED_TRACE(priority);
    CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kRsaCert, kRsaKey, "ECDHE-RSA-AES128-GCM-SHA256");
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, priority, kRsaCert, 1400, "--resume"));
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      SslPtr ssl = connection(ctx.get(), 1400);
      DatagramWire w(ssl.get(), clock_, fd_);
      ASSERT_TRUE(w.handshake()) << peer.output();
      EXPECT_EQ(SSL_session_reused(ssl.get()), round);
      if (round == 1) expect_exchange(w, peer, "resumed");
      // Freed without close_notify, the session would be unfit to resume.
      w.close_notify();
    }
    EXPECT_NE(peer.output().find("This is a resumed session"), std::string::npos) << peer.output();
  }
}

// We serve SRTP_AES128_CM_SHA1_80, gnutls-cli offers it after
// SRTP_AES128_CM_SHA1_32; both ends export the same keying material for
// it.
TEST_F(DtlsServer, SrtpProfileAndKeyingMaterial) {
  CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kRsaCert, kRsaKey, "ECDHE-RSA-AES128-GCM-SHA256");
  ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx.get(), "SRTP_AES128_CM_SHA1_80"), 0);
  SslPtr ssl = connection(ctx.get(), 1400);
  Peer peer;
  constexpr const char *kLabel = "EXTRACTOR-dtls_srtp";
  // Two keys of 16 bytes and two salts of 14.
  constexpr size_t kKeying = 60;
  ASSERT_TRUE(connect_peer(peer, kDtls12, kRsaCert, 1400,
                           "--srtp-profiles=SRTP_AES128_CM_HMAC_SHA1_32:SRTP_AES128_CM_HMAC_SHA1_80 --keymatexport=" +
                               std::string(kLabel) + " --keymatexportsize=" + std::to_string(kKeying)));
  DatagramWire w(ssl.get(), clock_, fd_);
  ASSERT_TRUE(w.handshake()) << peer.output();
  const SRTP_PROTECTION_PROFILE *p = SSL_get_selected_srtp_profile(ssl.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, static_cast<unsigned long>(SRTP_AES128_CM_SHA1_80));
  unsigned char keying[kKeying];
  ASSERT_EQ(SSL_export_keying_material(ssl.get(), keying, sizeof keying, kLabel, strlen(kLabel), nullptr, 0, 0), 1);
  std::string hex;
  for (const unsigned char b : keying) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  ASSERT_TRUE(wait_for_output(peer, "- Key material: ")) << peer.output();
  EXPECT_NE(peer.output().find("- Key material: " + hex), std::string::npos) << hex << "\n" << peer.output();
  EXPECT_NE(peer.output().find("- SRTP profile: SRTP_AES128_CM_HMAC_SHA1_80"), std::string::npos) << peer.output();
  expect_exchange(w, peer, "with SRTP keys");
}

// The stateless cookie exchange in front of the handshake: the listener
// answers the first ClientHello and returns once the second carries our
// cookie; the handshake then goes on from that ClientHello. When the
// HelloVerifyRequest is lost, gnutls-cli sends its ClientHello again and
// the listener, keeping nothing, answers it as the first.
TEST_F(DtlsServer, BehindListen) {
  struct Loss {
    const char *title;
    bool lose_request;
  };
  for (const Loss l : {Loss{"nothing lost", false}, Loss{"the HelloVerifyRequest lost", true}}) {
    SCOPED_TRACE(l.title);
    CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kRsaCert, kRsaKey, "ECDHE-RSA-AES256-GCM-SHA384");
    SslPtr ssl = connection(ctx.get(), 1400);
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, kDtls12, kRsaCert, 1400));
    DatagramWire w(ssl.get(), clock_, fd_);
    if (l.lose_request) w.drop = once_at({true, 0, 0});
    BIO_ADDR *client = BIO_ADDR_new();
    ASSERT_NE(client, nullptr);
    int listened = 0;
    for (int i = 0; i < 500 && listened == 0; i++) {
      w.pump();
      listened = DTLSv1_listen(ssl.get(), client);
    }
    BIO_ADDR_free(client);
    ASSERT_EQ(listened, 1) << drain_errors() << peer.output();
    EXPECT_EQ(w.dropped, l.lose_request ? 1 : 0);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl.get())), "ECDHE-RSA-AES256-GCM-SHA384");
    expect_exchange(w, peer, "after the listener");
  }
}

// One datagram is lost: the first of our ServerHello flight or the first
// of gnutls-cli's key-exchange flight, and our timer sends our flight
// again; or our last flight, after which our handshake is done: the
// client's repeated Finished makes us send that flight again.
TEST_F(DtlsServer, DroppedFlight) {
  struct Drop {
    const char *title;
    DatagramPlace place;
    bool by_timer;
  };
  for (const Drop d : {Drop{"ours: ServerHello", {true, 1, 0}, true},
                       Drop{"theirs: ClientKeyExchange", {false, 2, 0}, true},
                       Drop{"ours: the last flight", {true, 2, 0}, false}}) {
    SCOPED_TRACE(d.title);
    CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kRsaCert, kRsaKey, "ECDHE-RSA-AES128-GCM-SHA256");
    SslPtr ssl = connection(ctx.get(), 512);
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, kDtls12, kRsaCert, 512));
    DatagramWire w(ssl.get(), clock_, fd_);
    w.drop = once_at(d.place);
    ASSERT_TRUE(w.handshake()) << peer.output();
    if (d.by_timer) {
      EXPECT_EQ(w.dropped, 1);
      EXPECT_GE(w.retransmissions, 1);
    }
    expect_exchange(w, peer, d.title);
    EXPECT_EQ(w.dropped, 1);
  }
}

// gnutls-cli's flight with its certificate comes in several datagrams at
// MTU 512; the first of them arrives after the next, so the handshake
// messages after it, or records of the next epoch, come first. We rebuild
// the flight and answer it once: a flight we could not rebuild would only
// show as a retransmission, so the wait before one is long enough that a
// slow peer causes none.
TEST_F(DtlsServer, LateDatagram) {
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    CtxPtr ctx = server_ctx(DTLS1_2_VERSION, kEcCert, kEcKey, "ECDHE-ECDSA-AES128-GCM-SHA256");
    ASSERT_TRUE(ask_for_client_cert(ctx.get()));
    SslPtr ssl = connection(ctx.get(), 512);
    Peer peer;
    ASSERT_TRUE(connect_peer(peer, kDtls12, kEcCert, 512,
                             client_cert_options()));
    DatagramWire w(ssl.get(), clock_, fd_);
    w.hold = once_at({false, 2, index});
    w.first_quiet_turns = 100;
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_EQ(w.overtaken, 1);
    EXPECT_EQ(w.retransmissions, 0);
    expect_exchange(w, peer, "after a late datagram");
  }
}

}  // namespace
