// CBC with ciphertext stealing, in the CS3 layout (RFC 3962: the last two
// blocks always swapped) and the CS1 layout (the partial block in place,
// plain CBC for whole blocks), each over a block function or a caller's
// CBC function.
#include <cstring>

#include "crypto/modes/modes_local.h"

using krvn::modes::run_block;

namespace {

size_t tail_length(size_t len) {
  size_t r = len % 16;
  return r == 0 ? 16 : r;
}

// C_n = E(P_n padded XOR C_{n-1}), with ivec holding C_{n-1} on entry and
// C_n on return.
void last_block(const unsigned char *pn, size_t r, const void *key, unsigned char ivec[16], block128_f block) {
  krvn::modes::xor_bytes(ivec, ivec, pn, r);
  run_block(block, ivec, ivec, key);
}

// Decrypts the stolen pair: y is the head (r bytes) of C_{n-1} and x the full
// block C_n; writes P_{n-1} and then the r bytes of P_n.
void decrypt_pair(const unsigned char *y, const unsigned char *x, size_t r, unsigned char *out, const void *key,
                  unsigned char ivec[16], block128_f block) {
  unsigned char d[16], c[16], xs[16];
  std::memcpy(xs, x, 16);
  run_block(block, xs, d, key);
  std::memcpy(c, y, r);
  std::memcpy(c + r, d + r, 16 - r);
  unsigned char pn[16];
  krvn::modes::xor_bytes(pn, d, c, r);
  run_block(block, c, c, key);
  krvn::modes::xor16(out, c, ivec);
  std::memcpy(ivec, xs, 16);
  std::memcpy(out + 16, pn, r);
}

// The same over a CBC function: D(C_n) comes out of a one-block CBC call
// with a zero chaining value, then one two-block call gives both plaintexts.
void decrypt_pair_cbc(const unsigned char *y, const unsigned char *x, size_t r, unsigned char *out, const void *key,
                      unsigned char ivec[16], cbc128_f cbc) {
  unsigned char tmp[32] = {0};
  unsigned char xs[16];
  std::memcpy(xs, x, 16);
  krvn_call(cbc, static_cast<const unsigned char *>(xs), tmp, size_t{16}, key, tmp + 16, 0);
  std::memcpy(tmp, y, r);
  krvn_call(cbc, static_cast<const unsigned char *>(tmp), tmp, size_t{32}, key, ivec, 0);
  std::memcpy(out, tmp, 16 + r);
}

}  // namespace

extern "C" {

size_t CRYPTO_cts128_encrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                   unsigned char ivec[16], block128_f block) {
  if (len <= 16) return 0;
  const size_t r = tail_length(len), m = len - r;
  CRYPTO_cbc128_encrypt(in, out, m, key, ivec, block);
  last_block(in + m, r, key, ivec, block);
  std::memcpy(out + m, out + m - 16, r);
  std::memcpy(out + m - 16, ivec, 16);
  return len;
}

size_t CRYPTO_cts128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                             unsigned char ivec[16], cbc128_f cbc) {
  if (len <= 16) return 0;
  const size_t r = tail_length(len), m = len - r;
  krvn_call(cbc, in, out, m, key, ivec, 1);
  unsigned char tmp[16] = {0};
  std::memcpy(tmp, in + m, r);
  std::memcpy(out + m, out + m - 16, r);
  krvn_call(cbc, static_cast<const unsigned char *>(tmp), out + m - 16, size_t{16}, key, ivec, 1);
  return len;
}

size_t CRYPTO_cts128_decrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                   unsigned char ivec[16], block128_f block) {
  if (len <= 16) return 0;
  const size_t r = tail_length(len), m = len - 16 - r;
  if (m != 0) CRYPTO_cbc128_decrypt(in, out, m, key, ivec, block);
  decrypt_pair(in + m + 16, in + m, r, out + m, key, ivec, block);
  return len;
}

size_t CRYPTO_cts128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                             unsigned char ivec[16], cbc128_f cbc) {
  if (len <= 16) return 0;
  const size_t r = tail_length(len), m = len - 16 - r;
  if (m != 0) krvn_call(cbc, in, out, m, key, ivec, 0);
  decrypt_pair_cbc(in + m + 16, in + m, r, out + m, key, ivec, cbc);
  return len;
}

size_t CRYPTO_nistcts128_encrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                       unsigned char ivec[16], block128_f block) {
  if (len < 16) return 0;
  const size_t r = len % 16, m = len - r;
  CRYPTO_cbc128_encrypt(in, out, m, key, ivec, block);
  if (r == 0) return len;
  last_block(in + m, r, key, ivec, block);
  std::memcpy(out + m - 16 + r, ivec, 16);
  return len;
}

size_t CRYPTO_nistcts128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], cbc128_f cbc) {
  if (len < 16) return 0;
  const size_t r = len % 16, m = len - r;
  krvn_call(cbc, in, out, m, key, ivec, 1);
  if (r == 0) return len;
  unsigned char tmp[16] = {0};
  std::memcpy(tmp, in + m, r);
  krvn_call(cbc, static_cast<const unsigned char *>(tmp), out + m - 16 + r, size_t{16}, key, ivec, 1);
  return len;
}

size_t CRYPTO_nistcts128_decrypt_block(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                       unsigned char ivec[16], block128_f block) {
  if (len < 16) return 0;
  const size_t r = len % 16;
  if (r == 0) {
    CRYPTO_cbc128_decrypt(in, out, len, key, ivec, block);
    return len;
  }
  const size_t m = len - 16 - r;
  if (m != 0) CRYPTO_cbc128_decrypt(in, out, m, key, ivec, block);
  decrypt_pair(in + m, in + m + r, r, out + m, key, ivec, block);
  return len;
}

size_t CRYPTO_nistcts128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], cbc128_f cbc) {
  if (len < 16) return 0;
  const size_t r = len % 16;
  if (r == 0) {
    krvn_call(cbc, in, out, len, key, ivec, 0);
    return len;
  }
  const size_t m = len - 16 - r;
  if (m != 0) krvn_call(cbc, in, out, m, key, ivec, 0);
  decrypt_pair_cbc(in + m, in + m + r, r, out + m, key, ivec, cbc);
  return len;
}

}  // extern "C"
