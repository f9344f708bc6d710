// Our client against gnutls-serv over each key exchange, cipher and server
// certificate type: the server's priority leaves one choice, and each row
// checks that choice was made on our side, then echoes data both ways.
#include "tests/ssl/interop/client_fixture.h"

namespace {

using namespace qtest::interop;

struct Suite {
  const char *name;
  int version;
  const char *gnutls_priority;
  ServerCert cert;
  uint64_t our_options;
  const char *cipher;   // as we name it
  int sig_type;         // the peer's signature key type; 0 for none
  bool etm;
  const char *our_groups = nullptr;
  const char *server_options = "";
  uint64_t our_cleared_options = 0;
};

#define DH_PARAMS QUORIX_VECTORS_DIR "/ssl/interop/dh2048.pem"

constexpr const char *k13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:";
constexpr const char *k12 = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:-CIPHER-ALL:";

const Suite kSuites[] = {
    {"1.3 AES-128-GCM, P-256", TLS1_3_VERSION, "+AES-128-GCM", kP256, 0, "TLS_AES_128_GCM_SHA256", EVP_PKEY_EC, false},
    {"1.3 AES-256-GCM, RSA-2048", TLS1_3_VERSION, "+AES-256-GCM", kRsa2048, 0, "TLS_AES_256_GCM_SHA384",
     EVP_PKEY_RSA_PSS, false},
    {"1.3 AES-128-GCM, P-256, without middlebox compatibility", TLS1_3_VERSION, "+AES-128-GCM", kP256, 0,
     "TLS_AES_128_GCM_SHA256", EVP_PKEY_EC, false, nullptr, "", SSL_OP_ENABLE_MIDDLEBOX_COMPAT},
    {"1.3 ChaCha20-Poly1305, Ed25519", TLS1_3_VERSION, "+CHACHA20-POLY1305", kEd25519, 0,
     "TLS_CHACHA20_POLY1305_SHA256", EVP_PKEY_ED25519, false},
    {"1.2 ECDHE-ECDSA AES-128-GCM, P-256", TLS1_2_VERSION, "+ECDHE-ECDSA:+AES-128-GCM", kP256, 0,
     "ECDHE-ECDSA-AES128-GCM-SHA256", EVP_PKEY_EC, false},
    {"1.2 ECDHE-ECDSA AES-256-GCM, Ed25519", TLS1_2_VERSION, "+ECDHE-ECDSA:+AES-256-GCM", kEd25519, 0,
     "ECDHE-ECDSA-AES256-GCM-SHA384", EVP_PKEY_ED25519, false},
    {"1.3 AES-128-GCM, an RSA chain of three", TLS1_3_VERSION, "+AES-128-GCM", kRsaChain, 0,
     "TLS_AES_128_GCM_SHA256", EVP_PKEY_RSA_PSS, false},
    {"1.2 ECDHE-RSA AES-128-GCM, an RSA chain of three", TLS1_2_VERSION, "+ECDHE-RSA:+AES-128-GCM", kRsaChain, 0,
     "ECDHE-RSA-AES128-GCM-SHA256", EVP_PKEY_RSA_PSS, false},
    {"1.2 ECDHE-RSA AES-256-GCM", TLS1_2_VERSION, "+ECDHE-RSA:+AES-256-GCM", kRsa2048, 0,
     "ECDHE-RSA-AES256-GCM-SHA384", EVP_PKEY_RSA_PSS, false},
    {"1.2 DHE-RSA AES-128-GCM, a named group agreed", TLS1_2_VERSION, "+DHE-RSA:+AES-128-GCM", kRsa2048, 0,
     "DHE-RSA-AES128-GCM-SHA256", EVP_PKEY_RSA_PSS, false, "ffdhe2048:x25519"},
    {"1.2 DHE-RSA AES-256-GCM, the server's own group", TLS1_2_VERSION, "+DHE-RSA:+AES-256-GCM", kRsa2048, 0,
     "DHE-RSA-AES256-GCM-SHA384", EVP_PKEY_RSA_PSS, false, nullptr, " --dhparams=" DH_PARAMS},
    {"1.2 RSA key transport AES-128-GCM", TLS1_2_VERSION, "+RSA:+AES-128-GCM", kRsa2048, 0, "AES128-GCM-SHA256", 0,
     false},
    {"1.2 ECDHE-RSA ChaCha20-Poly1305", TLS1_2_VERSION, "+ECDHE-RSA:+CHACHA20-POLY1305", kRsa2048, 0,
     "ECDHE-RSA-CHACHA20-POLY1305", EVP_PKEY_RSA_PSS, false},
    {"1.2 ECDHE-RSA AES-128-CBC, encrypt-then-MAC", TLS1_2_VERSION, "+ECDHE-RSA:+AES-128-CBC:-MAC-ALL:+SHA1",
     kRsa2048, 0, "ECDHE-RSA-AES128-SHA", EVP_PKEY_RSA_PSS, true},
    {"1.2 ECDHE-ECDSA AES-256-CBC SHA-384, encrypt-then-MAC", TLS1_2_VERSION,
     "+ECDHE-ECDSA:+AES-256-CBC:-MAC-ALL:+SHA384", kP256, 0, "ECDHE-ECDSA-AES256-SHA384", EVP_PKEY_EC, true},
    {"1.2 AES-128-CBC, we leave encrypt-then-MAC out", TLS1_2_VERSION, "+ECDHE-RSA:+AES-128-CBC:-MAC-ALL:+SHA1",
     kRsa2048, SSL_OP_NO_ENCRYPT_THEN_MAC, "ECDHE-RSA-AES128-SHA", EVP_PKEY_RSA_PSS, false},
    {"1.2 AES-128-CBC, the server leaves encrypt-then-MAC out", TLS1_2_VERSION,
     "+RSA:+AES-128-CBC:-MAC-ALL:+SHA1:%NO_ETM", kRsa2048, 0, "AES128-SHA", 0, false},
};

// One row; its failed assertions end the row, not the table.
void connect_and_echo(const Suite &s) {
  EchoServer server;
  const std::string priority = std::string(s.version == TLS1_3_VERSION ? k13 : k12) + s.gnutls_priority;
  // This machine's GnuTLS policy turns finite-field groups off; the
  // DHE rows start the server without it.
  const bool dhe = std::string(s.cipher).starts_with("DHE-");
  ASSERT_TRUE(server.start("-a --priority=" + priority + cert_options(s.cert) + s.server_options,
                           dhe ? kWithoutSystemPolicy : ""));
  CtxPtr ctx = client_ctx(s.version, s.version, s.cert.trusted());
  SSL_CTX_set_options(ctx.get(), s.our_options);
  SSL_CTX_clear_options(ctx.get(), s.our_cleared_options);
  if (s.our_groups != nullptr) {
    ASSERT_TRUE(set_groups(ctx.get(), s.our_groups));
  }
  Client c(ctx.get(), server);
  ASSERT_TRUE(c.handshake()) << server.output();
  EXPECT_EQ(SSL_version(c.ssl()), s.version);
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(c.ssl())), s.cipher);
  EXPECT_EQ(SSL_get_verify_result(c.ssl()), X509_V_OK);
  int sig = 0;
  if (s.sig_type != 0) {
    EXPECT_EQ(SSL_get_peer_signature_type_nid(c.ssl(), &sig), 1);
    EXPECT_EQ(sig, s.sig_type);
  }
  EXPECT_TRUE(c.echo(std::string("echoed over ") + s.name + "\n")) << server.output();
  // A second record each way after the first, so that a sequence number
  // or an IV carried wrongly from record to record shows.
  EXPECT_TRUE(c.echo(std::string(3000, 'x') + "\n")) << server.output();
  // Encrypt-then-MAC and the extended master secret as both ends see them;
  // the server has printed its view before it echoes.
  EXPECT_EQ(c.connection()->use_etm != 0, s.etm);
  EXPECT_EQ(server.output().find("EtM") != std::string::npos, s.etm) << server.output();
  if (s.version == TLS1_2_VERSION) {
    EXPECT_NE(c.connection()->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS, 0u);
    EXPECT_NE(server.output().find("extended master secret"), std::string::npos) << server.output();
  }
}

TEST_F(ClientInterop, EachSuiteAndCertificateEchoes) {
  for (const Suite &s : kSuites) {
    SCOPED_TRACE(s.name);
    connect_and_echo(s);
  }
}

}  // namespace
