// Password-based encryption beside Nettle: a PBES2 cipher set-up
// (PBKDF2-HMAC-SHA256, 2048 iterations, AES-256-CBC key schedule) per
// second, and EVP_BytesToKey with MD5 (the encrypted-PEM derivation of a
// 32-byte key and 16-byte IV) per second.
#include <benchmark/benchmark.h>
#include <nettle/aes.h>
#include <nettle/md5.h>
#include <nettle/pbkdf2.h>

#include <cstring>

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kIterations = 2048;
const char kPass[] = "correct horse battery staple";
// Only the leading bytes are listed; the language fills the rest with zeros.
unsigned char kSalt[16] = {0x5a, 0x17};
unsigned char kIv[16] = {0x01};

void pbes2_ours(benchmark::State &state) {
  // The algorithm identifier, with salt, iteration count and IV, is built once outside the loop;
  // each pass reads it again, derives the key and sets up the cipher.
  X509_ALGOR *alg =
      PKCS5_pbe2_set_iv(EVP_get_cipherbyname("AES-256-CBC"), kIterations, kSalt, sizeof kSalt, kIv, 799);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    // A length of -1 has the password measured as a C string. The final 0 selects decryption,
    // which is why the Nettle side expands a decryption key.
    if (EVP_PBE_CipherInit(alg->algorithm, kPass, -1, alg->parameter, ctx, 0) != 1) state.SkipWithError("set-up");
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  X509_ALGOR_free(alg);
}

void pbes2_nettle(benchmark::State &state) {
  unsigned char key[32];
  aes256_ctx aes;
  for (auto _ : state) {
    pbkdf2_hmac_sha256(strlen(kPass), reinterpret_cast<const uint8_t *>(kPass), kIterations, sizeof kSalt, kSalt,
                       sizeof key, key);
    aes256_set_decrypt_key(&aes, key);
    benchmark::DoNotOptimize(aes);
  }
}

void bytes_to_key_ours(benchmark::State &state) {
  // The cipher encrypts nothing here; it only tells the derivation to produce a 32-byte key and a
  // 16-byte IV.
  const EVP_CIPHER *c = EVP_get_cipherbyname("AES-256-CBC");
  unsigned char key[32], iv[16];
  for (auto _ : state) {
    // The salt is used for its first 8 bytes only, the count is 1, and sizeof less one leaves out
    // the password's terminator.
    EVP_BytesToKey(c, EVP_md5(), kSalt, reinterpret_cast<const unsigned char *>(kPass), sizeof kPass - 1, 1, key,
                   iv);
    benchmark::DoNotOptimize(key);
  }
}

void bytes_to_key_nettle(benchmark::State &state) {
  unsigned char out[48];
  for (auto _ : state) {
    md5_ctx c;
    size_t got = 0;
    unsigned char d[MD5_DIGEST_SIZE];
    // Each digest covers the previous digest, the password and the salt, and the first has no
    // predecessor. Three rounds move got through 16 and 32 to 48, filling key and IV exactly, so
    // the copy needs no trimming.
    for (bool first = true; got < sizeof out; first = false) {
      md5_init(&c);
      if (!first) md5_update(&c, sizeof d, d);
      md5_update(&c, sizeof kPass - 1, reinterpret_cast<const uint8_t *>(kPass));
      md5_update(&c, 8, kSalt);
      md5_digest(&c, sizeof d, d);
      memcpy(out + got, d, sizeof d);
      got += sizeof d;
    }
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(pbes2_ours);
BENCHMARK(pbes2_nettle);
BENCHMARK(bytes_to_key_ours);
BENCHMARK(bytes_to_key_nettle);

}  // namespace
