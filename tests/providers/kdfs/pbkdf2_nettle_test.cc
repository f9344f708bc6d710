// PBKDF2 against Nettle's on random passwords, salts, counts and lengths,
// with SHA-1, SHA-256 and SHA-512.
#include <gtest/gtest.h>
#include <nettle/pbkdf2.h>

#include <cstdint>
#include <random>

#include "kdf_support.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using kdftest::random_bytes;

// Feeds the same random inputs to Nettle and to a PBKDF2 context and compares the results as hex.
// The round number modulo three picks the digest on both sides, so each digest gets 30 of the 90
// rounds. The generator's fixed seed makes a failing round repeat under the same round number.
TEST(Pbkdf2Nettle, RandomInputs) {
  std::mt19937 g(8018);
  const char *digests[] = {"SHA1", "SHA256", "SHA512"};
  for (int round = 0; round < 90; ++round) {
    const int which = round % 3;
    const Bytes pass = random_bytes(g, 0, 40), salt = random_bytes(g, 1, 40);
    uint64_t iter = 1 + g() % 40;
    // From 1 to 150 bytes, so a key can end inside a block: 150 bytes with SHA-1 take eight
    // 20-byte blocks, the last one cut to 10.
    const size_t len = 1 + g() % 150;
    Bytes want(len);
    switch (which) {
      case 0:
        pbkdf2_hmac_sha1(pass.size(), pass.data(), static_cast<unsigned>(iter), salt.size(), salt.data(), len,
                         want.data());
        break;
      case 1:
        pbkdf2_hmac_sha256(pass.size(), pass.data(), static_cast<unsigned>(iter), salt.size(), salt.data(), len,
                           want.data());
        break;
      default:
        pbkdf2_hmac_sha512(pass.size(), pass.data(), static_cast<unsigned>(iter), salt.size(), salt.data(), len,
                           want.data());
        break;
    }
    Kdf kdf("PBKDF2");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, digests[which]).bytes(KRVN_KDF_PARAM_PASSWORD, pass);
    p.bytes(KRVN_KDF_PARAM_SALT, salt).uint64(KRVN_KDF_PARAM_ITER, &iter);
    EXPECT_EQ(kdf.derive(len, p.get()), qtest::hex(want.data(), want.size())) << "round " << round;
  }
}

}  // namespace
