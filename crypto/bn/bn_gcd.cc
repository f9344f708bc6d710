// Greatest common divisors (in constant time), modular inverses and the
// coprimality test. The inverse takes the fixed-width binary form
// (bn_inv_consttime.cc) when an operand is secret, else Lehmer's Euclid on
// limbs (bn_inv_euclid.cc), both for moduli of either parity.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

BIGNUM *int_bn_mod_inverse(BIGNUM *in, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx,
                           int *pnoinv) {
  if (BN_is_zero(n) || BN_abs_is_word(n, 1)) {
    if (pnoinv != nullptr) *pnoinv = 1;
    return nullptr;
  }
  if (pnoinv != nullptr) *pnoinv = 0;
  const bool consttime =
      BN_get_flags(a, BN_FLG_CONSTTIME) != 0 || BN_get_flags(n, BN_FLG_CONSTTIME) != 0;

  BN_CTX_start(ctx);
  BIGNUM *A = BN_CTX_get(ctx);
  BIGNUM *B = BN_CTX_get(ctx);
  BIGNUM *R = nullptr;
  BIGNUM *ret = nullptr;
  int got = -1;
  do {
    if (B == nullptr) break;
    R = in != nullptr ? in : BN_new();
    if (R == nullptr) break;
    if (consttime) {
      // Secret operands: fixed-width words from the reduction on.
      got = krvn_bn_mod_inverse_consttime(R, a, n, ctx);
      break;
    }
    if (BN_copy(B, a) == nullptr || BN_copy(A, n) == nullptr) break;
    A->neg = 0;
    if (B->neg != 0 || BN_ucmp(B, A) >= 0) {
      if (!BN_nnmod(R, B, A, ctx) || BN_copy(B, R) == nullptr) break;
    }
    // The whole inversion on limbs; R is the inverse in [0, |n|).
    got = krvn_bn_euclid_inverse(R, B, A, ctx);
  } while (false);
  if (got > 0) {
    ret = R;
  } else if (got == 0 && pnoinv != nullptr) {
    *pnoinv = 1;
  }
  if (ret == nullptr && in == nullptr) BN_free(R);
  BN_CTX_end(ctx);
  return ret;
}

BIGNUM *BN_mod_inverse(BIGNUM *in, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx) {
  BN_CTX *own = nullptr;
  if (ctx == nullptr) {
    ctx = own = BN_CTX_new();
    KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_BN, ERR_R_BN_LIB, nullptr);
  }
  int noinv = 0;
  BIGNUM *ret = int_bn_mod_inverse(in, a, n, ctx, &noinv);
  if (noinv != 0) ERR_raise(ERR_LIB_BN, BN_R_NO_INVERSE);
  BN_CTX_free(own);
  return ret;
}

int BN_are_coprime(BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  // Every value is coprime to +-1, and +-1 to 0, though no inverse exists
  // modulo +-1 or 0.
  if (BN_abs_is_word(b, 1) || (BN_is_zero(b) && BN_abs_is_word(a, 1))) return 1;
  BN_CTX_start(ctx);
  int ret = 0;
  BIGNUM *tmp = BN_CTX_get(ctx);
  if (tmp != nullptr) {
    ERR_set_mark();
    BN_set_flags(a, BN_FLG_CONSTTIME);
    ret = BN_mod_inverse(tmp, a, b, ctx) != nullptr ? 1 : 0;
    ERR_pop_to_mark();
  }
  BN_CTX_end(ctx);
  return ret;
}

int BN_gcd(BIGNUM *r, const BIGNUM *in_a, const BIGNUM *in_b, BN_CTX *ctx) {
  if (BN_is_zero(in_b) || BN_is_zero(in_a)) {
    const BIGNUM *other = BN_is_zero(in_b) ? in_a : in_b;
    const int ok = BN_copy(r, other) != nullptr;
    if (ok) r->neg = 0;
    return ok;
  }
  BN_CTX_start(ctx);
  int ok = 0;
  BIGNUM *temp = BN_CTX_get(ctx);
  BIGNUM *g = BN_CTX_get(ctx);
  do {
    // Doubling both makes them even and non-zero, so the count of shared
    // factors 2 below always ends inside the words in use.
    if (g == nullptr || !BN_lshift1(g, in_b) || !BN_lshift1(r, in_a)) break;
    const int shifts =
        static_cast<int>(bn_shared_trailing_zeros(r->d, g->d, r->dmax < g->dmax ? r->dmax : g->dmax));
    if (!BN_rshift(r, r, shifts) || !BN_rshift(g, g, shifts)) break;
    const int top = 1 + (r->top > g->top ? r->top : g->top);
    if (bn_expand_words(r, top) == nullptr || bn_expand_words(g, top) == nullptr ||
        bn_expand_words(temp, top) == nullptr)
      break;
    BN_consttime_swap((~r->d[0]) & 1, r, g, top);
    const int rlen = BN_num_bits(r), glen = BN_num_bits(g);
    const int m = 4 + 3 * (rlen > glen ? rlen : glen);
    int32_t delta = 1;
    bool failed = false;
    for (int i = 0; i < m && !failed; ++i) {
      const uint32_t g_nonempty = ~(static_cast<uint32_t>(g->top - 1) >> 31) & 1u;
      const uint32_t cond = (static_cast<uint32_t>(-delta) >> 31) & g->d[0] & 1u & g_nonempty;
      const uint32_t cmask = 0u - cond;
      delta = static_cast<int32_t>((cmask & static_cast<uint32_t>(-delta)) |
                                   (~cmask & static_cast<uint32_t>(delta)));
      r->neg ^= static_cast<int32_t>(cond);
      BN_consttime_swap(cond, g, r, top);
      ++delta;
      if (!BN_add(temp, g, r)) {
        failed = true;
        break;
      }
      const uint32_t g_nonempty2 = ~(static_cast<uint32_t>(g->top - 1) >> 31) & 1u;
      BN_consttime_swap(g->d[0] & 1u & g_nonempty2, g, temp, top);
      if (!BN_rshift1(g, g)) failed = true;
    }
    if (failed) break;
    r->neg = 0;
    if (!BN_lshift(r, r, shifts) || !BN_rshift1(r, r)) break;
    ok = 1;
  } while (false);
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
