// ALPN and the server name with GnuTLS both ways: gnutls-serv's fatal
// mismatch options against our client's lists and names, and our server's
// ALPN select and servername callbacks choosing against what gnutls-cli
// offers.
#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

class GnutlsAlpnSni : public ToolTest {};

// A row pairs gnutls-serv's options with what our client sends. An empty want_alpn means that no
// protocol was agreed; on a refused row it is not looked at, since the test moves on once the
// reason matches.
struct ClientCase {
  const char *name;
  const char *serv_args;
  const char *alpn;  // our list in its wire form, or null
  const char *host;  // the server name we send, or null
  const char *want_alpn;
  int want_reason;  // 0: the handshake completes
};

// The refusals come from the tool, so the expected reasons are those our client records for a
// received alert. In the first row we offer http/1.1 and then h2, but the server knows only h2, so
// h2 is chosen although it stands second.
const ClientCase kClientCases[] = {
    {"ALPN match", "--alpn h2 --alpn-fatal", "\x08http/1.1\x02h2", nullptr, "h2", 0},
    {"ALPN mismatch", "--alpn h2 --alpn-fatal", "\x08http/1.1", nullptr, "", SSL_R_TLSV1_ALERT_NO_APPLICATION_PROTOCOL},
    {"name match", "--sni-hostname server.test --sni-hostname-fatal", nullptr, "server.test", "", 0},
    {"name mismatch", "--sni-hostname server.test --sni-hostname-fatal", nullptr, "other.test", "",
     SSL_R_TLSV1_UNRECOGNIZED_NAME},
    // In TLS 1.2 the refusals come before any record is protected.
    {"ALPN mismatch, TLS 1.2", "--alpn h2 --alpn-fatal --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2", "\x08http/1.1",
     nullptr, "", SSL_R_TLSV1_ALERT_NO_APPLICATION_PROTOCOL},
    {"name mismatch, TLS 1.2",
     "--sni-hostname server.test --sni-hostname-fatal --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2", nullptr, "other.test",
     "", SSL_R_TLSV1_UNRECOGNIZED_NAME},
    {"ALPN match, TLS 1.2", "--alpn h2 --alpn-fatal --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2", "\x02h2", nullptr, "h2",
     0},
};

TEST_F(GnutlsAlpnSni, OurClientAgainstGnutlsServFatalChecks) {
  for (const ClientCase &c : kClientCases) {
    SCOPED_TRACE(c.name);
    // The constructor already launches the tool, so the row's server options must be complete
    // here. The context can still be changed until handshake() makes the connection from it.
    ClientRun run(std::string(c.serv_args) + " --x509certfile=" + vectors("ssl/" + std::string(kRsaCert)) +
                  " --x509keyfile=" + vectors("ssl/" + std::string(kRsaKey)));
    if (c.alpn != nullptr) {
      // Success is 0 here, not 1. strlen can measure the list because it holds no zero byte:
      // http/1.1 and h2 with their length bytes give 9 + 3 = 12.
      ASSERT_EQ(SSL_CTX_set_alpn_protos(run.ctx.get(), reinterpret_cast<const unsigned char *>(c.alpn),
                                        static_cast<unsigned>(strlen(c.alpn))),
                0);
    }
    // The name belongs to the connection, not to the context, so it is set in the hook that
    // handshake() runs after SSL_new and before any bytes move.
    const auto result = run.handshake([&](SSL *s) {
      if (c.host != nullptr) {
        SSL_control(s, krvn::ssl::ctrl::SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char *>(c.host));
      }
    });
    ASSERT_TRUE(run.ended_as(result, c.want_reason));
    if (c.want_reason != 0) continue;
    EXPECT_EQ(alpn_of(run.ssl.get()), c.want_alpn);
    // The tool runs with --echo, so the line coming back shows that both directions work and that
    // the tool has finished its own handshake.
    EXPECT_TRUE(run.wire().write("named\n"));
    EXPECT_TRUE(run.wire().read_until("named\n")) << run.out();
    if (c.host != nullptr) {
      EXPECT_EQ(tool_value(run.out(), "- Given server name[1]: "), c.host);
    }
  }
}

// Our server: a second context, holding the P-256 certificate, for the name "ec.test".
struct Choices {
  SSL_CTX *ec_ctx;
  std::string seen_name;

  // Static, because the library takes a plain function pointer; the Choices object comes back
  // through `arg`. A hello without a name is stored as "" and refused like an unknown one.
  static int servername(SSL *s, int *al, void *arg) {
    auto *self = static_cast<Choices *>(arg);
    const char *name = SSL_get_servername(s, TLSEXT_NAMETYPE_host_name);
    self->seen_name = name != nullptr ? name : "";
    if (self->seen_name == "ec.test") {
      // Moves the connection to the other context before the certificate is sent, so the client
      // gets the P-256 one.
      SSL_set_SSL_CTX(s, self->ec_ctx);
      return SSL_TLSEXT_ERR_OK;
    }
    if (self->seen_name == "server.test") return SSL_TLSEXT_ERR_OK;
    *al = SSL_AD_UNRECOGNIZED_NAME;
    // The tool sees the alert set in *al, number 112, while our own end reports
    // SSL_R_CALLBACK_FAILED.
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  }
};

struct ServerCase {
  const char *name;
  const char *cli_args;
  const char *tool_says;  // a piece of gnutls-cli's printout
  const char *want_alpn;
  bool ec_certificate;
  int want_reason;
};

// Our order is http/1.1, then h2. An offer of h3, h2, http/1.1 therefore gives http/1.1, though
// the client put it last; h3 alone shares nothing and the tool gets alert 120.
const ServerCase kServerCases[] = {
    {"ALPN overlap", "--alpn h3 --alpn h2 --alpn http/1.1 --sni-hostname server.test",
     "- Application protocol: http/1.1", "http/1.1", false, 0},
    {"ALPN none shared", "--alpn h3 --sni-hostname server.test", "Received alert [120]", "", false,
     SSL_R_NO_APPLICATION_PROTOCOL},
    {"ALPN none shared, TLS 1.2", "--alpn h3 --sni-hostname server.test --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2",
     "Received alert [120]", "", false, SSL_R_NO_APPLICATION_PROTOCOL},
    {"unknown name, TLS 1.2", "--sni-hostname nobody.test --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2",
     "Received alert [112]", "", false, SSL_R_CALLBACK_FAILED},
    {"name picks the P-256 context", "--sni-hostname ec.test", "EC/ECDSA key 256 bits", "", true, 0},
    {"name picks the P-256 context, TLS 1.2", "--sni-hostname ec.test --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2",
     "EC/ECDSA key 256 bits", "", true, 0},
    {"name keeps the first context", "--sni-hostname server.test", "RSA key 2048 bits", "", false, 0},
    {"unknown name", "--sni-hostname nobody.test", "Received alert [112]", "", false, SSL_R_CALLBACK_FAILED},
};

TEST_F(GnutlsAlpnSni, OurServerCallbacksChooseForGnutlsCli) {
  CtxPtr ec_ctx(SSL_CTX_new(TLS_any_version_server_method()));
  ASSERT_TRUE(use_cert(ec_ctx.get(), "clnt_kex/ec_cert.pem", "clnt_kex/ec_key.pem"));
  for (const ServerCase &c : kServerCases) {
    SCOPED_TRACE(c.name);
    // The tool is launched now, but its connection waits on the listening socket until handshake()
    // accepts it, so the context can still be set up below.
    ServerRun run(std::string(c.cli_args) + " --insecure");
    ASSERT_TRUE(use_cert(run.ctx.get(), kRsaCert, kRsaKey));
    // New for each row, so no name is left over from the one before. The callback gets its
    // address, so it must outlive the handshake.
    Choices choices{ec_ctx.get(), ""};
    SSL_CTX_set_alpn_select_cb(run.ctx.get(), alpn_select_ours, nullptr);
    ASSERT_EQ(SSL_CTX_callback_ctrl(run.ctx.get(), krvn::ssl::ctrl::SET_TLSEXT_SERVERNAME_CB,
                                    reinterpret_cast<void (*)(void)>(Choices::servername)),
              1);
    ASSERT_EQ(ctx_control(run.ctx.get(), krvn::ssl::ctrl::SET_TLSEXT_SERVERNAME_ARG, 0, &choices), 1);
    const auto result = run.handshake();
    // Checked on refused rows too, hence before the `continue`: waiting keeps the wire moving
    // until the tool has printed the alert.
    EXPECT_TRUE(run.wait_for(c.tool_says)) << run.out();
    ASSERT_TRUE(run.ended_as(result, c.want_reason));
    if (c.want_reason != 0) continue;
    EXPECT_EQ(alpn_of(run.ssl.get()), c.want_alpn);
    EXPECT_EQ(SSL_get_SSL_CTX(run.ssl.get()) == ec_ctx.get(), c.ec_certificate);
    EXPECT_STREQ(SSL_get_servername(run.ssl.get(), TLSEXT_NAMETYPE_host_name), choices.seen_name.c_str());
  }
}

}  // namespace
