// Powers of a one-word base: most multiplications by the base are word
// products, and only when a word would overflow is the partial product
// folded into the Montgomery accumulator.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

struct WordPower {
  BIGNUM *r;  // accumulator, in Montgomery form once folded into
  BIGNUM *t;  // scratch of the reduction
  const BIGNUM *m;
  BN_MONT_CTX *mont;
  BN_CTX *ctx;
  bool r_is_one = true;

  // r = r * w (mod m); Montgomery form times a plain word stays in that form.
  bool fold(BN_ULONG w) {
    if (r_is_one) {
      if (!BN_set_word(r, w) || !BN_to_montgomery(r, r, mont, ctx)) return false;
      r_is_one = false;
      return true;
    }
    if (!BN_mul_word(r, w) || !BN_div(nullptr, t, r, m, ctx)) return false;
    BIGNUM *swap = r;
    r = t;
    t = swap;
    return true;
  }
};

}  // namespace

extern "C" {

int BN_mod_exp_mont_word(BIGNUM *rr, BN_ULONG a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx,
                         BN_MONT_CTX *in_mont) {
  KRVN_RAISE_RETURN_IF(
      BN_get_flags(p, BN_FLG_CONSTTIME) != 0 || BN_get_flags(m, BN_FLG_CONSTTIME) != 0,
      ERR_LIB_BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  KRVN_RAISE_RETURN_IF(!BN_is_odd(m), ERR_LIB_BN, BN_R_CALLED_WITH_EVEN_MODULUS, 0);
  if (m->top == 1) a %= m->d[0];
  const int bits = BN_num_bits(p);
  if (bits == 0) {
    if (BN_abs_is_word(m, 1)) {
      BN_zero(rr);
      return 1;
    }
    return BN_one(rr);
  }
  if (a == 0) {
    BN_zero(rr);
    return 1;
  }

  BN_CTX_start(ctx);
  int ok = 0;
  BN_MONT_CTX *mont = in_mont;
  WordPower acc{BN_CTX_get(ctx), BN_CTX_get(ctx), m, nullptr, ctx};
  do {
    if (acc.r == nullptr || acc.t == nullptr) break;
    if (mont == nullptr) {
      mont = BN_MONT_CTX_new();
      if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) break;
    }
    acc.mont = mont;
    BN_ULONG w = a;
    bool failed = false;
    for (int b = bits - 2; b >= 0 && !failed; --b) {
      BN_ULONG next = w * w;
      if (next / w != w) {
        failed = !acc.fold(w);
        next = 1;
      }
      w = next;
      if (!failed && !acc.r_is_one) failed = !BN_mod_mul_montgomery(acc.r, acc.r, acc.r, mont, ctx);
      if (!failed && BN_is_bit_set(p, b)) {
        next = w * a;
        if (next / a != w) {
          failed = !acc.fold(w);
          next = a;
        }
        w = next;
      }
    }
    if (failed) break;
    if (w != 1 && !acc.fold(w)) break;
    if (acc.r_is_one) {
      if (!BN_one(rr)) break;
    } else if (!BN_from_montgomery(rr, acc.r, mont, ctx)) {
      break;
    }
    ok = 1;
  } while (false);
  if (in_mont == nullptr) BN_MONT_CTX_free(mont);
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
