// The RSA paddings on 2048-bit blocks beside Nettle's where it has the
// same step: PSS encoding and verification (SHA-256, 32-byte salt) and
// PKCS #1 v1.5 type 2 decoding (Nettle's plain check, which may branch on
// the block; ours is the constant-time one). OAEP and implicit rejection
// have no counterpart there.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/nettle-meta.h>
#include <nettle/pkcs1.h>
#include <nettle/pss.h>

#include <cstring>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"

namespace {

constexpr int kNum = 256;
constexpr int kBits = 2048;
// Only the leading bytes are given; the language zeroes the rest, so the hash is a fixed 32-byte
// value, as is the salt below.
const unsigned char kHash[32] = {0x31, 0x41, 0x59, 0x26};
const unsigned char kSalt[32] = {0x27, 0x18, 0x28};

// A record with only the modulus, all that PSS reads of a key.
struct Modulus {
  rsa_st r{};
  Modulus() {
    // The top byte 0xC5 has its high bit set, so the modulus is exactly 2048 bits long and the PSS
    // block fills all 256 bytes. The value is not a product of chosen primes, so it suits padding
    // work only.
    std::vector<unsigned char> n(kNum, 0xC5);
    r.n = BN_bin2bn(n.data(), kNum, nullptr);
  }
  ~Modulus() { BN_free(r.n); }
};

// A well-formed block: 00 02, then 205 nonzero padding bytes at 2 to 206, the zero separator at
// 207 (256 - 49), and a 48-byte message at 208 to 255.
std::vector<unsigned char> type2_block() {
  std::vector<unsigned char> b(kNum, 0x5A);
  b[0] = 0;
  b[1] = 2;
  b[kNum - 49] = 0;
  return b;
}

void pss_encode_ours(benchmark::State &state) {
  Modulus key;
  unsigned char em[kNum];
  for (auto _ : state) {
    // Passed by address, so it is set again on each pass and every encoding starts from a 32-byte
    // salt length.
    int slen = 32;
    krvn_rsa_padding_add_PKCS1_PSS_mgf1(&key.r, em, kHash, EVP_sha256(), nullptr, &slen);
    benchmark::DoNotOptimize(em);
  }
}

void pss_encode_nettle(benchmark::State &state) {
  mpz_t m;
  mpz_init(m);
  for (auto _ : state) {
    // PSS encodes into one bit less than the modulus, here 2047, which keeps the encoded integer
    // below any 2048-bit modulus.
    pss_encode_mgf1(m, kBits - 1, &nettle_sha256, sizeof kSalt, kSalt, kHash);
    benchmark::DoNotOptimize(m);
  }
  mpz_clear(m);
}

void pss_verify_ours(benchmark::State &state) {
  Modulus key;
  unsigned char em[kNum];
  int slen = 32;
  // Encoded once outside the loop, so that only the check is timed; the salt length here must
  // match the 32 passed to the verification.
  krvn_rsa_padding_add_PKCS1_PSS_mgf1(&key.r, em, kHash, EVP_sha256(), nullptr, &slen);
  for (auto _ : state) benchmark::DoNotOptimize(RSA_verify_PKCS1_PSS(&key.r, kHash, EVP_sha256(), em, 32));
}

void pss_verify_nettle(benchmark::State &state) {
  mpz_t m;
  mpz_init(m);
  pss_encode_mgf1(m, kBits - 1, &nettle_sha256, sizeof kSalt, kSalt, kHash);
  for (auto _ : state) benchmark::DoNotOptimize(pss_verify_mgf1(m, kBits - 1, &nettle_sha256, 32, kHash));
  mpz_clear(m);
}

void type2_ours(benchmark::State &state) {
  const auto block = type2_block();
  unsigned char out[kNum];
  for (auto _ : state)
    benchmark::DoNotOptimize(RSA_padding_check_PKCS1_type_2(out, kNum, block.data(), kNum, kNum));
}

void type2_implicit_ours(benchmark::State &state) {
  const auto block = type2_block();
  unsigned char out[kNum], kdk[KRVN_RSA_KDK_LEN] = {7};
  for (auto _ : state)
    benchmark::DoNotOptimize(krvn_rsa_padding_check_PKCS1_type_2(nullptr, out, kNum, block.data(), kNum, kNum, kdk));
}

void type2_nettle(benchmark::State &state) {
  const auto block = type2_block();
  mpz_t m;
  mpz_init(m);
  // Bytes go in most significant first. The integer drops the leading zero byte, which is why the
  // decoder is also told the block size, kNum.
  mpz_import(m, kNum, 1, 1, 1, 0, block.data());
  unsigned char out[kNum];
  for (auto _ : state) {
    // Holds the room in out going in and the message length, 48, coming back, so each pass
    // restores it.
    size_t len = kNum;
    benchmark::DoNotOptimize(pkcs1_decrypt(kNum, m, &len, out));
  }
  mpz_clear(m);
}

void oaep_decode_ours(benchmark::State &state) {
  unsigned char em[kNum], out[kNum], msg[32] = {1};
  // The 32-byte message is well within OAEP's limit for SHA-256 here, 256 - 2 * 32 - 2 = 190
  // bytes.
  RSA_padding_add_PKCS1_OAEP_mgf1(em, kNum, msg, sizeof msg, nullptr, 0, EVP_sha256(), nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        RSA_padding_check_PKCS1_OAEP_mgf1(out, kNum, em, kNum, kNum, nullptr, 0, EVP_sha256(), nullptr));
}

BENCHMARK(pss_encode_ours);
BENCHMARK(pss_encode_nettle);
BENCHMARK(pss_verify_ours);
BENCHMARK(pss_verify_nettle);
BENCHMARK(type2_ours);
BENCHMARK(type2_implicit_ours);
BENCHMARK(type2_nettle);
BENCHMARK(oaep_decode_ours);

}  // namespace
