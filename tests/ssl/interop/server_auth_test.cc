// gnutls-cli against our server, authenticating the client: an X.509
// certificate verified against our client CA (and refused when missing or
// untrusted), raw public keys both ways, and pre-shared keys through our
// server's PSK callback in TLS 1.2 and 1.3.
#include <cstring>

#include "tests/ssl/interop/server_fixture.h"

namespace {

using namespace qtest::interop;

struct ClientCertCase {
  const char *name;
  int version;
  // gnutls-cli's certificate and key, or null for none
  const char *cert, *key;
  // 0 where the handshake completes
  int alert, reason;
};

TEST_F(ServerInterop, ClientCertificateVerifiedOrRefused) {
  const ClientCertCase cases[] = {
      {"TLS 1.3 with a certificate", TLS1_3_VERSION, kClientCert, kClientKey, 0, 0},
      {"TLS 1.2 with a certificate", TLS1_2_VERSION, kClientCert, kClientKey, 0, 0},
      {"TLS 1.3 without one", TLS1_3_VERSION, nullptr, nullptr, SSL_AD_CERTIFICATE_REQUIRED,
       SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE},
      {"TLS 1.2 without one", TLS1_2_VERSION, nullptr, nullptr, SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE},
      {"TLS 1.3 with an untrusted one", TLS1_3_VERSION, kEcCert, kEcKey, SSL_AD_UNKNOWN_CA,
       SSL_R_CERTIFICATE_VERIFY_FAILED},
  };
  for (const ClientCertCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, tc.version, tc.version);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    ASSERT_TRUE(trust(ctx.get(), kClientCa));
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args("NORMAL", tc.cert != nullptr ? client_cert_args(tc.cert, tc.key) : "")));
    Served s(ctx.get(), cli);
    ASSERT_TRUE(s.connected()) << cli.output();
    if (!s.completes_unless(cli, tc.alert, tc.reason)) continue;
    EXPECT_EQ(SSL_get_verify_result(s.ssl.get()), X509_V_OK);
    X509Ptr peer(SSL_get1_peer_certificate(s.ssl.get()));
    ASSERT_NE(peer, nullptr);
    X509Ptr mine(read_cert(tc.cert));
    EXPECT_EQ(der_of(peer.get()), der_of(mine.get()));
    EXPECT_TRUE(s.echo(cli, tc.name));
  }
}

KeyPtr read_public_key(const std::string &rel) {
  BioPtr b(BIO_new_file(vector_path(rel).c_str(), "r"));
  return KeyPtr(b ? PEM_read_bio_PUBKEY(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

// gnutls-cli presents a raw public key that our server expects, and takes
// ours in place of a certificate.
TEST_F(ServerInterop, RawPublicKeysBothWays) {
  static const unsigned char rpk_only[] = {TLSEXT_cert_type_rpk};
  CtxPtr ctx = server_ctx(kEcCert, kEcKey, TLS1_3_VERSION, TLS1_3_VERSION);
  ASSERT_EQ(SSL_CTX_set1_server_cert_type(ctx.get(), rpk_only, sizeof rpk_only), 1);
  ASSERT_EQ(SSL_CTX_set1_client_cert_type(ctx.get(), rpk_only, sizeof rpk_only), 1);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // The keys a connection expects are kept in its DANE records.
  ASSERT_EQ(SSL_CTX_dane_enable(ctx.get()), 1);
  KeyPtr expected = read_public_key("interop/srv_client_rpk.pem");
  ASSERT_NE(expected, nullptr);
  Cli cli;
  ASSERT_TRUE(cli.start(cli_args("NORMAL:+CTYPE-CLI-RAWPK:+CTYPE-SRV-RAWPK",
                                   "--rawpkfile=" + vector_path("interop/srv_client_rpk.pem") +
                                       " --rawpkkeyfile=" + vector_path(kClientKey) + " --insecure",
                                   nullptr)));
  Served s(ctx.get(), cli);
  ASSERT_TRUE(s.connected()) << cli.output();
  ASSERT_EQ(SSL_dane_enable(s.ssl.get(), nullptr), 1) << drain_errors();
  ASSERT_EQ(SSL_add_expected_rpk(s.ssl.get(), expected.get()), 1);
  ASSERT_TRUE(s.wire->handshake()) << cli.output();
  EXPECT_EQ(SSL_get_negotiated_server_cert_type(s.ssl.get()), TLSEXT_cert_type_rpk);
  EXPECT_EQ(SSL_get_negotiated_client_cert_type(s.ssl.get()), TLSEXT_cert_type_rpk);
  EXPECT_EQ(SSL_get_verify_result(s.ssl.get()), X509_V_OK);
  const EVP_PKEY *peer = SSL_get0_peer_rpk(s.ssl.get());
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(peer, expected.get()), 1);
  EXPECT_TRUE(s.echo(cli, "raw public keys"));
  EXPECT_NE(cli.output().find("Certificate type: Raw Public Key"), std::string::npos) << cli.output();
}

constexpr const char *kIdentity = "interop client";
constexpr unsigned char kPsk[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr const char *kPskHex = "00112233445566778899aabbccddeeff";

unsigned int find_psk(SSL *, const char *identity, unsigned char *psk, unsigned int max_len) {
  if (identity == nullptr || strcmp(identity, kIdentity) != 0 || max_len < sizeof kPsk) return 0;
  memcpy(psk, kPsk, sizeof kPsk);
  return sizeof kPsk;
}

// bad_record_mac has no name in the public header.
constexpr int kBadRecordMac = 20;

struct PskCase {
  const char *name;
  int version;
  uint64_t options;
  std::string priority;
  const char *identity, *key;
  const char *cipher;
  // whether a group's key exchange came with the key
  bool dhe;
  int alert, reason;
};

// gnutls-cli 3.7.9 itself crashes after a TLS 1.2 ECDHE-PSK or DHE-PSK
// handshake (against its own server too), so TLS 1.2 has plain PSK rows
// only; TLS 1.3 has the key exchange with and without ECDHE.
TEST_F(ServerInterop, PreSharedKeysThroughOurCallback) {
  const std::string p12 = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:-CIPHER-ALL:-MAC-ALL:+AEAD:";
  const std::string p13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:";
  const PskCase cases[] = {
      {"TLS 1.2 PSK", TLS1_2_VERSION, 0, p12 + "+PSK:+AES-128-GCM", kIdentity, kPskHex, "PSK-AES128-GCM-SHA256",
       false, 0, 0},
      {"TLS 1.3 PSK with ECDHE", TLS1_3_VERSION, 0, p13 + "+ECDHE-PSK", kIdentity, kPskHex, "TLS_AES_128_GCM_SHA256",
       true, 0, 0},
      {"TLS 1.3 PSK alone", TLS1_3_VERSION, SSL_OP_ALLOW_NO_DHE_KEX, p13 + "-KX-ALL:+PSK:-GROUP-ALL", kIdentity,
       kPskHex, "TLS_AES_128_GCM_SHA256", false, 0, 0},
      // Without our leave to do without (EC)DHE, the client's one mode is
      // not taken, and its hello has no groups for a key exchange.
      {"TLS 1.3 PSK alone, not allowed", TLS1_3_VERSION, 0, p13 + "-KX-ALL:+PSK:-GROUP-ALL", kIdentity, kPskHex,
       nullptr, false, SSL_AD_MISSING_EXTENSION, SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION},
      {"TLS 1.2 unknown identity", TLS1_2_VERSION, 0, p12 + "+PSK:+AES-128-GCM", "someone else", kPskHex, nullptr,
       false, SSL_AD_UNKNOWN_PSK_IDENTITY, SSL_R_PSK_IDENTITY_NOT_FOUND},
      {"TLS 1.2 wrong key", TLS1_2_VERSION, 0, p12 + "+PSK:+AES-128-GCM", kIdentity, "ffeeddccbbaa99887766554433221100",
       nullptr, false, kBadRecordMac, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
  };
  for (const PskCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, tc.version, tc.version);
    ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.get(), "ALL:PSK"), 1);
    SSL_CTX_set_psk_server_callback(ctx.get(), find_psk);
    SSL_CTX_set_options(ctx.get(), tc.options);
    Cli cli;
    const std::string identity = tc.identity;
    ASSERT_TRUE(cli.start(cli_args(tc.priority, "--pskusername='" + identity + "' --pskkey=" + tc.key, nullptr)));
    Served s(ctx.get(), cli);
    ASSERT_TRUE(s.connected()) << cli.output();
    if (!s.completes_unless(cli, tc.alert, tc.reason)) continue;
    EXPECT_STREQ(s.cipher(), tc.cipher);
    EXPECT_EQ(X509Ptr(SSL_get1_peer_certificate(s.ssl.get())), nullptr);
    EXPECT_TRUE(s.echo(cli, tc.name));
    EXPECT_EQ(SSL_control(s.ssl.get(), krvn::ssl::ctrl::GET_NEGOTIATED_GROUP, 0, nullptr) > 0, tc.dhe);
  }
}

}  // namespace
