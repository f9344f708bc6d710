// Square roots modulo a prime: direct formulas for p = 3 mod 4 and
// p = 5 mod 8, Tonelli-Shanks otherwise, and a final check of the root.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Small candidates for a non-square are tried first; random ones after.
constexpr int kFirstRandomCandidate = 22;
constexpr int kLastCandidate = 81;

struct Temps {
  BIGNUM *A, *b, *q, *t, *x, *y;
};

// y = a non-square modulo p (and q = |p|); false with a reason recorded.
bool find_non_square(const Temps &v, const BIGNUM *p, BN_CTX *ctx) {
  if (BN_copy(v.q, p) == nullptr) return false;
  v.q->neg = 0;
  for (int i = 2; i <= kLastCandidate; ++i) {
    if (i < kFirstRandomCandidate) {
      if (!BN_set_word(v.y, static_cast<BN_ULONG>(i))) return false;
    } else {
      if (!BN_priv_rand_ex(v.y, BN_num_bits(p), 0, 0, 0, ctx)) return false;
      if (BN_ucmp(v.y, v.q) >= 0 && !BN_usub(v.y, v.y, v.q)) return false;
      if (BN_is_zero(v.y) && !BN_set_word(v.y, static_cast<BN_ULONG>(i))) return false;
    }
    const int r = BN_kronecker(v.y, v.q, ctx);
    if (r < -1) return false;
    KRVN_RAISE_RETURN_IF(r == 0, ERR_LIB_BN, BN_R_P_IS_NOT_PRIME, false);
    if (r == -1) return true;
  }
  KRVN_RAISE_RETURN(ERR_LIB_BN, BN_R_TOO_MANY_ITERATIONS, false);
}

enum class Outcome { failed, root, zero };

// Tonelli-Shanks for p - 1 = 2^e * q, e > 2; the root goes to ret.
Outcome tonelli_shanks(BIGNUM *ret, const Temps &v, const BIGNUM *p, int e, BN_CTX *ctx) {
  if (!find_non_square(v, p, ctx)) return Outcome::failed;
  if (!BN_rshift(v.q, v.q, e) || !BN_mod_exp(v.y, v.y, v.q, p, ctx)) return Outcome::failed;
  KRVN_RAISE_RETURN_IF(BN_is_one(v.y), ERR_LIB_BN, BN_R_P_IS_NOT_PRIME, Outcome::failed);
  // x = A^((q-1)/2), so that b = A x^2 = A^q and x A is a first guess.
  if (!BN_rshift1(v.t, v.q)) return Outcome::failed;
  if (BN_is_zero(v.t)) {
    if (BN_is_zero(v.A)) return Outcome::zero;
    if (!BN_one(v.x)) return Outcome::failed;
  } else {
    if (!BN_mod_exp(v.x, v.A, v.t, p, ctx)) return Outcome::failed;
    if (BN_is_zero(v.x)) return Outcome::zero;
  }
  if (!BN_mod_sqr(v.b, v.x, p, ctx) || !BN_mod_mul(v.b, v.b, v.A, p, ctx) ||
      !BN_mod_mul(v.x, v.x, v.A, p, ctx))
    return Outcome::failed;
  for (;;) {
    if (BN_is_one(v.b)) return BN_copy(ret, v.x) != nullptr ? Outcome::root : Outcome::failed;
    // The order of b is 2^i.
    if (BN_copy(v.t, v.b) == nullptr) return Outcome::failed;
    int i = 1;
    for (;; ++i) {
      KRVN_RAISE_RETURN_IF(i >= e, ERR_LIB_BN, BN_R_NOT_A_SQUARE, Outcome::failed);
      if (!BN_mod_sqr(v.t, v.t, p, ctx)) return Outcome::failed;
      if (BN_is_one(v.t)) break;
    }
    if (BN_copy(v.t, v.y) == nullptr) return Outcome::failed;
    for (int j = e - i - 1; j > 0; --j)
      if (!BN_mod_sqr(v.t, v.t, p, ctx)) return Outcome::failed;
    if (!BN_mod_sqr(v.y, v.t, p, ctx) || !BN_mod_mul(v.x, v.x, v.t, p, ctx) ||
        !BN_mod_mul(v.b, v.b, v.y, p, ctx))
      return Outcome::failed;
    e = i;
  }
}

BIGNUM *small_result(BIGNUM *in, BN_ULONG w) {
  BIGNUM *ret = in != nullptr ? in : BN_new();
  if (ret == nullptr) return nullptr;
  if (!BN_set_word(ret, w)) {
    if (ret != in) BN_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

extern "C" {

BIGNUM *BN_mod_sqrt(BIGNUM *in, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  if (!BN_is_odd(p) || BN_abs_is_word(p, 1)) {
    if (BN_abs_is_word(p, 2)) return small_result(in, static_cast<BN_ULONG>(BN_is_bit_set(a, 0)));
    KRVN_RAISE_RETURN(ERR_LIB_BN, BN_R_P_IS_NOT_PRIME, nullptr);
  }
  if (BN_is_zero(a) || BN_is_one(a)) return small_result(in, BN_is_one(a) ? 1 : 0);

  BN_CTX_start(ctx);
  Temps v{BN_CTX_get(ctx), BN_CTX_get(ctx), BN_CTX_get(ctx),
          BN_CTX_get(ctx), BN_CTX_get(ctx), BN_CTX_get(ctx)};
  BIGNUM *ret = in != nullptr ? in : BN_new();
  bool ok = false;
  do {
    if (v.y == nullptr || ret == nullptr) break;
    if (!BN_nnmod(v.A, a, p, ctx)) break;
    int e = 1;
    while (!BN_is_bit_set(p, e)) ++e;
    if (e == 1) {
      // p = 3 mod 4: A^((p+1)/4).
      if (!BN_rshift(v.q, p, 2)) break;
      v.q->neg = 0;
      if (!BN_add_word(v.q, 1) || !BN_mod_exp(ret, v.A, v.q, p, ctx)) break;
    } else if (e == 2) {
      // p = 5 mod 8 (Atkin): b = (2A)^((p-5)/8), x = A b (2A b^2 - 1).
      if (!BN_mod_lshift1(v.t, v.A, p, ctx) || !BN_rshift(v.q, p, 3)) break;
      v.q->neg = 0;
      if (!BN_mod_exp(v.b, v.t, v.q, p, ctx) || !BN_mod_sqr(v.y, v.b, p, ctx) ||
          !BN_mod_mul(v.t, v.t, v.y, p, ctx) || !BN_sub_word(v.t, 1) ||
          !BN_mod_mul(v.x, v.A, v.b, p, ctx) || !BN_mod_mul(v.x, v.x, v.t, p, ctx) ||
          BN_copy(ret, v.x) == nullptr)
        break;
    } else {
      const Outcome o = tonelli_shanks(ret, v, p, e, ctx);
      if (o == Outcome::failed) break;
      if (o == Outcome::zero) {
        BN_zero(ret);
        ok = true;
        break;
      }
    }
    // Only a square has a root: check it.
    if (!BN_mod_sqr(v.x, ret, p, ctx)) break;
    if (BN_cmp(v.x, v.A) != 0) {
      ERR_raise(ERR_LIB_BN, BN_R_NOT_A_SQUARE);
      break;
    }
    ok = true;
  } while (false);
  if (!ok && ret != in) BN_clear_free(ret);
  BN_CTX_end(ctx);
  return ok ? ret : nullptr;
}

}  // extern "C"
