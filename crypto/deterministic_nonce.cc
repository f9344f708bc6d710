// RFC 6979 nonces. The private value and the reduced hash seed the
// "HMAC-DRBG-KDF" derivation; candidates are drawn until one lies in
// 1..q-1, each turned into a number without branching on its bytes: the
// number keeps the width of four 0xFF bytes ahead of the candidate, and the
// mask and shift that follow do not normalise it.
#include "include/internal/deterministic_nonce.h"

#include <cstring>

#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/hpke_util.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

constexpr size_t kPrefix = 4;

// int2octets: x big-endian, zero-padded to rlen bytes.
int int2octets(unsigned char *out, const BIGNUM *x, size_t rlen) {
  return BN_bn2binpad(x, out, static_cast<int>(rlen)) == static_cast<int>(rlen) ? 1 : 0;
}

// bits2int: the leftmost qlen bits of the bytes.
int bits2int(BIGNUM *out, int qlen, const unsigned char *in, size_t inlen) {
  if (BN_bin2bn(in, static_cast<int>(inlen), out) == nullptr) return 0;
  const int blen = static_cast<int>(inlen) * 8;
  return blen > qlen ? BN_rshift(out, out, blen - qlen) : 1;
}

// bits2octets: bits2int reduced once below q (it is below 2^qlen), then
// int2octets.
int bits2octets(unsigned char *out, const BIGNUM *q, int qlen, size_t rlen, const unsigned char *in, size_t inlen) {
  BIGNUM *z = BN_new();
  int ok = z != nullptr && bits2int(z, qlen, in, inlen) != 0;
  if (ok && BN_cmp(z, q) >= 0) ok = BN_usub(z, z, q);
  ok = ok && int2octets(out, z, rlen) != 0;
  BN_clear_free(z);
  return ok ? 1 : 0;
}

EVP_KDF_CTX *seeded_kdf(const char *mdname, KRVN_LIB_CTX *libctx, const char *propq, unsigned char *entropy,
                        unsigned char *nonce, size_t rlen) {
  EVP_KDF_CTX *ctx = krvn_kdf_ctx_create("HMAC-DRBG-KDF", mdname, libctx, propq);
  if (ctx == nullptr) return nullptr;
  KRVN_PARAM params[3];
  params[0] = KRVN_PARAM_construct_octet_string("entropy", entropy, rlen);
  params[1] = KRVN_PARAM_construct_octet_string("nonce", nonce, rlen);
  params[2] = KRVN_PARAM_construct_end();
  if (EVP_KDF_CTX_set_params(ctx, params) <= 0) {
    EVP_KDF_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

extern "C" {

int krvn_gen_deterministic_nonce_rfc6979(BIGNUM *out, const BIGNUM *q, const BIGNUM *priv,
                                         const unsigned char *hm, size_t hmlen, const char *mdname,
                                         KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn_gen_deterministic_nonce_rfc6979_nth(out, q, priv, hm, hmlen, mdname, libctx, propq, 0);
}

int krvn_gen_deterministic_nonce_rfc6979_nth(BIGNUM *out, const BIGNUM *q, const BIGNUM *priv,
                                             const unsigned char *hm, size_t hmlen, const char *mdname,
                                             KRVN_LIB_CTX *libctx, const char *propq, size_t skip) {
  const int qlen = q != nullptr ? BN_num_bits(q) : 0;
  if (out == nullptr || qlen == 0) return 0;
  const size_t rlen = (static_cast<size_t>(qlen) + 7) / 8;
  const size_t total = kPrefix + 3 * rlen;
  auto *block = static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(total)));
  if (block == nullptr) return 0;
  unsigned char *T = block + kPrefix, *nonce = T + rlen, *entropy = nonce + rlen;
  std::memset(block, 0xFF, kPrefix);

  int ok = int2octets(entropy, priv, rlen) != 0 && bits2octets(nonce, q, qlen, rlen, hm, hmlen) != 0;
  EVP_KDF_CTX *kdf = ok ? seeded_kdf(mdname, libctx, propq, entropy, nonce, rlen) : nullptr;
  ok = kdf != nullptr;
  const int extra = static_cast<int>(8 * rlen) - qlen;
  while (ok) {
    ok = EVP_KDF_derive(kdf, T, rlen, nullptr) > 0 &&
         krvn_bn_bin2bn_fixed_top(out, block, static_cast<int>(kPrefix + rlen)) != 0;
    if (!ok) break;
    ok = krvn_bn_mask_bits_fixed_top(out, static_cast<int>(8 * rlen)) != 0 &&
         (extra <= 0 || bn_rshift_fixed_top(out, out, extra) != 0);
    // Whether a candidate is refused says nothing of the one taken: only
    // that verdict, computed on every word, is public.
    const int taken = (krvn_bn_is_word_fixed_top(out, 0) | krvn_bn_is_word_fixed_top(out, 1) |
                       static_cast<int>(static_cast<unsigned>(~BN_ucmp(out, q)) >> 31)) ^
                      1;
    if (ok && krvn::ct::declassify(taken) != 0) {
      if (skip == 0) break;
      --skip;
    }
  }
  EVP_KDF_CTX_free(kdf);
  KRVN_clear_free(block, total);
  return ok ? 1 : 0;
}

}  // extern "C"
