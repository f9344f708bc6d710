// GnuTLS as the independent peer: our client against `gnutls-serv --echo`
// and our server against `gnutls-cli`, TLS 1.3 and 1.2, with data both
// ways. Our end talks through a BIO pair whose far side is shuttled to a
// native loopback socket.
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/interop_peer.h"

namespace {

using namespace qtest::interop;

// One certificate plays both parts: the server end presents it, and the client end loads it as its
// trust anchor.
constexpr const char *kCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kKey = "clnt_kex/rsa_key.pem";

class Interop : public qtest::RuntimeTest {
 protected:
  // Emptying the error queue keeps entries left from earlier work out of the reasons a failed
  // handshake prints.
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

// The priority drops every version and adds back one, so the tool cannot settle on another; `ours`
// is the exact text SSL_get_version must then return.
struct Case {
  int version;
  const char *gnutls_priority;
  const char *ours;
};

const Case kCases[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "TLSv1.3"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2", "TLSv1.2"},
};

TEST_F(Interop, OurClientAgainstGnutlsServ) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.ours);
    const unsigned short port = free_port();
    // Declared first in the loop body, so destroyed last: the connection goes before the tool is
    // stopped, waited for and its output file removed, which lets the next case reuse the same
    // file name.
    Peer peer;
    ASSERT_TRUE(peer.start(std::string(QUORIX_GNUTLS_SERV) + " --echo -a -p " + std::to_string(port) +
                               " --priority=" + c.gnutls_priority + " --x509certfile=" + vector_path(kCert) +
                               " --x509keyfile=" + vector_path(kKey),
                           "/tmp/quorix_interop_serv_" + std::to_string(getpid())));
    // start() reports only that the shell was launched, so a tool that fails to come up shows here
    // as -1.
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0) << peer.output();
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_client_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    ASSERT_TRUE(trust(ctx.get(), kCert));
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SslPtr ssl(SSL_new(ctx.get()));
    // The role must be set before Wire::handshake(), which calls SSL_do_handshake.
    SSL_set_connect_state(ssl.get());
    // The wire now owns the socket and closes it when it goes.
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    EXPECT_EQ(SSL_get_verify_result(ssl.get()), X509_V_OK);
    const std::string msg = "echo this back, " + std::string(c.ours) + "\n";
    EXPECT_TRUE(w.write(msg));
    EXPECT_TRUE(w.read_until(msg)) << peer.output() << drain_errors();
  }
}

TEST_F(Interop, OurServerAgainstGnutlsCli) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.ours);
    Peer peer;
    // The tool connects to an address but checks the certificate for the name server.test.
    const int fd = accept_client(peer, QUORIX_GNUTLS_CLI,
                                 std::string("--priority=") + c.gnutls_priority + " --x509cafile=" +
                                     vector_path(kCert) + " --verify-hostname=server.test 127.0.0.1",
                                 "/tmp/quorix_interop_cli_" + std::to_string(getpid()));
    ASSERT_GE(fd, 0) << peer.output();
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    ASSERT_TRUE(use_cert(ctx.get(), kCert, kKey));
    SslPtr ssl(SSL_new(ctx.get()));
    SSL_set_accept_state(ssl.get());
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    EXPECT_STREQ(SSL_get_version(ssl.get()), c.ours);
    const std::string ping = "ping from gnutls-cli\n", pong = "pong from our server\n";
    peer.write_stdin(ping);
    EXPECT_TRUE(w.read_until(ping)) << peer.output() << drain_errors();
    EXPECT_TRUE(w.write(pong));
    // gnutls-cli prints what it receives; wait for it by readiness.
    for (int i = 0; i < 200 && peer.output().find(pong) == std::string::npos; i++) {
      // The result is ignored on purpose: the text may still reach the output file after the
      // socket closes. With up to 20 ms here and 50 ms asleep, 200 rounds last about 10 to 14 s.
      w.pump();
      usleep(50000);
    }
    EXPECT_NE(peer.output().find(pong), std::string::npos) << peer.output();
  }
}

}  // namespace
