// RSA prime factors by FIPS 186-4: auxiliary probable primes p1 and p2
// (appendix B.3.6), then the prime p with 2 p1 | p - 1 and p2 | p + 1 from a
// random start between 2^bits / sqrt(2) and 2^bits (appendix C.9). The
// rounds and lengths follow the standard's tables C.2 and C.3.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_prime.h"
#include "include/internal/bn_rsa_primes.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"

namespace {

struct Strength {
  int aux_bits;
  int aux_rounds;
  int max_aux_sum;  // len(p1) + len(p2) must stay below this
  int final_rounds;
};

// Moduli below 2048 bits are refused by the prime-factor search; 0 rounds
// asks the primality test for its own minimum for the length.
Strength strength_for(int nlen) {
  if (nlen >= 4096) return {201, 44, 2030, 4};
  if (nlen >= 3072) return {171, 41, 1518, 4};
  if (nlen >= 2048) return {141, 38, 1007, 5};
  return {0, 0, 0, 0};
}

// ceiling(2^256 / sqrt(2)), least significant word first.
constexpr BN_ULONG kInvSqrt2Words[] = {0x83339916u, 0xED17AC85u, 0x893BA84Cu, 0x1D6F60BAu,
                                       0x754ABE9Fu, 0x597D89B3u, 0xF9DE6484u, 0xB504F333u};
constexpr int kInvSqrt2Bits = 256;

}  // namespace

extern "C" {

int krvn_bn_set_inv_sqrt2(BIGNUM *r) { return bn_set_words(r, kInvSqrt2Words, kInvSqrt2Bits / BN_BITS2); }

int bn_rsa_fips186_4_find_aux_prob_prime(const BIGNUM *Xp1, BIGNUM *p1, BN_CTX *ctx, int rounds,
                                         BN_GENCB *cb) {
  if (BN_copy(p1, Xp1) == nullptr) return 0;
  BN_set_flags(p1, BN_FLG_CONSTTIME);
  // The smallest prime at or above an even start is odd; stepping by two
  // from an even value would never reach it.
  if (!BN_is_odd(p1) && BN_add_word(p1, 1) == 0) return 0;
  for (int i = 1;; ++i) {
    BN_GENCB_call(cb, 0, i);
    const int r = krvn_bn_check_generated_prime(p1, rounds, ctx, cb);
    if (r < 0) return 0;
    if (r > 0) {
      BN_GENCB_call(cb, 2, i);
      return 1;
    }
    if (BN_add_word(p1, 2) == 0) return 0;
  }
}

int krvn_bn_rsa_fips186_4_gen_prob_primes(BIGNUM *p, BIGNUM *Xpout, BIGNUM *p1, BIGNUM *p2,
                                          const BIGNUM *Xp, const BIGNUM *Xp1,
                                          const BIGNUM *Xp2, int nlen, const BIGNUM *e,
                                          BN_CTX *ctx, BN_GENCB *cb) {
  if (p == nullptr || Xpout == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM *own_p1 = p1 == nullptr ? BN_CTX_get(ctx) : nullptr;
  BIGNUM *own_p2 = p2 == nullptr ? BN_CTX_get(ctx) : nullptr;
  BIGNUM *own_Xp1 = Xp1 == nullptr ? BN_CTX_get(ctx) : nullptr;
  BIGNUM *own_Xp2 = Xp2 == nullptr ? BN_CTX_get(ctx) : nullptr;
  BIGNUM *const owned[] = {own_p1, own_p2, own_Xp1, own_Xp2};
  if (p1 == nullptr) p1 = own_p1;
  if (p2 == nullptr) p2 = own_p2;
  const Strength s = strength_for(nlen);
  int ret = 0;
  if (p1 == nullptr || p2 == nullptr) goto end;
  if (s.aux_bits == 0) goto end;
  if (Xp1 == nullptr) {
    if (own_Xp1 == nullptr ||
        BN_priv_rand_ex(own_Xp1, s.aux_bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD, 0, ctx) == 0)
      goto end;
    Xp1 = own_Xp1;
  }
  if (Xp2 == nullptr) {
    if (own_Xp2 == nullptr ||
        BN_priv_rand_ex(own_Xp2, s.aux_bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD, 0, ctx) == 0)
      goto end;
    Xp2 = own_Xp2;
  }
  if (bn_rsa_fips186_4_find_aux_prob_prime(Xp1, p1, ctx, s.aux_rounds, cb) == 0 ||
      bn_rsa_fips186_4_find_aux_prob_prime(Xp2, p2, ctx, s.aux_rounds, cb) == 0)
    goto end;
  if (BN_num_bits(p1) + BN_num_bits(p2) >= s.max_aux_sum) goto end;
  ret = krvn_bn_rsa_fips186_4_derive_prime(p, Xpout, Xp, p1, p2, nlen, e, ctx, cb);
end:
  for (BIGNUM *t : owned)
    if (t != nullptr) BN_clear(t);
  BN_CTX_end(ctx);
  return ret;
}

int krvn_bn_rsa_fips186_4_derive_prime(BIGNUM *Y, BIGNUM *X, const BIGNUM *Xin,
                                       const BIGNUM *r1, const BIGNUM *r2, int nlen,
                                       const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb) {
  const int bits = nlen >> 1;
  BN_CTX_start(ctx);
  BIGNUM *base = BN_CTX_get(ctx);
  BIGNUM *range = BN_CTX_get(ctx);
  BIGNUM *R = BN_CTX_get(ctx);
  BIGNUM *r1r2x2 = BN_CTX_get(ctx);
  BIGNUM *y1 = BN_CTX_get(ctx);
  BIGNUM *r1x2 = BN_CTX_get(ctx);
  int ret = 0;
  if (r1x2 == nullptr) goto end;
  if (Xin != nullptr) {
    if (BN_copy(X, Xin) == nullptr) goto end;
  } else {
    if (bits < kInvSqrt2Bits) goto end;
    // base = 2^bits / sqrt(2) rounded up at the constant's precision,
    // range = 2^bits - base: X is drawn from [base, 2^bits).
    BN_zero(range);
    if (bn_set_words(base, kInvSqrt2Words, kInvSqrt2Bits / BN_BITS2) == 0 ||
        BN_lshift(base, base, bits - kInvSqrt2Bits) == 0 || BN_set_bit(range, bits) == 0 ||
        BN_sub(range, range, base) == 0)
      goto end;
  }
  // R is 1 modulo 2 r1 and -1 modulo r2.
  if (BN_lshift1(r1x2, r1) == 0 || krvn_bn_rsa_crt_residue(R, r1r2x2, r1x2, r2, ctx) == 0)
    goto end;
  {
    const int imax = 20 * bits;
    const int rounds = strength_for(nlen).final_rounds;
    for (;;) {
      if (Xin == nullptr && (BN_priv_rand_range_ex(X, range, 0, ctx) == 0 ||
                             BN_add(X, X, base) == 0))
        goto end;
      // Y = X + ((R - X) mod 2 r1 r2), the first value >= X of R's class.
      if (BN_mod_sub(Y, R, X, r1r2x2, ctx) == 0 || BN_add(Y, Y, X) == 0) goto end;
      for (int i = 0;;) {
        if (BN_num_bits(Y) > bits) {
          if (Xin != nullptr) goto end;
          break;  // a fresh start
        }
        BN_GENCB_call(cb, 0, 2);
        if (BN_copy(y1, Y) == nullptr || BN_sub_word(y1, 1) == 0) goto end;
        if (BN_are_coprime(y1, e, ctx)) {
          const int r = krvn_bn_check_generated_prime(Y, rounds, ctx, cb);
          if (r > 0) {
            BN_GENCB_call(cb, 3, 0);
            ret = 1;
            goto end;
          }
          if (r < 0) goto end;
        }
        if (++i >= imax) {
          ERR_raise(ERR_LIB_BN, BN_R_NO_PRIME_CANDIDATE);
          goto end;
        }
        if (BN_add(Y, Y, r1r2x2) == 0) goto end;
      }
    }
  }
end:
  if (y1 != nullptr) BN_clear(y1);
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
