// Random values: numbers of a given length with top and bottom bits fixed,
// numbers uniformly below a range, and the nonces of DSA and ECDSA derived
// from the private key, the message and fresh random bytes.
#include <cstddef>
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/korvane/rand.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/sha.h"

namespace {

enum class Kind { normal, patterned, priv };

constexpr int kRangeDraws = 100;
constexpr int kNonceRounds = 64;
constexpr int kNonceKeyBytes = 96;
constexpr int kNonceRandomBytes = 64;

// The nonce derivation's secret working bytes, wiped on every way out.
struct NonceScratch {
  unsigned char key[kNonceKeyBytes];
  unsigned char random[kNonceRandomBytes];
  unsigned char digest[SHA512_DIGEST_LENGTH];
  ~NonceScratch() {
    KORVANE_cleanse(digest, sizeof(digest));
    KORVANE_cleanse(random, sizeof(random));
    KORVANE_cleanse(key, sizeof(key));
  }
};

int fill(Kind kind, unsigned char *buf, size_t n, unsigned int strength, BN_CTX *ctx) {
  KRVN_LIB_CTX *libctx = krvn_bn_get_libctx(ctx);
  if (kind == Kind::normal) return RAND_bytes_ex(libctx, buf, n, strength);
  return RAND_priv_bytes_ex(libctx, buf, n, strength);
}

// Long runs of equal, zero and all-ones bytes, which exercise carries and
// normalisation in whatever consumes the value.
int reshape(unsigned char *buf, int bytes, unsigned int strength, BN_CTX *ctx) {
  KRVN_LIB_CTX *libctx = krvn_bn_get_libctx(ctx);
  for (int i = 0; i < bytes; ++i) {
    unsigned char c;
    if (RAND_bytes_ex(libctx, &c, 1, strength) <= 0) return 0;
    if (c >= 128 && i > 0)
      buf[i] = buf[i - 1];
    else if (c < 42)
      buf[i] = 0x00;
    else if (c < 84)
      buf[i] = 0xFF;
  }
  return 1;
}

int bnrand(Kind kind, BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength,
           BN_CTX *ctx) {
  if (bits == 0) {
    KRVN_RAISE_RETURN_IF(top != -1 || bottom != 0, ERR_LIB_BN, BN_R_BITS_TOO_SMALL, 0);
    BN_zero(rnd);
    return 1;
  }
  KRVN_RAISE_RETURN_IF(bits < 0 || (bits == 1 && top > 0), ERR_LIB_BN, BN_R_BITS_TOO_SMALL, 0);
  const int bytes = (bits + 7) / 8;
  const int hb = (bits - 1) % 8;
  const unsigned mask = (0xFFu << (hb + 1)) & 0xFFu;
  krvn::SecretBytes owner(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(bytes))),
                          static_cast<size_t>(bytes));
  unsigned char *buf = owner.get();
  if (buf == nullptr) return 0;

  if (fill(kind, buf, static_cast<size_t>(bytes), strength, ctx) <= 0 ||
      (kind == Kind::patterned && !reshape(buf, bytes, strength, ctx)))
    return 0;
  if (top >= 0) {
    if (top > 0) {
      if (hb == 0) {
        buf[0] = 1;
        buf[1] |= 0x80;
      } else {
        buf[0] |= static_cast<unsigned char>(3u << (hb - 1));
      }
    } else {
      buf[0] |= static_cast<unsigned char>(1u << hb);
    }
  }
  buf[0] &= static_cast<unsigned char>(~mask);
  if (bottom != 0) buf[bytes - 1] |= 1;
  return BN_bin2bn(buf, bytes, rnd) != nullptr;
}

// The checks every range draw starts with. Returns the range's bit length
// when there is drawing to do; 1 when the range is 1 (r is then 0); 0 when
// the arguments are refused, recorded against func.
int range_prelude(BIGNUM *r, const BIGNUM *range, const char *func) {
  if (r == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_BN, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (range->neg != 0 || BN_is_zero(range)) {
    KRVN_RAISE_FOR(func, ERR_LIB_BN, BN_R_INVALID_RANGE);
    return 0;
  }
  const int n = BN_num_bits(range);
  if (n == 1) BN_zero(r);
  return n;
}

int bnrand_range(Kind kind, BIGNUM *r, const BIGNUM *range, unsigned int strength,
                 BN_CTX *ctx) {
  const int n = range_prelude(r, range, __func__);
  if (n <= 1) return n == 1;
  // For range = 100...b one extra bit and up to two subtractions accept at
  // least three draws in four instead of one in two.
  const bool widen = !BN_is_bit_set(range, n - 2) && !BN_is_bit_set(range, n - 3);
  int count = kRangeDraws;
  do {
    if (!bnrand(kind, r, widen ? n + 1 : n, -1, 0, strength, ctx)) return 0;
    if (widen) {
      if (BN_cmp(r, range) >= 0) {
        if (!BN_sub(r, r, range)) return 0;
        if (BN_cmp(r, range) >= 0 && !BN_sub(r, r, range)) return 0;
      }
    }
    KRVN_RAISE_RETURN_IF(--count == 0, ERR_LIB_BN, BN_R_TOO_MANY_ITERATIONS, 0);
  } while (BN_cmp(r, range) >= 0);
  return 1;
}

// SHA-512 over the counter byte, the key block, the message and the fresh
// random bytes.
void nonce_digest(unsigned char *out, unsigned char counter, const unsigned char *key,
                  const unsigned char *message, size_t message_len,
                  const unsigned char *random) {
  SHA512_CTX sha;
  SHA512_Init(&sha);
  SHA512_Update(&sha, &counter, 1);
  SHA512_Update(&sha, key, kNonceKeyBytes);
  if (message_len > 0) SHA512_Update(&sha, message, message_len);
  SHA512_Update(&sha, random, kNonceRandomBytes);
  SHA512_Final(out, &sha);
  KORVANE_cleanse(&sha, sizeof(sha));
}

}  // namespace

extern "C" {

int BN_rand(BIGNUM *rnd, int bits, int top, int bottom) {
  return bnrand(Kind::normal, rnd, bits, top, bottom, 0, nullptr);
}

int BN_pseudo_rand(BIGNUM *rnd, int bits, int top, int bottom) {
  return bnrand(Kind::normal, rnd, bits, top, bottom, 0, nullptr);
}

int BN_pattern_rand(BIGNUM *rnd, int bits, int top, int bottom) {
  return bnrand(Kind::patterned, rnd, bits, top, bottom, 0, nullptr);
}

int BN_priv_rand(BIGNUM *rnd, int bits, int top, int bottom) {
  return bnrand(Kind::priv, rnd, bits, top, bottom, 0, nullptr);
}

int BN_rand_ex(BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength,
               BN_CTX *ctx) {
  return bnrand(Kind::normal, rnd, bits, top, bottom, strength, ctx);
}

int BN_priv_rand_ex(BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength,
                    BN_CTX *ctx) {
  return bnrand(Kind::priv, rnd, bits, top, bottom, strength, ctx);
}

int BN_rand_range(BIGNUM *r, const BIGNUM *range) {
  return bnrand_range(Kind::normal, r, range, 0, nullptr);
}

int BN_pseudo_rand_range(BIGNUM *r, const BIGNUM *range) {
  return bnrand_range(Kind::normal, r, range, 0, nullptr);
}

int BN_priv_rand_range(BIGNUM *r, const BIGNUM *range) {
  return bnrand_range(Kind::priv, r, range, 0, nullptr);
}

int BN_rand_range_ex(BIGNUM *r, const BIGNUM *range, unsigned int strength, BN_CTX *ctx) {
  return bnrand_range(Kind::normal, r, range, strength, ctx);
}

int BN_priv_rand_range_ex(BIGNUM *r, const BIGNUM *range, unsigned int strength,
                          BN_CTX *ctx) {
  return bnrand_range(Kind::priv, r, range, strength, ctx);
}

int krvn_bn_priv_rand_range_fixed_top(BIGNUM *r, const BIGNUM *range, unsigned int strength,
                                      BN_CTX *ctx) {
  const int n = range_prelude(r, range, __func__);
  if (n <= 1) return n == 1;
  BN_set_flags(r, BN_FLG_CONSTTIME);
  int count = kRangeDraws;
  do {
    // The bit above the range's length is always set, so every draw has
    // the same word count until the mask takes it away again.
    if (!bnrand(Kind::priv, r, n + 1, 0, 0, strength, ctx)) return 0;
    KRVN_RAISE_RETURN_IF(--count == 0, ERR_LIB_BN, BN_R_TOO_MANY_ITERATIONS, 0);
    krvn_bn_mask_bits_fixed_top(r, n);
    krvn::ct::classify(r->d, sizeof(BN_ULONG) * static_cast<size_t>(r->top));
    // A refused draw tells nothing of the one kept: the verdict is public.
  } while (krvn::ct::declassify(BN_ucmp(r, range)) >= 0);
  return 1;
}

int krvn_bn_gen_dsa_nonce_fixed_top(BIGNUM *out, const BIGNUM *range, const BIGNUM *priv,
                                    const unsigned char *message, size_t message_len,
                                    BN_CTX *ctx) {
  const int kbytes = BN_num_bytes(range) + 1;
  // A leading 0xFF byte, masked off again, keeps the number's top bits
  // apart from the drawn ones.
  krvn::SecretBytes k_owner(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(kbytes))),
                            static_cast<size_t>(kbytes));
  unsigned char *k = k_owner.get();
  if (k == nullptr) return 0;
  k[0] = 0xFF;
  NonceScratch scratch;
  unsigned char *key = scratch.key;
  unsigned char *random = scratch.random;
  unsigned char *digest = scratch.digest;

  KRVN_RAISE_RETURN_IF(BN_bn2binpad(priv, key, kNonceKeyBytes) < 0, ERR_LIB_BN, BN_R_PRIVATE_KEY_TOO_LARGE, 0);
  for (int round = 0; round < kNonceRounds; ++round) {
    unsigned char counter = 0;
    for (int done_bytes = 1; done_bytes < kbytes; ++counter) {
      if (RAND_priv_bytes_ex(krvn_bn_get_libctx(ctx), random, kNonceRandomBytes, 0) <= 0)
        return 0;
      krvn::ct::classify(random, kNonceRandomBytes);
      nonce_digest(digest, counter, key, message, message_len, random);
      const int take = kbytes - done_bytes < SHA512_DIGEST_LENGTH ? kbytes - done_bytes
                                                                  : SHA512_DIGEST_LENGTH;
      for (int i = 0; i < take; ++i) k[done_bytes + i] = digest[i];
      done_bytes += take;
    }
    if (!krvn_bn_bin2bn_fixed_top(out, k, kbytes)) return 0;
    krvn_bn_mask_bits_fixed_top(out, BN_num_bits(range));
    // As in the range draw, a refused candidate says nothing of the nonce.
    if (krvn::ct::declassify(BN_ucmp(out, range)) < 0) return 1;
  }
  KRVN_RAISE_RETURN(ERR_LIB_BN, ERR_R_INTERNAL_ERROR, 0);
}

int BN_generate_dsa_nonce(BIGNUM *out, const BIGNUM *range, const BIGNUM *priv,
                          const unsigned char *message, size_t message_len, BN_CTX *ctx) {
  const int ok = krvn_bn_gen_dsa_nonce_fixed_top(out, range, priv, message, message_len, ctx);
  bn_correct_top(out);
  return ok;
}

}  // extern "C"
