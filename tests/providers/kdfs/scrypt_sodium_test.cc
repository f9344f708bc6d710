// scrypt against libsodium's, on random small costs and inputs.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>

#include "include/korvane/evp.h"
#include "tests/support/cipher_support.h"

namespace {

// Runs both libraries over 18 cost combinations, three N by three r by two p, and compares the
// keys as hex. Each N is a power of two above 1, as scrypt requires. The inputs come from a seed
// stepped once per combination, so every run uses the same ones.
TEST(ScryptSodium, RandomSmallCosts) {
  ASSERT_GE(sodium_init(), 0);
  uint32_t seed = 7;
  for (uint64_t n : {uint64_t{2}, uint64_t{16}, uint64_t{256}}) {
    for (uint32_t r : {1u, 3u, 8u}) {
      for (uint32_t p : {1u, 2u}) {
        // Packs the costs into one number for the failure message: N = 16, r = 3, p = 2 shows as
        // 1632.
        SCOPED_TRACE(n * 100 + r * 10 + p);
        seed = seed * 1103515245u + 12345u;
        const auto pass = ctest::pattern(1 + seed % 40, seed);
        const auto salt = ctest::pattern(1 + seed % 33, seed + 1);  // the peer takes no null salt
        const size_t len = 1 + seed % 100;
        ctest::Bytes ours(len), theirs(len);
        ASSERT_EQ(EVP_PBE_scrypt(reinterpret_cast<const char *>(pass.data()), pass.size(), salt.data(), salt.size(), n,
                                 r, p, 0, ours.data(), len),
                  1);
        ASSERT_EQ(crypto_pwhash_scryptsalsa208sha256_ll(pass.data(), pass.size(), salt.data(), salt.size(), n, r, p,
                                                        theirs.data(), len),
                  0);
        EXPECT_EQ(ctest::hex(ours), ctest::hex(theirs));
      }
    }
  }
}

}  // namespace
