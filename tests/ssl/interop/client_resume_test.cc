// Our client resuming with gnutls-serv: by TLS 1.3 ticket, TLS 1.2 ticket
// and TLS 1.2 session id, and with TLS 1.3 early data, which the server
// accepts, and rejects once a restart has given it new ticket keys.
#include "tests/ssl/interop/client_fixture.h"

namespace {

using namespace qtest::interop;

// A full handshake, an echo (which also reads the TLS 1.3 tickets) and a
// clean close; the session it leaves.
SSL_SESSION *first_session(SSL_CTX *ctx, const EchoServer &server) {
  Client c(ctx, server);
  EXPECT_TRUE(c.handshake()) << server.output();
  EXPECT_EQ(SSL_session_reused(c.ssl()), 0);
  EXPECT_TRUE(c.echo("before resumption\n")) << server.output();
  c.close();
  return SSL_get1_session(c.ssl());
}

struct Resumption {
  const char *name;
  int version;
  std::string server_options;
  bool ticket;
};

constexpr const char *kCbcOnly = " --priority=NORMAL:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256";

const Resumption kResumptions[] = {
    {"TLS 1.3 ticket", TLS1_3_VERSION, "", true},
    {"TLS 1.2 ticket", TLS1_2_VERSION, "", true},
    {"TLS 1.2 session id", TLS1_2_VERSION, " --noticket", false},
    // Encrypt-then-MAC is agreed again on each connection, a resumed one
    // too.
    {"TLS 1.2 ticket, AES-CBC", TLS1_2_VERSION, kCbcOnly, true},
    {"TLS 1.2 session id, AES-CBC", TLS1_2_VERSION, kCbcOnly + std::string(" --noticket"), false},
};

TEST_F(ClientInterop, ResumesByTicketAndBySessionId) {
  for (const Resumption &r : kResumptions) {
    SCOPED_TRACE(r.name);
    EchoServer server;
    ASSERT_TRUE(server.start("-a" + cert_options(kRsa2048) + r.server_options));
    CtxPtr ctx = client_ctx(r.version, r.version);
    SessPtr sess(first_session(ctx.get(), server));
    ASSERT_NE(sess, nullptr);
    EXPECT_EQ(SSL_SESSION_is_resumable(sess.get()), 1);
    EXPECT_EQ(SSL_SESSION_has_ticket(sess.get()), r.ticket ? 1 : 0);
    unsigned int id_len = 0;
    SSL_SESSION_get_id(sess.get(), &id_len);
    EXPECT_GT(id_len, 0u);

    Client again(ctx.get(), server, sess.get());
    ASSERT_TRUE(again.handshake()) << server.output();
    EXPECT_EQ(SSL_session_reused(again.ssl()), 1);
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(again.ssl())),
                 SSL_CIPHER_get_name(SSL_SESSION_get0_cipher(sess.get())));
    const bool cbc = r.server_options.find("CBC") != std::string::npos;
    EXPECT_EQ(again.connection()->use_etm != 0, cbc);
    EXPECT_TRUE(again.echo("after resumption\n")) << server.output();
  }
}

// The early data written before the handshake, and the handshake; the
// early-data status it ends with.
int resume_with_early_data(SSL_CTX *ctx, const EchoServer &server, SSL_SESSION *sess, const std::string &early,
                           int *reused) {
  Client c(ctx, server, sess);
  size_t written = 0;
  int r;
  while ((r = SSL_write_early_data(c.ssl(), early.data(), early.size(), &written)) != 1) {
    const int e = SSL_get_error_kind(c.ssl(), r);
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !c.wire().pump()) {
      ADD_FAILURE() << "early data: " << drain_errors();
      return -1;
    }
  }
  EXPECT_EQ(written, early.size());
  EXPECT_TRUE(c.handshake()) << server.output();
  *reused = SSL_session_reused(c.ssl());
  const int status = SSL_get_early_data_status(c.ssl());
  // gnutls-serv reads accepted early data (a record it could not decrypt
  // would end the handshake) but does not echo it; rejected early data is
  // gone, and the application sends it again.
  if (status == SSL_EARLY_DATA_REJECTED) {
    EXPECT_TRUE(c.echo(early)) << server.output();
  }
  EXPECT_TRUE(c.echo("after the early data\n")) << server.output();
  return status;
}

TEST_F(ClientInterop, EarlyDataAcceptedThenRejectedAfterARestart) {
  EchoServer server;
  ASSERT_TRUE(server.start("-a --earlydata --maxearlydata 16384" + cert_options(kRsa2048)));
  CtxPtr ctx = client_ctx(TLS1_3_VERSION, TLS1_3_VERSION);
  SessPtr sess(first_session(ctx.get(), server));
  ASSERT_NE(sess, nullptr);
  ASSERT_EQ(SSL_SESSION_get_max_early_data(sess.get()), 16384u);

  int reused = 0;
  const std::string early(12000, 'e');
  EXPECT_EQ(resume_with_early_data(ctx.get(), server, sess.get(), early + "\n", &reused), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(reused, 1);

  // A new server process holds new ticket keys: the ticket no longer
  // opens, the handshake is a full one and the early data is refused.
  ASSERT_TRUE(server.restart());
  EXPECT_EQ(resume_with_early_data(ctx.get(), server, sess.get(), "early, once more\n", &reused),
            SSL_EARLY_DATA_REJECTED);
  EXPECT_EQ(reused, 0);
}

}  // namespace
