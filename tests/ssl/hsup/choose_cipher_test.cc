// The server's choice of a suite: whose order wins, the ChaCha20-Poly1305
// priority, the masks of the server's keys (PSK, SRP, the EC check), the
// versions a suite is for, TLS 1.3's preference for SHA-256 without
// certificates, and the ECDHE-ECDSA fallback; no match is null and
// records nothing.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/ssl/hsup/hsup_fixture.h"

namespace {

using qtest::kValidSign;
using qtest::MaskServer;

constexpr uint32_t kAes128Gcm = 0x9C, kAes256Gcm = 0x9D, kDheAes128Gcm = 0x9E, kDheChacha = 0xCCAA,
                   kEcdheRsaAes128Gcm = 0xC02F, kEcdheEcdsaAes128Gcm = 0xC02B, kPskAes128Gcm = 0xA8,
                   kSrpAes128 = 0xC01D, kTls13Aes128 = 0x1301, kTls13Aes256 = 0x1302;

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

// The low 16 bits of the chosen suite, 0 for none.
uint32_t choose(MaskServer &m, const List &client, const List &server) {
  const SSL_CIPHER *c = ssl3_choose_cipher(m.sc, client.get(), server.get());
  return c != nullptr ? SSL_CIPHER_get_protocol_id(c) : 0;
}

unsigned int psk_cb(SSL *, const char *, unsigned char *, unsigned int) { return 0; }

// An RSA server of TLS 1.2 with automatic DH.
struct RsaServer : MaskServer {
  RsaServer() {
    set(SSL_PKEY_RSA, kValidSign);
    sc->cert->dh_tmp_auto = 1;
  }
};

TEST(ChooseCipher, ClientOrderUnlessTheServerPrefersItsOwn) {
  const struct {
    const char *what;
    uint64_t options;
    bool suiteb;
    List client, server;
    uint32_t want;
  } cases[] = {
      {"client preference", 0, false, {kAes128Gcm, kAes256Gcm}, {kAes256Gcm, kAes128Gcm}, kAes128Gcm},
      {"server preference", SSL_OP_CIPHER_SERVER_PREFERENCE, false, {kAes128Gcm, kAes256Gcm}, {kAes256Gcm, kAes128Gcm},
       kAes256Gcm},
      {"ChaCha20 first, the client leading with it", SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA, false,
       {kDheChacha, kDheAes128Gcm}, {kDheAes128Gcm, kAes128Gcm, kDheChacha}, kDheChacha},
      {"ChaCha20 priority, the client leading with AES", SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA,
       false, {kDheAes128Gcm, kDheChacha}, {kDheAes128Gcm, kDheChacha}, kDheAes128Gcm},
      {"ChaCha20 priority without server preference", SSL_OP_PRIORITIZE_CHACHA, false, {kDheAes128Gcm, kDheChacha},
       {kDheChacha, kDheAes128Gcm}, kDheAes128Gcm},
      {"server preference without the priority", SSL_OP_CIPHER_SERVER_PREFERENCE, false, {kDheChacha, kDheAes128Gcm},
       {kDheAes128Gcm, kDheChacha}, kDheAes128Gcm},
      {"Suite B takes the server's order", 0, true, {kAes128Gcm, kAes256Gcm}, {kAes256Gcm, kAes128Gcm}, kAes256Gcm},
  };
  for (const auto &c : cases) {
    RsaServer m;
    m.sc->options |= c.options;
    if (c.suiteb) m.sc->cert->cert_flags |= SSL_CERT_FLAG_SUITEB_128_LOS;
    EXPECT_EQ(choose(m, c.client, c.server), c.want) << c.what;
  }
}

TEST(ChooseCipher, TheServersKeysAndSettingsMustServeTheSuite) {
  const List psk{kPskAes128Gcm}, srp{kSrpAes128}, dhe{kDheAes128Gcm}, ecdhe{kEcdheRsaAes128Gcm};
  MaskServer m;
  m.set(SSL_PKEY_RSA, kValidSign);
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
  uint16_t x25519 = 0x001D;
  m.sc->ext.peer_supportedgroups = &x25519;
  m.sc->ext.peer_supportedgroups_len = 1;
  EXPECT_EQ(choose(m, ecdhe, ecdhe), kEcdheRsaAes128Gcm);
  // The masks come from the valid flags as they are at the choice.
  m.set(SSL_PKEY_RSA, 0);
  EXPECT_EQ(choose(m, ecdhe, ecdhe), 0u);
  m.sc->ext.peer_supportedgroups = nullptr;
  m.sc->ext.peer_supportedgroups_len = 0;
}

TEST(ChooseCipher, AClientThatMishandlesEcdheEcdsaGetsItOnlyAsALastResort) {
  MaskServer m;
  m.set(SSL_PKEY_RSA, kValidSign);
  m.set(SSL_PKEY_ECC, CERT_PKEY_RPK);
  uint16_t x25519 = 0x001D;
  m.sc->ext.peer_supportedgroups = &x25519;
  m.sc->ext.peer_supportedgroups_len = 1;
  const List both{kEcdheEcdsaAes128Gcm, kEcdheRsaAes128Gcm}, ecdsa{kEcdheEcdsaAes128Gcm};
  EXPECT_EQ(choose(m, both, both), kEcdheEcdsaAes128Gcm);
  m.sc->s3.client_mishandles_ecdhe_ecdsa = 1;
  EXPECT_EQ(choose(m, both, both), kEcdheRsaAes128Gcm);
  EXPECT_EQ(choose(m, ecdsa, ecdsa), kEcdheEcdsaAes128Gcm);
  m.sc->ext.peer_supportedgroups = nullptr;
  m.sc->ext.peer_supportedgroups_len = 0;
}

TEST(ChooseCipher, EachVersionTakesOnlyItsOwnSuites) {
  const List mixed{kTls13Aes128, kAes128Gcm}, tls13{kTls13Aes128}, tls12{kAes128Gcm};
  RsaServer m12;
  EXPECT_EQ(choose(m12, mixed, mixed), kAes128Gcm);
  EXPECT_EQ(choose(m12, tls13, tls13), 0u);
  MaskServer m13(tlsv1_3_server_method(), TLS1_3_VERSION);
  EXPECT_EQ(choose(m13, mixed, mixed), kTls13Aes128);
  EXPECT_EQ(choose(m13, tls12, tls12), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(ChooseCipher, Tls13WithOnlyAnOldPskCallbackPrefersSha256) {
  const List both{kTls13Aes256, kTls13Aes128};
  MaskServer m(tlsv1_3_server_method(), TLS1_3_VERSION);
  EXPECT_EQ(choose(m, both, both), kTls13Aes256);
  m.sc->psk_server_callback = psk_cb;
  EXPECT_EQ(choose(m, both, both), kTls13Aes128);
  // Only a SHA-384 suite shared: still taken.
  const List aes256{kTls13Aes256};
  EXPECT_EQ(choose(m, aes256, aes256), kTls13Aes256);
  // A certificate with its key lifts the preference.
  CERT_PKEY &slot = m.sc->cert->pkeys[SSL_PKEY_RSA];
  slot.x509 = X509_new();
  slot.privatekey = EVP_PKEY_new();
  EXPECT_EQ(choose(m, both, both), kTls13Aes256);
}

}  // namespace
