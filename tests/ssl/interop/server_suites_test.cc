// gnutls-cli against our server: every key exchange, bulk cipher and
// certificate kind we serve in TLS 1.3 and 1.2, a short line and one of
// many records each way, what was negotiated seen from both ends; and the
// refusals, with the alert gnutls-cli received and the reason we queued.
#include "ssl/ssl_local.h"
#include "tests/ssl/interop/server_fixture.h"

namespace {

using namespace qtest::interop;

// Both prefixes end in a colon so a row can append its own items. Clearing the ciphers first
// leaves the client offering only what the row adds: with "+AES-128-GCM" appended, just one TLS
// 1.3 suite is possible.
constexpr const char *k13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:";
// TLS 1.2 names the key exchange and MAC in the suite too, so these are cleared as well. GnuTLS
// counts AEAD as a MAC, and without +AEAD the GCM and ChaCha20 rows would have no suite to offer;
// CBC rows add their own hash.
constexpr const char *k12 = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:-CIPHER-ALL:-MAC-ALL:+AEAD:";

struct SuiteCase {
  const char *cert, *key;
  std::string priority;
  const char *version, *cipher;
  // what gnutls-cli prints of the connection
  const char *described;
  // Whether encrypt-then-MAC must be negotiated: true for the CBC rows, except where %NO_ETM stops
  // the client offering it, and false for AEAD suites, which have no separate MAC.
  bool etm;
};

TEST_F(ServerInterop, EachSuiteAndCertificate) {
  const std::string p13 = k13, p12 = k12;
  const SuiteCase cases[] = {
      {kRsaCert, kRsaKey, p13 + "+AES-128-GCM", "TLSv1.3", "TLS_AES_128_GCM_SHA256", "(RSA-PSS-RSAE-SHA256)-(AES-128-GCM)", false},
      {kEcCert, kEcKey, p13 + "+AES-256-GCM", "TLSv1.3", "TLS_AES_256_GCM_SHA384", "(ECDSA-SECP256R1-SHA256)-(AES-256-GCM)", false},
      {kEdCert, kEdKey, p13 + "+CHACHA20-POLY1305", "TLSv1.3", "TLS_CHACHA20_POLY1305_SHA256", "(EdDSA-Ed25519)-(CHACHA20-POLY1305)", false},
      {kEcCert, kEcKey, p12 + "+ECDHE-ECDSA:+AES-128-GCM", "TLSv1.2", "ECDHE-ECDSA-AES128-GCM-SHA256", "(ECDHE-SECP256R1)-(ECDSA-SHA256)-(AES-128-GCM)", false},
      {kEdCert, kEdKey, p12 + "+ECDHE-ECDSA:+CHACHA20-POLY1305", "TLSv1.2", "ECDHE-ECDSA-CHACHA20-POLY1305", "(EdDSA-Ed25519)-(CHACHA20-POLY1305)", false},
      {kEcCert, kEcKey, p12 + "+ECDHE-ECDSA:+AES-256-CBC:+SHA384", "TLSv1.2", "ECDHE-ECDSA-AES256-SHA384", "(AES-256-CBC)-(SHA384)", true},
      {kRsaCert, kRsaKey, p12 + "+ECDHE-RSA:+AES-256-GCM", "TLSv1.2", "ECDHE-RSA-AES256-GCM-SHA384", "(ECDHE-SECP256R1)-(RSA-SHA256)-(AES-256-GCM)", false},
      {kRsaCert, kRsaKey, p12 + "+ECDHE-RSA:+CHACHA20-POLY1305", "TLSv1.2", "ECDHE-RSA-CHACHA20-POLY1305", "(CHACHA20-POLY1305)", false},
      {kRsaCert, kRsaKey, p12 + "+ECDHE-RSA:+AES-128-CBC:+SHA256:%NO_ETM", "TLSv1.2", "ECDHE-RSA-AES128-SHA256", "(AES-128-CBC)-(SHA256)", false},
      {kRsaCert, kRsaKey, p12 + "+DHE-RSA:+AES-128-GCM", "TLSv1.2", "DHE-RSA-AES128-GCM-SHA256", "(DHE-CUSTOM2048)-(RSA-SHA256)-(AES-128-GCM)", false},
      {kRsaCert, kRsaKey, p12 + "+DHE-RSA:+AES-256-CBC:+SHA256", "TLSv1.2", "DHE-RSA-AES256-SHA256", "(AES-256-CBC)-(SHA256)", true},
      {kRsaCert, kRsaKey, p12 + "+RSA:+AES-256-GCM", "TLSv1.2", "AES256-GCM-SHA384", "(RSA)-(AES-256-GCM)", false},
      {kRsaCert, kRsaKey, p12 + "+RSA:+AES-128-CBC:+SHA1", "TLSv1.2", "AES128-SHA", "(RSA)-(AES-128-CBC)-(SHA1)", true},
      {kRsaCert, kRsaKey, p12 + "+RSA:+AES-128-CBC:+SHA256:%NO_ETM", "TLSv1.2", "AES128-SHA256", "(RSA)-(AES-128-CBC)-(SHA256)", false},
  };
  for (const SuiteCase &tc : cases) {
    SCOPED_TRACE(tc.priority);
    // The server accepts both versions and a wide cipher list in every row, so the client's
    // priority alone settles the outcome checked below.
    CtxPtr ctx = server_ctx(tc.cert, tc.key, TLS1_2_VERSION, TLS1_3_VERSION);
    ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.get(), "ALL"), 1);
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args(tc.priority, "", tc.cert)));
    // Declared after the context and the tool it uses, so it is destroyed before either of them.
    Served s(ctx.get(), cli);
    ASSERT_TRUE(s.connected()) << cli.output();
    ASSERT_TRUE(s.wire->handshake()) << cli.output();
    EXPECT_STREQ(SSL_get_version(s.ssl.get()), tc.version);
    EXPECT_STREQ(s.cipher(), tc.cipher);
    EXPECT_EQ(krvn::ssl::connection_of(s.ssl.get())->use_etm != 0, tc.etm);
    EXPECT_TRUE(s.echo(cli, tc.cipher));
    // A TLS record holds at most 16384 bytes of content, so 40000 bytes need at least three.
    EXPECT_TRUE(s.bulk(cli, 40000));
    // Searched last because in a full TLS 1.2 handshake our Finished is the final message, so the
    // tool completes, and describes the connection, after we do.
    EXPECT_NE(cli.output().find(tc.described), std::string::npos) << cli.output();
  }
}

struct RefusalCase {
  const char *name;
  int min_version, max_version;
  // Null keeps the context's default ciphers, for rows refused over the version.
  const char *our_ciphers;
  std::string priority;
  int alert, reason;
};

TEST_F(ServerInterop, RefusedWithAlertAndReason) {
  const std::string p13 = k13, p12 = k12;
  // In the first row both sides share the ECDHE-RSA key exchange, but the client pairs it only
  // with AES-256-CBC or ChaCha20 while the server has only AES-128-GCM, so no whole suite matches.
  const RefusalCase cases[] = {
      {"no shared TLS 1.2 cipher", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256",
       p12 + "+ECDHE-RSA:+RSA:+AES-256-CBC:+SHA1:+CHACHA20-POLY1305", SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER},
      {"no shared TLS 1.3 suite", TLS1_3_VERSION, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256",
       p13 + "+AES-256-GCM:+CHACHA20-POLY1305", SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER},
      {"TLS 1.2 to a TLS 1.3 server", TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "NORMAL:-VERS-ALL:+VERS-TLS1.2",
       SSL_AD_PROTOCOL_VERSION, SSL_R_UNSUPPORTED_PROTOCOL},
      {"TLS 1.3 to a TLS 1.2 server", TLS1_2_VERSION, TLS1_2_VERSION, nullptr, "NORMAL:-VERS-ALL:+VERS-TLS1.3",
       SSL_AD_PROTOCOL_VERSION, SSL_R_UNSUPPORTED_PROTOCOL},
      {"TLS 1.0 and 1.1 below our range", TLS1_2_VERSION, TLS1_3_VERSION, nullptr,
       "NORMAL:-VERS-ALL:+VERS-TLS1.1:+VERS-TLS1.0", SSL_AD_PROTOCOL_VERSION, SSL_R_UNSUPPORTED_PROTOCOL},
  };
  for (const RefusalCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, tc.min_version, tc.max_version);
    if (tc.our_ciphers != nullptr) {
      // TLS 1.3 suites and older ciphers are set by separate calls. The maximum version is enough
      // to choose between them because each row that names ciphers has equal minimum and maximum
      // versions.
      const bool tls13 = tc.max_version == TLS1_3_VERSION;
      ASSERT_EQ(tls13 ? SSL_CTX_set_ciphersuites(ctx.get(), tc.our_ciphers)
                      : SSL_CTX_set_cipher_list(ctx.get(), tc.our_ciphers),
                1);
    }
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args(tc.priority, "")));
    Served s(ctx.get(), cli);
    // The connection itself must still come up; only the handshake is meant to fail, so its
    // success is not asserted here.
    ASSERT_TRUE(s.connected()) << cli.output();
    s.refused(cli, tc.alert, tc.reason);
  }
}

}  // namespace
