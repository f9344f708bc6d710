// HKDF against Nettle's extract and expand on random inputs of random
// lengths, SHA-256 and SHA-512.
#include <gtest/gtest.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>

#include <random>

#include "kdf_support.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using kdftest::random_bytes;

// Runs both HKDF steps over one HMAC context that is keyed twice: with the salt for the
// extraction, then with the extracted key for the expansion. The second keying must come after
// hkdf_extract has filled prk and before hkdf_expand, or the output would still depend on the salt
// as key.
template <class Ctx>
std::string nettle_hkdf(void (*set_key)(Ctx *, size_t, const uint8_t *), nettle_hash_update_func *update,
                        nettle_hash_digest_func *digest, size_t mdlen, const Bytes &salt, const Bytes &ikm,
                        const Bytes &info, size_t len) {
  Ctx c;
  Bytes prk(mdlen), okm(len);
  set_key(&c, salt.size(), salt.data());
  hkdf_extract(&c, update, digest, mdlen, ikm.size(), ikm.data(), prk.data());
  set_key(&c, prk.size(), prk.data());
  hkdf_expand(&c, update, digest, mdlen, info.size(), info.data(), len, okm.data());
  return qtest::hex(okm.data(), okm.size());
}

TEST(HkdfNettle, RandomInputs) {
  // The fixed seed makes a failing round repeatable. Salt, key, info and length are drawn in that
  // order, so reordering the draws changes the inputs of all the rounds.
  std::mt19937 g(5869);
  for (int round = 0; round < 200; ++round) {
    const bool wide = round % 2 == 1;
    const Bytes salt = random_bytes(g, 0, 80), ikm = random_bytes(g, 0, 100), info = random_bytes(g, 0, 60);
    // Lengths run from 1 to 300 bytes for SHA-256 and to 400 for SHA-512, so outputs take from one
    // block up to 10 and 7 blocks, often with a partial last one.
    const size_t len = 1 + g() % (wide ? 400 : 300);
    Kdf kdf("HKDF");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, wide ? "SHA512" : "SHA256").bytes(KRVN_KDF_PARAM_KEY, ikm);
    p.bytes(KRVN_KDF_PARAM_SALT, salt).bytes(KRVN_KDF_PARAM_INFO, info);
    const std::string want =
        wide ? nettle_hkdf<hmac_sha512_ctx>(
                   hmac_sha512_set_key, reinterpret_cast<nettle_hash_update_func *>(hmac_sha512_update),
                   reinterpret_cast<nettle_hash_digest_func *>(hmac_sha512_digest), 64, salt, ikm, info, len)
             : nettle_hkdf<hmac_sha256_ctx>(
                   hmac_sha256_set_key, reinterpret_cast<nettle_hash_update_func *>(hmac_sha256_update),
                   reinterpret_cast<nettle_hash_digest_func *>(hmac_sha256_digest), 32, salt, ikm, info, len);
    EXPECT_EQ(kdf.derive(len, p.get()), want) << "round " << round;
  }
}

}  // namespace
