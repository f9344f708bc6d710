// gnutls-cli against our server across two connections and across a
// retried hello: resumption by TLS 1.3 ticket, TLS 1.2 ticket and session
// id from our cache, early data read with the early-data call and refused
// under another suite, a HelloRetryRequest for the group we prefer, and
// the stateless cookie exchange; data both ways on the connection that
// counts.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ssl/ssl_local.h"
#include "tests/ssl/interop/server_fixture.h"

namespace {

using namespace qtest::interop;

// gnutls-cli's first connection of two: a full handshake, which the tool
// closes once it holds the session.
::testing::AssertionResult first_connection(Cli &cli, SSL_CTX *ctx) {
  Served first(ctx, cli);
  if (!first.connected()) return ::testing::AssertionFailure() << "no connection: " << cli.output();
  const ::testing::AssertionResult done = first.wire->handshake();
  if (!done) return ::testing::AssertionFailure() << done.message() << cli.output();
  if (SSL_session_reused(first.ssl.get()) != 0) return ::testing::AssertionFailure() << "resumed already";
  first.until_closed();
  return ::testing::AssertionSuccess();
}

// A ticket row runs with our session cache off, so that only the ticket
// can bring the session back; a session id row, with tickets off.
struct ResumeCase {
  const char *name;
  int version;
  bool tickets;
  const char *options;
};

TEST_F(ServerInterop, ResumedByTicketOrSessionId) {
  const ResumeCase cases[] = {
      {"TLS 1.3 ticket", TLS1_3_VERSION, true, "--resume --waitresumption"},
      {"TLS 1.2 ticket", TLS1_2_VERSION, true, "--resume"},
      {"TLS 1.2 session id", TLS1_2_VERSION, false, "--resume"},
  };
  for (const ResumeCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, tc.version, tc.version);
    if (tc.tickets) {
      EXPECT_EQ(ctx_control(ctx.get(), krvn::ssl::ctrl::SET_SESS_CACHE_MODE, SSL_SESS_CACHE_OFF), SSL_SESS_CACHE_SERVER);
    } else {
      SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET);
    }
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args("NORMAL", tc.options)));
    ASSERT_TRUE(first_connection(cli, ctx.get()));
    Served again(ctx.get(), cli);
    ASSERT_TRUE(again.connected()) << cli.output();
    ASSERT_TRUE(again.wire->handshake()) << cli.output();
    EXPECT_EQ(SSL_session_reused(again.ssl.get()), 1);
    EXPECT_TRUE(again.echo(cli, tc.name));
    EXPECT_NE(cli.output().find("This is a resumed session"), std::string::npos) << cli.output();
  }
}

// What gnutls-cli sends as early data, in a file of its own for the test.
struct EarlyFile {
  std::string name = "/tmp/quorix_srv_early_" + std::to_string(getpid());
  explicit EarlyFile(const std::string &text) {
    if (FILE *f = fopen(name.c_str(), "w")) {
      fputs(text.c_str(), f);
      fclose(f);
    }
  }
  ~EarlyFile() { unlink(name.c_str()); }
};

// The early data of a resumed connection, read with the early-data call
// until that is done with it.
::testing::AssertionResult read_early_data(Served &s, Cli &cli, std::string *got) {
  int r = SSL_READ_EARLY_DATA_ERROR;
  for (int i = 0; i < 500 && r != SSL_READ_EARLY_DATA_FINISH; i++) {
    char buf[256];
    size_t n = 0;
    r = SSL_read_early_data(s.ssl.get(), buf, sizeof buf, &n);
    got->append(buf, n);
    if (r == SSL_READ_EARLY_DATA_ERROR) {
      if (SSL_get_error_kind(s.ssl.get(), 0) != SSL_ERROR_WANT_READ)
        return ::testing::AssertionFailure() << drain_errors() << cli.output();
      if (!s.wire->pump()) return ::testing::AssertionFailure() << "the peer closed: " << cli.output();
    }
  }
  if (r != SSL_READ_EARLY_DATA_FINISH) return ::testing::AssertionFailure() << "the early data did not end";
  return ::testing::AssertionSuccess();
}

// The resumed connection's first flight carries early data, which our
// server reads before its handshake ends and accepts.
TEST_F(ServerInterop, EarlyDataReadBeforeTheHandshakeEnds) {
  const std::string early = "early words from gnutls-cli\n";
  const EarlyFile file(early);
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  ASSERT_EQ(SSL_CTX_set_max_early_data(ctx.get(), 1024), 1);
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL", "--resume --waitresumption --earlydata=" + file.name)));
  ASSERT_TRUE(first_connection(cli, ctx.get()));
  Served again(ctx.get(), cli);
  ASSERT_TRUE(again.connected()) << cli.output();
  std::string got;
  ASSERT_TRUE(read_early_data(again, cli, &got));
  EXPECT_EQ(got, early);
  ASSERT_TRUE(again.wire->handshake()) << cli.output();
  EXPECT_EQ(SSL_get_early_data_status(again.ssl.get()), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(SSL_session_reused(again.ssl.get()), 1);
  EXPECT_TRUE(again.echo(cli, "after early data"));
}

// gnutls-cli keeps one priority string for both connections, so our
// server changes the suite instead: the first connection takes the
// client's first, AES-128-GCM; the second may only use ChaCha20-Poly1305,
// of the same hash. The session resumes, but the early data protected
// under the session's own suite is refused and skipped.
TEST_F(ServerInterop, EarlyDataRefusedWhenTheResumedSuiteDiffers) {
  const EarlyFile file("early words under the old suite\n");
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  ASSERT_EQ(SSL_CTX_set_max_early_data(ctx.get(), 1024), 1);
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL:-CIPHER-ALL:+AES-128-GCM:+CHACHA20-POLY1305",
                                 "--resume --waitresumption --earlydata=" + file.name)));
  ASSERT_TRUE(first_connection(cli, ctx.get()));
  Served again(ctx.get(), cli);
  ASSERT_TRUE(again.connected()) << cli.output();
  ASSERT_EQ(SSL_set_ciphersuites(again.ssl.get(), "TLS_CHACHA20_POLY1305_SHA256"), 1);
  std::string got;
  ASSERT_TRUE(read_early_data(again, cli, &got));
  EXPECT_EQ(got, "");
  ASSERT_TRUE(again.wire->handshake()) << cli.output();
  EXPECT_EQ(SSL_get_early_data_status(again.ssl.get()), SSL_EARLY_DATA_REJECTED);
  EXPECT_EQ(SSL_session_reused(again.ssl.get()), 1);
  EXPECT_STREQ(again.cipher(), "TLS_CHACHA20_POLY1305_SHA256");
  EXPECT_TRUE(again.echo(cli, "after refused early data"));
  // The tool says nothing of the refusal, nor sends the words again.
  EXPECT_NE(cli.output().find("This is a resumed session"), std::string::npos) << cli.output();
}

// gnutls-cli offers one key share (X25519, its first group); we prefer
// secp384r1 and ask again for it.
TEST_F(ServerInterop, HelloRetryRequestForOurPreferredGroup) {
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  ASSERT_TRUE(set_groups(ctx.get(), "P-384:X25519"));
  SSL_CTX_set_options(ctx.get(), SSL_OP_CIPHER_SERVER_PREFERENCE);
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL", "--single-key-share")));
  Served s(ctx.get(), cli);
  ASSERT_TRUE(s.connected()) << cli.output();
  ASSERT_TRUE(s.wire->handshake()) << cli.output();
  EXPECT_EQ(krvn::ssl::connection_of(s.ssl.get())->hello_retry_request, SSL_HRR_COMPLETE);
  EXPECT_TRUE(s.echo(cli, "after a retried hello"));
  EXPECT_NE(cli.output().find("(ECDHE-SECP384R1)"), std::string::npos) << cli.output();
}

// The application's part of the stateless cookie: a value it makes and
// checks again.
constexpr unsigned char kAppCookie[] = "server interop cookie";

int make_cookie(SSL *, unsigned char *cookie, size_t *len) {
  memcpy(cookie, kAppCookie, sizeof kAppCookie);
  *len = sizeof kAppCookie;
  return 1;
}
int check_cookie(SSL *, const unsigned char *cookie, size_t len) {
  return len == sizeof kAppCookie && memcmp(cookie, kAppCookie, len) == 0 ? 1 : 0;
}

// Our server's stateless start: the first hello is answered with a cookie
// and nothing kept; the second, carrying it, is taken and the handshake
// goes on.
TEST_F(ServerInterop, StatelessCookieExchange) {
  CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_3_VERSION, TLS1_3_VERSION);
  SSL_CTX_set_stateless_cookie_generate_cb(ctx.get(), make_cookie);
  SSL_CTX_set_stateless_cookie_verify_cb(ctx.get(), check_cookie);
  // gnutls-cli offers no share for secp384r1, so our cookie comes with a
  // key share request: 3.7.9 cannot answer a retry that asks for a cookie
  // alone (its second hello fails with illegal_parameter).
  ASSERT_TRUE(set_groups(ctx.get(), "P-384"));
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL", "")));
  Served s(ctx.get(), cli);
  ASSERT_TRUE(s.connected()) << cli.output();
  std::vector<int> results;
  for (int i = 0; i < 500 && (results.empty() || results.back() != 1); i++) {
    const int r = SSL_stateless(s.ssl.get());
    if (r != -1) {
      results.push_back(r);
    } else {
      ASSERT_EQ(SSL_get_error_kind(s.ssl.get(), r), SSL_ERROR_WANT_READ) << drain_errors() << cli.output();
    }
    ASSERT_TRUE(s.wire->pump()) << cli.output();
  }
  EXPECT_EQ(results, (std::vector<int>{0, 1}));
  ASSERT_TRUE(s.wire->handshake()) << cli.output();
  EXPECT_EQ(SSL_session_reused(s.ssl.get()), 0);
  EXPECT_TRUE(s.echo(cli, "after the cookie"));
}

}  // namespace
