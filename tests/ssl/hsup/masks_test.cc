// The suites a server's keys can serve: the key-exchange and
// authentication masks from the slots' valid flags, the DH settings and
// raw public keys, and the EC certificate check for an ECDSA suite.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/x509v3.h"
#include "ssl/ssl_hs_support.h"
#include "tests/ssl/hsup/hsup_fixture.h"
#include "tests/x509v3/exts/cert_file.h"

namespace {

// Fills the key slots of a MaskServer with flags, certificates and keys, lets ssl_set_masks()
// recompute, and compares the two masks with expected numbers. The masks with no usable key, 0x08C
// and 0x14, are the base that the other rows add bits to. Certificates and keys placed in slots
// are borrowed from the test, so they are taken out again before the server is destroyed.
const std::string kCerts = std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/";

using qtest::kValidSign;
using qtest::MaskServer;
using Masks = std::pair<uint32_t, uint32_t>;

TEST(Masks, AnRsaOnlyServerServesRsaEcdheAndPskSuites) {
  MaskServer m;
  m.set(SSL_PKEY_RSA, kValidSign);
  EXPECT_EQ(m.masks(), Masks(0x0CD, 0x15));
}

TEST(Masks, EachSettingAddsItsBits) {
  const struct {
    const char *what;
    size_t slot;
    uint32_t flags;
    // The version matters for a raw Ed25519 key: it adds 0x08 to the authentication mask at TLS
    // 1.2 and nothing at TLS 1.3, where a raw EC key still adds it.
    int version;
    bool dh_auto;
    // Against the base, automatic DH adds 0x102 to the first mask, DSA adds 0x02 to the second,
    // and a raw RSA key adds 0x41 and 0x01.
    Masks want;
  } cases[] = {
      {"no keys", SSL_PKEY_RSA, 0, TLS1_2_VERSION, false, {0x08C, 0x14}},
      {"automatic DH", SSL_PKEY_RSA, 0, TLS1_2_VERSION, true, {0x18E, 0x14}},
      {"DSA", SSL_PKEY_DSA_SIGN, kValidSign, TLS1_2_VERSION, false, {0x08C, 0x16}},
      // A valid EC slot without a certificate to read the usage from.
      {"EC, no certificate", SSL_PKEY_ECC, kValidSign, TLS1_2_VERSION, false, {0x08C, 0x14}},
      {"raw RSA key", SSL_PKEY_RSA, CERT_PKEY_RPK, TLS1_2_VERSION, false, {0x0CD, 0x15}},
      {"raw EC key", SSL_PKEY_ECC, CERT_PKEY_RPK, TLS1_3_VERSION, false, {0x08C, 0x1C}},
      {"raw Ed25519 key, TLS 1.2", SSL_PKEY_ED25519, CERT_PKEY_RPK, TLS1_2_VERSION, false, {0x08C, 0x1C}},
      {"raw Ed25519 key, TLS 1.3", SSL_PKEY_ED25519, CERT_PKEY_RPK, TLS1_3_VERSION, false, {0x08C, 0x14}},
      {"raw RSA-PSS key, TLS 1.3", SSL_PKEY_RSA_PSS_SIGN, CERT_PKEY_RPK, TLS1_3_VERSION, false, {0x08C, 0x14}},
  };
  for (const auto &c : cases) {
    // A new server for each row, so no flag or DH setting carries over.
    MaskServer m;
    m.set(c.slot, c.flags);
    m.sc->version = c.version;
    m.sc->cert->dh_tmp_auto = c.dh_auto ? 1 : 0;
    EXPECT_EQ(m.masks(), c.want) << c.what;
  }
}

TEST(Masks, SigningSlotsNeedTheirCertificate) {
  qtest::Cert signing = qtest::load_cert("v1.der", kCerts), ca = qtest::load_cert("ca.der", kCerts);
  ASSERT_TRUE(signing && ca);
  // An empty key is enough: the same one fills EC, RSA-PSS and Ed448 slots, and only its presence
  // counts.
  EVP_PKEY *key = EVP_PKEY_new();
  ASSERT_NE(key, nullptr);
  const struct {
    const char *what;
    size_t slot;
    X509 *x;
    uint32_t flags;
    uint32_t want_a;
  } cases[] = {
      {"EC, usage without signing", SSL_PKEY_ECC, ca.get(), kValidSign, 0x14},
      {"EC, no usage extension", SSL_PKEY_ECC, signing.get(), kValidSign, 0x1C},
      {"EC, may not sign", SSL_PKEY_ECC, signing.get(), CERT_PKEY_VALID, 0x14},
      {"RSA-PSS, explicitly allowed", SSL_PKEY_RSA_PSS_SIGN, signing.get(), CERT_PKEY_EXPLICIT_SIGN, 0x15},
      {"Ed448, explicitly allowed", SSL_PKEY_ED448, signing.get(), CERT_PKEY_EXPLICIT_SIGN, 0x1C},
      {"Ed448, no key", SSL_PKEY_ED448, nullptr, CERT_PKEY_EXPLICIT_SIGN, 0x14},
  };
  for (const auto &c : cases) {
    MaskServer m;
    m.set(c.slot, c.flags);
    CERT_PKEY &p = m.sc->cert->pkeys[c.slot];
    p.x509 = c.x;
    p.privatekey = c.x != nullptr ? key : nullptr;
    EXPECT_EQ(m.masks().second, c.want_a) << c.what;
    // Empty the slot before m is destroyed, or its teardown would release a certificate and key
    // that the test still owns.
    p = CERT_PKEY{};
  }
  EVP_PKEY_free(key);
}

TEST(Masks, GostSlotsGiveTheirExchangeAndAuthentication) {
  EVP_PKEY *key = EVP_PKEY_new();
  ASSERT_NE(key, nullptr);
  MaskServer m;
  // With raw public keys among the server's types a key alone is enough.
  unsigned char types[] = {TLSEXT_cert_type_rpk};
  m.sc->server_cert_type = types;
  m.sc->server_cert_type_len = 1;
  m.sc->cert->pkeys[SSL_PKEY_GOST12_256].privatekey = key;
  // The GOST 2012 key adds 0x210 to the exchange mask and 0x80 to the authentication mask.
  EXPECT_EQ(m.masks(), Masks(0x29C, 0x94));
  m.sc->cert->pkeys[SSL_PKEY_GOST01].privatekey = key;
  // The second key adds only 0x20 for authentication; the exchange mask stays as it was.
  EXPECT_EQ(m.masks(), Masks(0x29C, 0xB4));
  // Both keys are still in their slots, but without the raw type and with no certificate they
  // count for nothing, and the masks fall back to the base.
  m.sc->server_cert_type = nullptr;
  m.sc->server_cert_type_len = 0;
  EXPECT_EQ(m.masks(), Masks(0x08C, 0x14));
  m.sc->cert->pkeys[SSL_PKEY_GOST12_256].privatekey = nullptr;
  m.sc->cert->pkeys[SSL_PKEY_GOST01].privatekey = nullptr;
  EVP_PKEY_free(key);
}

TEST(Masks, AnEcdsaSuiteNeedsACertificateThatMaySign) {
  qtest::Cert signing = qtest::load_cert("v1.der", kCerts), ca = qtest::load_cert("ca.der", kCerts);
  ASSERT_TRUE(signing && ca);
  MaskServer m;
  m.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(0x0300C02B);  // ECDHE-ECDSA-AES128-GCM-SHA256
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(signing.get(), m.sc), 1);
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(ca.get(), m.sc), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_ECC_CERT_NOT_FOR_SIGNING);
  m.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(0x0300C02F);  // ECDHE-RSA-AES128-GCM-SHA256
  // The certificate just refused passes here, because the signing usage is checked only for a
  // suite that authenticates with ECDSA.
  EXPECT_EQ(ssl_check_srvr_ecc_cert_and_alg(ca.get(), m.sc), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
