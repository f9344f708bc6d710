// The server's choice of a suite: whose order wins, the ChaCha20-Poly1305
// priority, the masks of the server's keys (PSK, SRP, the EC check), the
// versions a suite is for, TLS 1.3's preference for SHA-256 without
// certificates, and the ECDHE-ECDSA fallback; no match is null and
// records nothing. The server's slots hold real certificates and keys,
// so the chain check run at each choice is what makes a slot count.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "include/internal/packet.h"
#include "platform/dos/dos.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_sigalgs.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

constexpr uint32_t kAes128Gcm = 0x9C, kAes256Gcm = 0x9D, kDheAes128Gcm = 0x9E, kDheChacha = 0xCCAA,
                   kEcdheRsaAes128Gcm = 0xC02F, kEcdheEcdsaAes128Gcm = 0xC02B, kEcdheEcdsaAes256Gcm = 0xC02C,
                   kPskAes128Gcm = 0xA8, kSrpAes128 = 0xC01D, kTls13Aes128 = 0x1301, kTls13Aes256 = 0x1302;

constexpr uint16_t kX25519 = 0x001D;

class List {
 public:
  List(std::initializer_list<uint32_t> ids) : sk_(sk_SSL_CIPHER_new_null()) {
    for (uint32_t id : ids) {
      const SSL_CIPHER *c = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | id);
      EXPECT_NE(c, nullptr) << id;
      sk_SSL_CIPHER_push(sk_, c);
    }
  }
  ~List() { sk_SSL_CIPHER_free(sk_); }
  List(const List &) = delete;
  List &operator=(const List &) = delete;
  KORVANE_STACK_OF(SSL_CIPHER) *get() const { return sk_; }

 private:
  KORVANE_STACK_OF(SSL_CIPHER) *sk_;
};

// A server whose slots are filled from the certtool-made leaves and keys
// under tests/vectors/x509_verify, and what its client sent.
class Server : public qtest::Endpoint {
 public:
  explicit Server(const SSL_METHOD *method = TLS_any_version_server_method(), int version = TLS1_2_VERSION)
      : Endpoint(method) {
    sc->server = 1;
    sc->version = version;
  }
  ~Server() {
    sc->ext.peer_supportedgroups = nullptr;
    sc->ext.peer_supportedgroups_len = 0;
  }
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // "rsa_leaf" loads rsa_leaf.pem and rsa_leaf.key.
  void load(const std::string &leaf) { load(leaf, true); }
  // The key alone, for a raw public key.
  void load_key_only(const std::string &leaf) { load(leaf, false); }
  // The client's signature schemes, taken in as the ClientHello does.
  void peer_sigalgs(std::initializer_list<uint16_t> schemes) {
    std::vector<unsigned char> wire;
    for (uint16_t v : schemes) {
      wire.push_back(static_cast<unsigned char>(v >> 8));
      wire.push_back(static_cast<unsigned char>(v));
    }
    PACKET pkt;
    packet_buf_init(&pkt, wire.data(), wire.size());
    EXPECT_EQ(tls1_save_sigalgs(sc, &pkt, 0), 1);
    EXPECT_EQ(tls1_set_server_sigalgs(sc), 1);
  }
  void peer_groups(std::initializer_list<uint16_t> groups) {
    groups_.assign(groups);
    sc->ext.peer_supportedgroups = groups_.data();
    sc->ext.peer_supportedgroups_len = groups_.size();
  }

 private:
  void load(const std::string &leaf, bool certificate) {
    qx_dos_set_volumes("Vectors=" QUORIX_VECTORS_DIR "/x509_verify/");
    const std::string base = "Vectors:" + leaf;
    if (certificate) {
      EXPECT_EQ(SSL_use_certificate_file(ssl, (base + ".pem").c_str(), SSL_FILETYPE_PEM), 1) << leaf;
    }
    EXPECT_EQ(SSL_use_PrivateKey_file(ssl, (base + ".key").c_str(), SSL_FILETYPE_PEM), 1) << leaf;
    qx_dos_set_volumes(nullptr);
  }

  std::vector<uint16_t> groups_;
};

// The low 16 bits of the chosen suite, 0 for none.
uint32_t choose(Server &m, const List &client, const List &server) {
  const SSL_CIPHER *c = ssl3_choose_cipher(m.sc, client.get(), server.get());
  return c != nullptr ? SSL_CIPHER_get_protocol_id(c) : 0;
}

unsigned int psk_cb(SSL *, const char *, unsigned char *, unsigned int) { return 0; }

// An RSA server of TLS 1.2 with automatic DH.
struct RsaServer : Server {
  RsaServer() {
    load("rsa_leaf");
    sc->cert->dh_tmp_auto = 1;
  }
};

// Suite B names the suites and the signatures: an ECDSA P-256 server
// whose client offers the Suite B schemes.
struct SuiteBServer : Server {
  SuiteBServer() {
    sc->cert->cert_flags |= SSL_CERT_FLAG_SUITEB_128_LOS;
    load("ec_leaf");
    peer_sigalgs({0x0403, 0x0503});
  }
};

TEST(ChooseCipher, ClientOrderUnlessTheServerPrefersItsOwn) {
  const struct {
    const char *what;
    uint64_t options;
    List client, server;
    uint32_t want;
  } cases[] = {
      {"client preference", 0, {kAes128Gcm, kAes256Gcm}, {kAes256Gcm, kAes128Gcm}, kAes128Gcm},
      {"server preference", SSL_OP_CIPHER_SERVER_PREFERENCE, {kAes128Gcm, kAes256Gcm}, {kAes256Gcm, kAes128Gcm},
       kAes256Gcm},
      {"ChaCha20 first, the client leading with it", SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA,
       {kDheChacha, kDheAes128Gcm}, {kDheAes128Gcm, kAes128Gcm, kDheChacha}, kDheChacha},
      {"ChaCha20 priority, the client leading with AES", SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA,
       {kDheAes128Gcm, kDheChacha}, {kDheAes128Gcm, kDheChacha}, kDheAes128Gcm},
      {"ChaCha20 priority without server preference", SSL_OP_PRIORITIZE_CHACHA, {kDheAes128Gcm, kDheChacha},
       {kDheChacha, kDheAes128Gcm}, kDheAes128Gcm},
      {"server preference without the priority", SSL_OP_CIPHER_SERVER_PREFERENCE, {kDheChacha, kDheAes128Gcm},
       {kDheAes128Gcm, kDheChacha}, kDheAes128Gcm},
  };
  for (const auto &c : cases) {
    RsaServer m;
    m.sc->options |= c.options;
    EXPECT_EQ(choose(m, c.client, c.server), c.want) << c.what;
  }
  SuiteBServer b;
  const List client{kEcdheEcdsaAes128Gcm, kEcdheEcdsaAes256Gcm}, server{kEcdheEcdsaAes256Gcm, kEcdheEcdsaAes128Gcm};
  EXPECT_EQ(choose(b, client, server), kEcdheEcdsaAes256Gcm) << "Suite B takes the server's order";
}

TEST(ChooseCipher, TheServersKeysAndSettingsMustServeTheSuite) {
  const List psk{kPskAes128Gcm}, srp{kSrpAes128}, dhe{kDheAes128Gcm}, ecdhe{kEcdheRsaAes128Gcm};
  Server m;
  m.load("rsa_leaf");
  EXPECT_EQ(choose(m, psk, psk), 0u) << "PSK without a server callback";
  EXPECT_EQ(choose(m, srp, srp), 0u) << "SRP not set up";
  EXPECT_EQ(choose(m, dhe, dhe), 0u) << "no DH settings";
  EXPECT_EQ(choose(m, ecdhe, ecdhe), 0u) << "no group shared with the client";
  EXPECT_EQ(ERR_peek_error(), 0u);
  m.sc->psk_server_callback = psk_cb;
  EXPECT_EQ(choose(m, psk, psk), kPskAes128Gcm);
  m.sc->srp_ctx.srp_Mask |= SSL_kSRP;
  EXPECT_EQ(choose(m, srp, srp), kSrpAes128);
  m.sc->cert->dh_tmp_auto = 1;
  EXPECT_EQ(choose(m, dhe, dhe), kDheAes128Gcm);
  m.peer_groups({kX25519});
  EXPECT_EQ(choose(m, ecdhe, ecdhe), kEcdheRsaAes128Gcm);
  // The chain is checked again at each choice. In strict mode a client
  // that named no scheme allows only SHA-1 signatures, and the RSA leaf
  // is signed with SHA-256: the slot no longer serves.
  m.sc->cert->cert_flags |= SSL_CERT_FLAG_TLS_STRICT;
  EXPECT_EQ(choose(m, ecdhe, ecdhe), 0u);
}

// The ECDSA suites come from an EC key without a certificate, sent as a
// raw public key once the client agreed to that type.
TEST(ChooseCipher, AClientThatMishandlesEcdheEcdsaGetsItOnlyAsALastResort) {
  Server m;
  const unsigned char rpk[] = {TLSEXT_cert_type_rpk, TLSEXT_cert_type_x509};
  ASSERT_EQ(SSL_set1_server_cert_type(m.ssl, rpk, sizeof rpk), 1);
  m.sc->negotiated_server_cert_type = TLSEXT_cert_type_rpk;
  m.load("rsa_leaf");
  m.load_key_only("ec_leaf");
  m.peer_groups({kX25519});
  const List both{kEcdheEcdsaAes128Gcm, kEcdheRsaAes128Gcm}, ecdsa{kEcdheEcdsaAes128Gcm};
  EXPECT_EQ(choose(m, both, both), kEcdheEcdsaAes128Gcm);
  m.sc->s3.client_mishandles_ecdhe_ecdsa = 1;
  EXPECT_EQ(choose(m, both, both), kEcdheRsaAes128Gcm);
  EXPECT_EQ(choose(m, ecdsa, ecdsa), kEcdheEcdsaAes128Gcm);
}

TEST(ChooseCipher, EachVersionTakesOnlyItsOwnSuites) {
  const List mixed{kTls13Aes128, kAes128Gcm}, tls13{kTls13Aes128}, tls12{kAes128Gcm};
  RsaServer m12;
  EXPECT_EQ(choose(m12, mixed, mixed), kAes128Gcm);
  EXPECT_EQ(choose(m12, tls13, tls13), 0u);
  Server m13(tlsv1_3_server_method(), TLS1_3_VERSION);
  EXPECT_EQ(choose(m13, mixed, mixed), kTls13Aes128);
  EXPECT_EQ(choose(m13, tls12, tls12), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(ChooseCipher, Tls13WithOnlyAnOldPskCallbackPrefersSha256) {
  const List both{kTls13Aes256, kTls13Aes128};
  Server m(tlsv1_3_server_method(), TLS1_3_VERSION);
  EXPECT_EQ(choose(m, both, both), kTls13Aes256);
  m.sc->psk_server_callback = psk_cb;
  EXPECT_EQ(choose(m, both, both), kTls13Aes128);
  // Only a SHA-384 suite shared: still taken.
  const List aes256{kTls13Aes256};
  EXPECT_EQ(choose(m, aes256, aes256), kTls13Aes256);
  // A certificate with its key lifts the preference.
  m.load("rsa_leaf");
  EXPECT_EQ(choose(m, both, both), kTls13Aes256);
}

}  // namespace
