// Argon2i and Argon2id against libsodium's, which runs one lane with no
// secret or associated data, on random passwords, salts and tag lengths.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>

#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/support/cipher_support.h"

namespace {

// Derives one tag through the envelope and returns an empty array when the derive is refused, so a
// refusal shows up as a mismatch with the other library's output. The lane count is not passed and
// stays at its default. The parameter array points at iter and kib, the function's own copies, so
// the derive has to run before this function returns.
ctest::Bytes ours(const char *name, const ctest::Bytes &pass, const ctest::Bytes &salt, uint32_t iter, uint32_t kib,
                  size_t len) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, name, nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  // The context is used after this, so it must hold the algorithm by itself.
  EVP_KDF_free(kdf);
  KRVN_PARAM p[] = {
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, const_cast<unsigned char *>(pass.data()), pass.size()),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt.data()), salt.size()),
      KRVN_PARAM_construct_uint32(KRVN_KDF_PARAM_ITER, &iter),
      KRVN_PARAM_construct_uint32(KRVN_KDF_PARAM_ARGON2_MEMCOST, &kib), KRVN_PARAM_construct_end()};
  ctest::Bytes out(len);
  if (EVP_KDF_derive(ctx, out.data(), len, p) != 1) out.clear();
  EVP_KDF_CTX_free(ctx);
  return out;
}

TEST(Argon2Sodium, OneLaneRandomInputs) {
  ASSERT_GE(sodium_init(), 0);
  struct Variant {
    const char *name;
    int alg;
    // libsodium refuses Argon2i with fewer than three passes, while Argon2id may run with one.
    uint32_t min_iter;
  } variants[] = {{"ARGON2I", crypto_pwhash_ALG_ARGON2I13, 3}, {"ARGON2ID", crypto_pwhash_ALG_ARGON2ID13, 1}};
  uint32_t seed = 11;
  for (const Variant &v : variants) {
    // 8 KiB is the least Argon2 allows for one lane. 37 is no multiple of four, so 36 blocks are
    // filled while 37 is still hashed into the start value.
    for (uint32_t kib : {8u, 37u, 256u}) {
      for (size_t len : {16u, 64u, 65u, 1000u}) {
        SCOPED_TRACE(std::string(v.name) + " " + std::to_string(kib) + " KiB, " + std::to_string(len) + " bytes");
        // The unsigned product wraps, which gives the same sequence on each run. From 11 the first
        // value is 3548745448, so the first case has 3 + 1 = 4 passes and a password of 1 + 8 = 9
        // bytes.
        seed = seed * 1103515245u + 12345u;
        const uint32_t iter = v.min_iter + seed % 3;
        const auto pass = ctest::pattern(1 + seed % 40, seed);
        const auto salt = ctest::pattern(crypto_pwhash_SALTBYTES, seed + 1);
        ctest::Bytes theirs(len);
        // libsodium takes its memory limit in bytes and the envelope takes KiB, hence the factor
        // of 1024: 37 becomes 37888.
        ASSERT_EQ(crypto_pwhash(theirs.data(), len, reinterpret_cast<const char *>(pass.data()), pass.size(),
                                salt.data(), iter, size_t{kib} * 1024, v.alg),
                  0);
        EXPECT_EQ(ctest::hex(ours(v.name, pass, salt, iter, kib, len)), ctest::hex(theirs));
      }
    }
  }
}

}  // namespace
