// RSA keys the ANSI X9.31 way: primes derived from auxiliary random values,
// then the private exponent and CRT values from them.
#include "include/internal/bignum.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"

namespace {

// Stores a fresh number in the key's field before it is computed, so that a
// failure leaves whatever was already done in the key.
BIGNUM *fresh(BIGNUM **field) {
  BN_clear_free(*field);
  *field = BN_new();
  return *field;
}

// d, dP, dQ and qInv from p, q and e; r1 = p - 1, r2 = q - 1, lcm their
// least common multiple, all at the widths the primes' word count sets.
// They are secret: every step runs in constant time, and d takes its own
// length only once dP and dQ are read from it.
int private_values(RSA *rsa, BIGNUM *lcm, BIGNUM *r1, BIGNUM *r2) {
  BN_CTX *ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_set_flags(lcm, BN_FLG_CONSTTIME);
  BIGNUM *p = BN_dup(rsa->p);
  int ok = p != nullptr;
  if (ok) BN_set_flags(p, BN_FLG_CONSTTIME);
  ok = ok && fresh(&rsa->d) != nullptr && krvn_bn_mod_inverse_fixed_top(rsa->d, rsa->e, lcm, ctx);
  ok = ok && fresh(&rsa->dmp1) != nullptr && fresh(&rsa->dmq1) != nullptr &&
       krvn_rsa_crt_exponents(rsa->dmp1, rsa->dmq1, rsa->d, r1, r2, ctx);
  if (rsa->d != nullptr) krvn_bn_correct_top_public_length(rsa->d);
  ok = ok && fresh(&rsa->iqmp) != nullptr && BN_mod_inverse(rsa->iqmp, rsa->q, p, ctx) != nullptr;
  BN_clear_free(p);
  BN_CTX_free(ctx);
  return ok ? 1 : 0;
}

}  // namespace

extern "C" int RSA_X931_derive_ex(RSA *rsa, BIGNUM *p1, BIGNUM *p2, BIGNUM *q1, BIGNUM *q2, const BIGNUM *Xp1,
                                  const BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *Xq1, const BIGNUM *Xq2,
                                  const BIGNUM *Xq, const BIGNUM *e, BN_GENCB *cb) {
  if (rsa == nullptr) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(rsa->libctx);
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM *r0 = BN_CTX_get(ctx);
  BIGNUM *r1 = BN_CTX_get(ctx);
  BIGNUM *r2 = BN_CTX_get(ctx);
  BIGNUM *r3 = BN_CTX_get(ctx);
  BIGNUM *lcm = BN_CTX_get(ctx);
  int ret = 0;
  if (lcm == nullptr) goto done;
  if (rsa->e == nullptr) {
    rsa->e = e != nullptr ? BN_dup(e) : nullptr;
    if (rsa->e == nullptr) goto done;
  }
  e = rsa->e;
  if (Xp != nullptr && rsa->p == nullptr) {
    rsa->p = BN_new();
    if (rsa->p == nullptr || !BN_X931_derive_prime_ex(rsa->p, p1, p2, Xp, Xp1, Xp2, e, ctx, cb)) goto done;
  }
  if (Xq != nullptr && rsa->q == nullptr) {
    rsa->q = BN_new();
    if (rsa->q == nullptr || !BN_X931_derive_prime_ex(rsa->q, q1, q2, Xq, Xq1, Xq2, e, ctx, cb)) goto done;
  }
  // Only some of the values were asked for: the key stays partial.
  if (rsa->p == nullptr || rsa->q == nullptr) {
    ret = 2;
    goto done;
  }
  if (fresh(&rsa->n) == nullptr || !krvn_bn_mul_consttime_fixed_top(rsa->n, rsa->p, rsa->q)) goto done;
  krvn_bn_publish(rsa->n);
  // r0 = (p - 1)(q - 1), r3 their gcd.
  if (krvn_rsa_get_lcm_fixed_top(ctx, rsa->p, rsa->q, lcm, r3, r1, r2, r0) != 1) goto done;
  if (!private_values(rsa, lcm, r1, r2)) goto done;
  ++rsa->dirty_cnt;
  ret = 1;
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ret;
}

extern "C" int RSA_X931_generate_key_ex(RSA *rsa, int bits, const BIGNUM *e, BN_GENCB *cb) {
  if (rsa == nullptr || e == nullptr) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(rsa->libctx);
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM *xp = BN_CTX_get(ctx);
  BIGNUM *xq = BN_CTX_get(ctx);
  int ok = xq != nullptr && BN_X931_generate_Xpq(xp, xq, bits, ctx);
  ok = ok && fresh(&rsa->p) != nullptr && fresh(&rsa->q) != nullptr;
  ok = ok && BN_X931_generate_prime_ex(rsa->p, nullptr, nullptr, nullptr, nullptr, xp, e, ctx, cb) &&
       BN_X931_generate_prime_ex(rsa->q, nullptr, nullptr, nullptr, nullptr, xq, e, ctx, cb);
  ok = ok && RSA_X931_derive_ex(rsa, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, e, cb) == 1;
  if (ok) ++rsa->dirty_cnt;
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok ? 1 : 0;
}
