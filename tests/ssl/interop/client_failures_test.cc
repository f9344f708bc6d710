// Connections between our client and gnutls-serv that must fail: each row
// checks the alert our client received or sent and the reason it queued,
// so that a failure for the wrong cause does not pass as the right one.
#include <cstring>

#include "tests/ssl/interop/client_fixture.h"

namespace {

using namespace qtest::interop;

// A key that is not the one interop/psk.txt holds for this identity.
unsigned int give_wrong_psk(SSL *, const char *, char *identity, unsigned int max_identity_len, unsigned char *psk,
                            unsigned int max_psk_len) {
  if (max_identity_len < 16 || max_psk_len < 32) return 0;
  std::strcpy(identity, "client.psk");
  std::memset(psk, 0x5a, 32);
  return 32;
}

constexpr int kBadRecordMac = 20, kAccessDenied = 49;

struct Failure {
  const char *name;
  std::string server_options;
  int min, max;
  const char *our_ciphers;  // TLS 1.2 list and TLS 1.3 suites; nullptr for
  const char *our_suites;   // the defaults
  const char *trusted;
  bool wrong_psk;
  bool handshake_completes;  // on our side: the server's alert comes later
  int alert_received, alert_sent;
  int reason;
  const char *client_cert = nullptr, *client_key = nullptr;
};

const std::string kRsaServer = cert_options(kRsa2048);
const std::string k12 = "NORMAL:-VERS-ALL:+VERS-TLS1.2";
const std::string k13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
const std::string k11 = "NORMAL:-VERS-ALL:+VERS-TLS1.1";
const std::string kRequireCert = "--require-client-cert --verify-client-cert --x509cafile=" +
                                 vector_path("handshake/client_ca.pem") + kRsaServer;
// No certificate beside the keys, so that a key refused cannot give way to
// a certificate handshake.
const std::string kPskServer = " --pskpasswd=" + vector_path("interop/psk.txt");

// GnuTLS answers a version it does not share with handshake_failure when
// no cipher suite of its versions is in the hello either, and a missing
// TLS 1.2 client certificate with decode_error (its own client gets the
// same); a client certificate it cannot verify with access_denied; a
// TLS 1.3 key whose binder fails it passes over, and with no
// certificate to fall back on finds no suite. The rows expect what it
// sends.
const Failure kFailures[] = {
    {"TLS 1.2, no shared cipher", "-a --priority=" + k12 + ":-CIPHER-ALL:+CHACHA20-POLY1305" + kRsaServer,
     TLS1_2_VERSION, TLS1_2_VERSION, "AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256", nullptr, kRsa2048.cert, false,
     false, SSL_AD_HANDSHAKE_FAILURE, -1, SSL_R_SSL_TLS_ALERT_HANDSHAKE_FAILURE},
    {"TLS 1.3, no shared cipher", "-a --priority=" + k13 + ":-CIPHER-ALL:+CHACHA20-POLY1305" + kRsaServer,
     TLS1_3_VERSION, TLS1_3_VERSION, nullptr, "TLS_AES_128_GCM_SHA256", kRsa2048.cert, false, false,
     SSL_AD_HANDSHAKE_FAILURE, -1, SSL_R_SSL_TLS_ALERT_HANDSHAKE_FAILURE},
    {"the server only above our range", "-a --priority=" + k13 + kRsaServer, TLS1_VERSION, TLS1_2_VERSION, nullptr,
     nullptr, kRsa2048.cert, false, false, SSL_AD_HANDSHAKE_FAILURE, -1, SSL_R_SSL_TLS_ALERT_HANDSHAKE_FAILURE},
    {"the server picks a version below our range, which reaches 1.3", "-a --priority=" + k11 + kRsaServer,
     TLS1_2_VERSION, TLS1_3_VERSION, nullptr, nullptr, kRsa2048.cert, false, false, -1, SSL_AD_PROTOCOL_VERSION,
     SSL_R_UNSUPPORTED_PROTOCOL},
    {"the server picks a version below our range, 1.2 alone", "-a --priority=" + k11 + kRsaServer, TLS1_2_VERSION,
     TLS1_2_VERSION, nullptr, nullptr, kRsa2048.cert, false, false, -1, SSL_AD_PROTOCOL_VERSION,
     SSL_R_UNSUPPORTED_PROTOCOL},
    {"TLS 1.3, the server's certificate untrusted", "-a --priority=" + k13 + kRsaServer, TLS1_3_VERSION,
     TLS1_3_VERSION, nullptr, nullptr, kP256.cert, false, false, -1, SSL_AD_UNKNOWN_CA,
     SSL_R_CERTIFICATE_VERIFY_FAILED},
    {"TLS 1.2, the server's certificate untrusted", "-a --priority=" + k12 + kRsaServer, TLS1_2_VERSION,
     TLS1_2_VERSION, nullptr, nullptr, kP256.cert, false, false, -1, SSL_AD_UNKNOWN_CA,
     SSL_R_CERTIFICATE_VERIFY_FAILED},
    {"TLS 1.3, a client certificate required and none sent", kRequireCert, TLS1_3_VERSION, TLS1_3_VERSION, nullptr,
     nullptr, kRsa2048.cert, false, true, SSL_AD_CERTIFICATE_REQUIRED, -1, SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED},
    {"TLS 1.2, a client certificate required and none sent", kRequireCert, TLS1_2_VERSION, TLS1_2_VERSION, nullptr,
     nullptr, kRsa2048.cert, false, false, SSL_AD_DECODE_ERROR, -1, SSL_R_TLSV1_ALERT_DECODE_ERROR},
    {"TLS 1.3, a client certificate the server does not trust", kRequireCert, TLS1_3_VERSION, TLS1_3_VERSION,
     nullptr, nullptr, kRsa2048.cert, false, true, kAccessDenied, -1, SSL_R_TLSV1_ALERT_ACCESS_DENIED,
     "interop/client_rsa_cert.pem", "interop/client_rsa_key.pem"},
    {"TLS 1.2, a client certificate the server does not trust", kRequireCert, TLS1_2_VERSION, TLS1_2_VERSION,
     nullptr, nullptr, kRsa2048.cert, false, false, kAccessDenied, -1, SSL_R_TLSV1_ALERT_ACCESS_DENIED,
     "interop/client_rsa_cert.pem", "interop/client_rsa_key.pem"},
    {"TLS 1.2, a pre-shared key that differs", "-a --priority=" + k12 + ":-KX-ALL:+PSK" + kPskServer, TLS1_2_VERSION,
     TLS1_2_VERSION, "PSK", nullptr, kRsa2048.cert, true, false, kBadRecordMac, -1,
     SSL_R_SSL_TLS_ALERT_BAD_RECORD_MAC},
    {"TLS 1.3, a pre-shared key that differs", "-a --priority=" + k13 + ":-KX-ALL:+PSK" + kPskServer, TLS1_3_VERSION,
     TLS1_3_VERSION, nullptr, "TLS_AES_128_GCM_SHA256", kRsa2048.cert, true, false, SSL_AD_HANDSHAKE_FAILURE, -1,
     SSL_R_SSL_TLS_ALERT_HANDSHAKE_FAILURE},
};

// Runs the connection until it fails, and returns whether the handshake
// had completed by then.
bool run_until_failure(Client &c) {
  bool done = false;
  for (int i = 0; i < 500; i++) {
    int r;
    if (!done) {
      r = SSL_do_handshake(c.ssl());
      if (r == 1) {
        done = true;
        SSL_write(c.ssl(), "x\n", 2);
        continue;
      }
    } else {
      char buf[64];
      r = SSL_read(c.ssl(), buf, sizeof buf);
      if (r > 0) continue;
    }
    const int e = SSL_get_error_kind(c.ssl(), r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    if (!c.wire().pump()) break;
  }
  c.wire().pump();
  return done;
}

void expect_failure(const Failure &f) {
  EchoServer server;
  ASSERT_TRUE(server.start(f.server_options));
  CtxPtr ctx = client_ctx(f.min, f.max, f.trusted);
  if (f.our_ciphers != nullptr) {
    ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.get(), f.our_ciphers), 1);
  }
  if (f.our_suites != nullptr) {
    ASSERT_EQ(SSL_CTX_set_ciphersuites(ctx.get(), f.our_suites), 1);
  }
  if (f.wrong_psk) SSL_CTX_set_psk_client_callback(ctx.get(), give_wrong_psk);
  if (f.client_cert != nullptr) {
    ASSERT_TRUE(use_cert(ctx.get(), f.client_cert, f.client_key));
  }
  Client c(ctx.get(), server);
  EXPECT_EQ(run_until_failure(c), f.handshake_completes);
  EXPECT_EQ(c.alerts().received, f.alert_received) << server.output();
  EXPECT_EQ(c.alerts().sent, f.alert_sent);
  const TlsReasons reasons = take_tls_reasons();
  EXPECT_EQ(reasons.first(), f.reason) << reasons.lines;
}

TEST_F(ClientInterop, EachFailureHasItsAlertAndReason) {
  for (const Failure &f : kFailures) {
    SCOPED_TRACE(f.name);
    expect_failure(f);
  }
}

}  // namespace
