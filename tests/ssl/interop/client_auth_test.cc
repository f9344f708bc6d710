// How our client and gnutls-serv prove who they are, beyond the server's
// certificate: our client certificates to a server that requires and
// verifies them, a pre-shared key from our PSK callback, and raw public
// keys in place of certificates, the server's and ours.
#include <cstring>

#include "tests/ssl/interop/client_fixture.h"

namespace {

using namespace qtest::interop;

// Our client certificates: a P-256 leaf under a CA of its own, and
// self-signed RSA-2048 and Ed25519 ones the server trusts as they are.
struct ClientCert {
  const char *name, *cert, *key, *server_ca;
};
const ClientCert kClientCerts[] = {
    {"client.test", "handshake/client_cert.pem", "handshake/client_key.pem", "handshake/client_ca.pem"},
    {"client-rsa.test", "interop/client_rsa_cert.pem", "interop/client_rsa_key.pem", "interop/client_rsa_cert.pem"},
    {"client-ed25519.test", "interop/client_ed25519_cert.pem", "interop/client_ed25519_key.pem",
     "interop/client_ed25519_cert.pem"},
};

TEST_F(ClientInterop, ClientCertificateRequiredAndVerified) {
  for (const ClientCert &cc : kClientCerts) {
    for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
      SCOPED_TRACE(std::string(cc.name) + ", " + std::to_string(version));
      EchoServer server;
      ASSERT_TRUE(server.start("--require-client-cert --verify-client-cert --x509cafile=" + vector_path(cc.server_ca) +
                               cert_options(kP256)));
      CtxPtr ctx = client_ctx(version, version, kP256.cert);
      ASSERT_TRUE(use_cert(ctx.get(), cc.cert, cc.key));
      Client c(ctx.get(), server);
      ASSERT_TRUE(c.handshake()) << server.output();
      // The server has verified the certificate before it echoes.
      ASSERT_TRUE(c.echo("from a certified client\n")) << server.output();
      EXPECT_NE(server.output().find("CN=" + std::string(cc.name)), std::string::npos) << server.output();
      EXPECT_NE(server.output().find("The certificate is trusted."), std::string::npos) << server.output();
    }
  }
}

// The identity and key of interop/psk.txt, and the hint our callback saw.
constexpr const char *kPskIdentity = "client.psk";
std::string g_hint_seen;
unsigned int give_psk(SSL *, const char *hint, char *identity, unsigned int max_identity_len, unsigned char *psk,
                      unsigned int max_psk_len) {
  g_hint_seen = hint != nullptr ? hint : "(none)";
  if (std::strlen(kPskIdentity) + 1 > max_identity_len || max_psk_len < 32) return 0;
  std::strcpy(identity, kPskIdentity);
  for (unsigned char i = 0; i < 32; i++) psk[i] = i;
  return 32;
}

struct PskCase {
  const char *name;
  int version;
  const char *gnutls_priority;
  const char *cipher;
  const char *hint;  // as our callback sees it
};

const PskCase kPskCases[] = {
    {"TLS 1.3, key exchange with (EC)DHE", TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+ECDHE-PSK:+PSK",
     "TLS_AES_128_GCM_SHA256", "(none)"},
    {"TLS 1.2 PSK", TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK", "PSK-AES256-GCM-SHA384",
     "hint.test"},
    {"TLS 1.2 ECDHE-PSK", TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305",
     "ECDHE-PSK-CHACHA20-POLY1305", "hint.test"},
};

TEST_F(ClientInterop, PreSharedKeyFromOurCallback) {
  for (const PskCase &p : kPskCases) {
    SCOPED_TRACE(p.name);
    EchoServer server;
    ASSERT_TRUE(server.start("-a --priority=" + std::string(p.gnutls_priority) +
                             " --pskpasswd=" + vector_path("interop/psk.txt") + " --pskhint=hint.test" +
                             cert_options(kRsa2048)));
    CtxPtr ctx = client_ctx(p.version, p.version);
    // TLS 1.3 suites with SHA-256, the hash an external key is taken with.
    ASSERT_EQ(SSL_CTX_set_ciphersuites(ctx.get(), "TLS_AES_128_GCM_SHA256"), 1);
    ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.get(), "PSK:ECDHE-PSK"), 1);
    SSL_CTX_set_psk_client_callback(ctx.get(), give_psk);
    g_hint_seen.clear();
    Client c(ctx.get(), server);
    ASSERT_TRUE(c.handshake()) << server.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(c.ssl())), p.cipher);
    EXPECT_EQ(g_hint_seen, p.hint);
    // No certificate: the key alone authenticated the server.
    X509Ptr peer(SSL_get1_peer_certificate(c.ssl()));
    EXPECT_EQ(peer, nullptr);
    EXPECT_TRUE(c.echo("over a pre-shared key\n")) << server.output();
    EXPECT_NE(server.output().find(kPskIdentity), std::string::npos) << server.output();
  }
}

TEST_F(ClientInterop, ServerRawPublicKey) {
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version);
    EchoServer server;
    ASSERT_TRUE(server.start("-a --priority=NORMAL:+CTYPE-SRV-RAWPK --rawpkfile=" +
                             vector_path("interop/rsa_pub.pem") + " --rawpkkeyfile=" + vector_path(kRsa2048.key)));
    CtxPtr ctx = client_ctx(version, version, nullptr);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // The expected key is matched as a DANE record of the connection.
    ASSERT_EQ(SSL_CTX_dane_enable(ctx.get()), 1);
    Client c(ctx.get(), server);
    ASSERT_EQ(SSL_dane_enable(c.ssl(), "server.test"), 1);
    const unsigned char rpk_only[] = {TLSEXT_cert_type_rpk};
    ASSERT_EQ(SSL_set1_server_cert_type(c.ssl(), rpk_only, sizeof rpk_only), 1);
    KeyPtr expected(read_key(kRsa2048.key));
    ASSERT_EQ(SSL_add_expected_rpk(c.ssl(), expected.get()), 1);
    ASSERT_TRUE(c.handshake()) << server.output();
    EXPECT_EQ(SSL_get_negotiated_server_cert_type(c.ssl()), TLSEXT_cert_type_rpk);
    EXPECT_EQ(SSL_get_verify_result(c.ssl()), X509_V_OK);
    EVP_PKEY *rpk = SSL_get0_peer_rpk(c.ssl());
    ASSERT_NE(rpk, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(rpk, expected.get()), 1);
    EXPECT_TRUE(c.echo("to a raw public key\n")) << server.output();
  }
}

// A key's SubjectPublicKeyInfo in PEM, as gnutls-serv prints a raw key.
std::string public_pem(EVP_PKEY *key) {
  BioPtr b(BIO_new(BIO_s_mem()));
  char *data = nullptr;
  if (!b || PEM_write_bio_PUBKEY(b.get(), key) != 1) return "(none)";
  const long n = BIO_get_mem_data(b.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// Our client's raw public key to a server that requires a client key and
// takes raw ones. gnutls-serv cannot verify a raw key, so it only
// requires one; it prints the key it got once our signature has checked.
TEST_F(ClientInterop, ClientRawPublicKey) {
  KeyPtr key(read_key("interop/client_rsa_key.pem"));
  ASSERT_NE(key, nullptr);
  const std::string pem = public_pem(key.get());
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version);
    EchoServer server;
    ASSERT_TRUE(server.start("--require-client-cert --priority=NORMAL:+CTYPE-CLI-RAWPK" + cert_options(kP256)));
    CtxPtr ctx = client_ctx(version, version, kP256.cert);
    ASSERT_TRUE(use_cert(ctx.get(), "interop/client_rsa_cert.pem", "interop/client_rsa_key.pem"));
    const unsigned char rpk_only[] = {TLSEXT_cert_type_rpk};
    ASSERT_EQ(SSL_CTX_set1_client_cert_type(ctx.get(), rpk_only, sizeof rpk_only), 1);
    Client c(ctx.get(), server);
    ASSERT_TRUE(c.handshake()) << server.output();
    EXPECT_EQ(SSL_get_negotiated_client_cert_type(c.ssl()), TLSEXT_cert_type_rpk);
    EXPECT_TRUE(c.echo("from a raw public key\n")) << server.output();
    EXPECT_NE(server.output().find("Certificate type: Raw Public Key"), std::string::npos) << server.output();
    EXPECT_NE(server.output().find(pem), std::string::npos) << pem << server.output();
  }
}

}  // namespace
