// gnutls-cli against our server after the handshake: key updates from
// either side, asked for or not, with data echoed after each, in each
// TLS 1.3 suite; and our server asking for the client's certificate once
// the handshake is over, and refused that where the client did not offer.
#include "tests/ssl/interop/server_fixture.h"

namespace {

using namespace qtest::interop;

struct KeyUpdateStep {
  const char *name;
  // gnutls-cli's inline command, or null where ours updates
  const char *command;
  int ours;
  // the update we owe once gnutls-cli's line has been read
  int owed;
  // what gnutls-cli logs of the step (at debug level 4)
  const char *logged;
};

TEST_F(ServerInterop, KeyUpdatesEitherWay) {
  const KeyUpdateStep steps[] = {
      {"gnutls-cli updates and asks for ours", "^rekey^\n", SSL_KEY_UPDATE_NONE, SSL_KEY_UPDATE_NOT_REQUESTED,
       "received TLS 1.3 key update (0)"},
      {"gnutls-cli updates its own", "^rekey1^\n", SSL_KEY_UPDATE_NONE, SSL_KEY_UPDATE_NONE, "Rekey was completed"},
      {"ours, asking for gnutls-cli's", nullptr, SSL_KEY_UPDATE_REQUESTED, SSL_KEY_UPDATE_NONE,
       "received TLS 1.3 key update (1)"},
      {"ours alone", nullptr, SSL_KEY_UPDATE_NOT_REQUESTED, SSL_KEY_UPDATE_NONE, "received TLS 1.3 key update (0)"},
      {"gnutls-cli again, after ours", "^rekey^\n", SSL_KEY_UPDATE_NONE, SSL_KEY_UPDATE_NOT_REQUESTED,
       "received TLS 1.3 key update (0)"},
  };
  // Each suite's hash and key length make the next traffic secret.
  for (const char *suite : {"+AES-256-GCM", "+CHACHA20-POLY1305", "+AES-128-GCM"}) {
    SCOPED_TRACE(suite);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args(std::string("NORMAL:-CIPHER-ALL:") + suite, "--inline-commands -d 4")));
    Served s(ctx.get(), cli);
    ASSERT_TRUE(s.connected()) << cli.output();
    ASSERT_TRUE(s.wire->handshake()) << cli.output();
    ASSERT_TRUE(s.echo(cli, "before any update"));
    for (const KeyUpdateStep &st : steps) {
      SCOPED_TRACE(st.name);
      const size_t seen = cli.output().size();
      if (st.command != nullptr) {
        cli.send(st.command);
      } else {
        ASSERT_EQ(SSL_key_update(s.ssl.get(), st.ours), 1) << drain_errors();
        ASSERT_EQ(SSL_do_handshake(s.ssl.get()), 1) << drain_errors();
        ASSERT_TRUE(s.wire->pump());
      }
      ASSERT_TRUE(s.receive(cli, st.name));
      EXPECT_EQ(SSL_get_key_update_type(s.ssl.get()), st.owed);
      ASSERT_TRUE(s.answer(cli, st.name));
      EXPECT_EQ(SSL_get_key_update_type(s.ssl.get()), SSL_KEY_UPDATE_NONE);
      EXPECT_NE(cli.output().find(st.logged, seen), std::string::npos) << cli.output().substr(seen);
    }
  }
}

// Our server asks for gnutls-cli's certificate twice after the handshake,
// each time with data both ways before and after; the certificate verified
// against our client CA becomes the connection's peer.
TEST_F(ServerInterop, PostHandshakeClientCertificate) {
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE, nullptr);
  ASSERT_TRUE(trust(ctx.get(), kClientCa));
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL", "-d 4 --post-handshake-auth" + client_cert_args(kClientCert, kClientKey))));
  Served s(ctx.get(), cli);
  ASSERT_TRUE(s.connected()) << cli.output();
  ASSERT_TRUE(s.wire->handshake()) << cli.output();
  EXPECT_EQ(X509Ptr(SSL_get1_peer_certificate(s.ssl.get())), nullptr);
  ASSERT_TRUE(s.echo(cli, "before the request"));
  X509Ptr mine(read_cert(kClientCert));
  for (const char *round : {"first request", "second request"}) {
    SCOPED_TRACE(round);
    const size_t seen = cli.output().size();
    ASSERT_EQ(SSL_verify_client_post_handshake(s.ssl.get()), 1) << drain_errors();
    ASSERT_EQ(SSL_do_handshake(s.ssl.get()), 1) << drain_errors();
    // gnutls-cli sends a line as soon as it reads it: the line waits until
    // its answer to the request is on its way.
    ASSERT_TRUE(cli.wait_for("FINISHED was queued", s.wire.get(), seen)) << cli.output().substr(seen);
    ASSERT_TRUE(s.echo(cli, round));
    X509Ptr peer(SSL_get1_peer_certificate(s.ssl.get()));
    ASSERT_NE(peer, nullptr) << cli.output();
    EXPECT_EQ(der_of(peer.get()), der_of(mine.get()));
    EXPECT_EQ(SSL_get_verify_result(s.ssl.get()), X509_V_OK);
    // gnutls-cli logs each request it answers (at debug level 4).
    EXPECT_NE(cli.output().find("CERTIFICATE REQUEST (13) was received", seen), std::string::npos);
  }
}

// Without the client's offer our server may not ask: the request is
// refused and the connection goes on.
TEST_F(ServerInterop, PostHandshakeRequestWithoutTheOffer) {
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE, nullptr);
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL", client_cert_args(kClientCert, kClientKey))));
  Served s(ctx.get(), cli);
  ASSERT_TRUE(s.connected()) << cli.output();
  ASSERT_TRUE(s.wire->handshake()) << cli.output();
  EXPECT_EQ(SSL_verify_client_post_handshake(s.ssl.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_EXTENSION_NOT_RECEIVED);
  ERR_clear_error();
  EXPECT_TRUE(s.echo(cli, "after the refused request"));
  EXPECT_EQ(X509Ptr(SSL_get1_peer_certificate(s.ssl.get())), nullptr);
}

}  // namespace
