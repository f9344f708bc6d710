// RSA prime factors by the ANSI X9.31 rules: two auxiliary primes found
// above their starting values fix p modulo p1 * p2 so that p1 divides p - 1
// and p2 divides p + 1, and p is searched upwards in steps of that product.
// The progress reports here cannot abort; only the primality tests consult
// the callback.
#include "include/internal/bn_rsa_primes.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"

namespace {

// Auxiliary primes are drawn this long, the starting values of p and q at
// least this much apart (in bits below their length).
constexpr int kAuxBits = 101;
constexpr int kXpqMinGapBelow = 100;
constexpr int kXpqDraws = 1000;

}  // namespace

extern "C" {

int krvn_bn_rsa_crt_residue(BIGNUM *R, BIGNUM *m1m2, const BIGNUM *m1, const BIGNUM *m2,
                            BN_CTX *ctx) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *t = frame.get();
  const int ok = t != nullptr && BN_mod_inverse(R, m2, m1, ctx) != nullptr &&
                 BN_mul(R, R, m2, ctx) != 0 && BN_mod_inverse(t, m1, m2, ctx) != nullptr &&
                 BN_mul(t, t, m1, ctx) != 0 && BN_sub(R, R, t) != 0 &&
                 BN_mul(m1m2, m1, m2, ctx) != 0 &&
                 (!BN_is_negative(R) || BN_add(R, R, m1m2) != 0);
  return ok ? 1 : 0;
}

int bn_x931_derive_pi(BIGNUM *pi, const BIGNUM *Xpi, BN_CTX *ctx, BN_GENCB *cb) {
  if (BN_copy(pi, Xpi) == nullptr) return 0;
  if (!BN_is_odd(pi) && BN_add_word(pi, 1) == 0) return 0;
  for (int i = 1;; ++i) {
    BN_GENCB_call(cb, 0, i);
    const int r = BN_check_prime(pi, ctx, cb);
    if (r < 0) return 0;
    if (r == 1) {
      BN_GENCB_call(cb, 2, i);
      return 1;
    }
    if (BN_add_word(pi, 2) == 0) return 0;
  }
}

int BN_X931_derive_prime_ex(BIGNUM *p, BIGNUM *p1, BIGNUM *p2, const BIGNUM *Xp,
                            const BIGNUM *Xp1, const BIGNUM *Xp2, const BIGNUM *e, BN_CTX *ctx,
                            BN_GENCB *cb) {
  if (!BN_is_odd(e)) return 0;
  krvn::BnCtxScope frame(ctx);
  if (p1 == nullptr) p1 = frame.get();
  if (p2 == nullptr) p2 = frame.get();
  BIGNUM *t = frame.get();
  BIGNUM *p1p2 = frame.get();
  BIGNUM *pm1 = frame.get();
  if (pm1 == nullptr || p1 == nullptr || p2 == nullptr) return 0;
  if (bn_x931_derive_pi(p1, Xp1, ctx, cb) == 0 || bn_x931_derive_pi(p2, Xp2, ctx, cb) == 0) return 0;
  // p1 divides every p - 1 of the search, so an e sharing a factor with p1
  // would keep it running for ever.
  if (BN_gcd(t, p1, e, ctx) == 0 || !BN_is_one(t)) return 0;
  // p starts at the first value >= Xp that is 1 modulo p1 and -1 modulo p2.
  if (krvn_bn_rsa_crt_residue(p, p1p2, p1, p2, ctx) == 0 ||
      BN_mod_sub(p, p, Xp, p1p2, ctx) == 0 || BN_add(p, p, Xp) == 0)
    return 0;
  for (;;) {
    BN_GENCB_call(cb, 0, 1);
    if (BN_copy(pm1, p) == nullptr || BN_sub_word(pm1, 1) == 0) return 0;
    if (BN_gcd(t, pm1, e, ctx) == 0) return 0;
    if (BN_is_one(t)) {
      const int r = BN_check_prime(p, ctx, cb);
      if (r < 0) return 0;
      if (r == 1) break;
    }
    if (BN_add(p, p, p1p2) == 0) return 0;
  }
  BN_GENCB_call(cb, 3, 0);
  return 1;
}

int BN_X931_generate_Xpq(BIGNUM *Xp, BIGNUM *Xq, int nbits, BN_CTX *ctx) {
  if (nbits < 1024 || nbits % 256 != 0) return 0;
  const int half = nbits / 2;
  if (BN_priv_rand_ex(Xp, half, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY, 0, ctx) == 0) return 0;
  krvn::BnCtxScope frame(ctx);
  BIGNUM *t = frame.get();
  for (int i = 0; t != nullptr && i < kXpqDraws; ++i) {
    if (BN_priv_rand_ex(Xq, half, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY, 0, ctx) == 0) return 0;
    if (BN_sub(t, Xp, Xq) == 0) return 0;
    if (BN_num_bits(t) > half - kXpqMinGapBelow) return 1;
  }
  return 0;
}

int BN_X931_generate_prime_ex(BIGNUM *p, BIGNUM *p1, BIGNUM *p2, BIGNUM *Xp1, BIGNUM *Xp2,
                              const BIGNUM *Xp, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb) {
  krvn::BnCtxScope frame(ctx);
  if (Xp1 == nullptr) Xp1 = frame.get();
  if (Xp2 == nullptr) Xp2 = frame.get();
  if (Xp1 == nullptr || Xp2 == nullptr ||
      BN_priv_rand_ex(Xp1, kAuxBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY, 0, ctx) == 0 ||
      BN_priv_rand_ex(Xp2, kAuxBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY, 0, ctx) == 0)
    return 0;
  return BN_X931_derive_prime_ex(p, p1, p2, Xp, Xp1, Xp2, e, ctx, cb);
}

}  // extern "C"
