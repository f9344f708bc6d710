// HKDF and PBKDF2 against GnuTLS's own derivation calls on random inputs of
// random lengths, over every SHA-1 and SHA-2 digest both know.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "kdf_support.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using kdftest::random_bytes;

constexpr struct {
  const char *name;
  gnutls_mac_algorithm_t mac;
} kDigests[] = {
    {"SHA1", GNUTLS_MAC_SHA1},     {"SHA224", GNUTLS_MAC_SHA224}, {"SHA256", GNUTLS_MAC_SHA256},
    {"SHA384", GNUTLS_MAC_SHA384}, {"SHA512", GNUTLS_MAC_SHA512},
};

gnutls_datum_t datum(const Bytes &b) {
  static unsigned char none[1];
  return {b.empty() ? none : const_cast<unsigned char *>(b.data()), static_cast<unsigned>(b.size())};
}

TEST(HkdfGnutls, RandomInputs) {
  std::mt19937 g(5870);
  for (int round = 0; round < 150; ++round) {
    const auto &d = kDigests[round % 5];
    const size_t mdlen = gnutls_hmac_get_len(d.mac);
    const Bytes salt = random_bytes(g, 0, 130), ikm = random_bytes(g, 0, 100), info = random_bytes(g, 0, 60);
    // Up to the limit of 255 blocks, and short outputs more often.
    const size_t len = round % 3 == 0 ? 1 + g() % (255 * mdlen) : 1 + g() % (3 * mdlen);
    Bytes prk(mdlen), want(len);
    const gnutls_datum_t k = datum(ikm), s = datum(salt), i = datum(info);
    ASSERT_EQ(gnutls_hkdf_extract(d.mac, &k, &s, prk.data()), 0) << round;
    const gnutls_datum_t p = datum(prk);
    ASSERT_EQ(gnutls_hkdf_expand(d.mac, &p, &i, want.data(), len), 0) << round;

    Kdf kdf("HKDF");
    Params params;
    params.text(KRVN_KDF_PARAM_DIGEST, d.name).bytes(KRVN_KDF_PARAM_KEY, ikm);
    params.bytes(KRVN_KDF_PARAM_SALT, salt).bytes(KRVN_KDF_PARAM_INFO, info);
    EXPECT_EQ(kdf.derive(len, params.get()), qtest::hex(want.data(), len)) << d.name << " round " << round;
  }
}

TEST(Pbkdf2Gnutls, RandomInputs) {
  std::mt19937 g(8019);
  for (int round = 0; round < 100; ++round) {
    const auto &d = kDigests[round % 5];
    const Bytes pass = random_bytes(g, 1, 70), salt = random_bytes(g, 1, 40);
    // Passwords beyond the digest's block are hashed first; outputs of
    // several blocks and a short last one.
    uint64_t iter = 1 + g() % 60;
    const size_t len = 1 + g() % 200;
    Bytes want(len);
    const gnutls_datum_t k = datum(pass), s = datum(salt);
    ASSERT_EQ(gnutls_pbkdf2(d.mac, &k, &s, static_cast<unsigned>(iter), want.data(), len), 0) << round;

    Kdf kdf("PBKDF2");
    Params params;
    params.text(KRVN_KDF_PARAM_DIGEST, d.name).bytes(KRVN_KDF_PARAM_PASSWORD, pass);
    params.bytes(KRVN_KDF_PARAM_SALT, salt).uint64(KRVN_KDF_PARAM_ITER, &iter);
    EXPECT_EQ(kdf.derive(len, params.get()), qtest::hex(want.data(), len)) << d.name << " round " << round;
  }
}

}  // namespace
