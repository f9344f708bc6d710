// The double power a1^p1 * a2^p2 mod m: one scan over the longer exponent
// with an independent sliding window for each, sharing the squarings.
#include <cstdint>

#include "crypto/bn/bn_exp_local.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// The two exponents are scanned together from the top bit of the longer one, and a single running
// product r is squared once per bit for both. Each Window keeps one exponent, its table of odd
// powers and the window currently open. A window opens at a set bit, and its power is multiplied
// in when the scan reaches its lowest bit. Both tables must be in Montgomery form before the scan
// starts.
int mont_product(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, void *arg, BN_CTX *ctx) {
  return BN_mod_mul_montgomery(r, a, b, static_cast<BN_MONT_CTX *>(arg), ctx);
}

struct Window {
  const BIGNUM *p;
  int width;
  BIGNUM *val[krvn::bn::kMaxWindowTable];
  int value = 0;  // 0: no window open
  int bottom = 0;

  // Opens the window whose top bit is bit b (which is set).
  void open(int b) {
    // Near the end of the exponent i can start below zero (b = 1 with width 4 gives -2), so the
    // loop relies on BN_is_bit_set reporting such bits as clear. It stops at b at the latest. For
    // bits 1010 at positions 6 to 3, bottom becomes 4 and value 5.
    int i = b - width + 1;
    while (!BN_is_bit_set(p, i)) ++i;
    bottom = i;
    value = 1;
    for (i = b - 1; i >= bottom; --i) value = (value << 1) | BN_is_bit_set(p, i);
  }
};

}  // namespace

extern "C" {

int BN_mod_exp2_mont(BIGNUM *rr, const BIGNUM *a1, const BIGNUM *p1, const BIGNUM *a2,
                     const BIGNUM *p2, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont) {
  KRVN_RAISE_RETURN_IF(!BN_is_odd(m), ERR_LIB_BN, BN_R_CALLED_WITH_EVEN_MODULUS, 0);
  const int bits1 = BN_num_bits(p1), bits2 = BN_num_bits(p2);
  if (bits1 == 0 && bits2 == 0) return BN_one(rr);
  const int bits = bits1 > bits2 ? bits1 : bits2;

  BN_CTX_start(ctx);
  int ok = 0;
  BN_MONT_CTX *mont = in_mont;
  Window win[2];
  win[0].p = p1;
  win[1].p = p2;
  win[0].width = krvn::bn::sliding_window_bits(bits1);
  win[1].width = krvn::bn::sliding_window_bits(bits2);
  const BIGNUM *base[2] = {a1, a2};
  BIGNUM *r = BN_CTX_get(ctx);
  win[0].val[0] = BN_CTX_get(ctx);
  win[1].val[0] = BN_CTX_get(ctx);
  do {
    // Once a get fails, later gets in the frame fail too, so testing the last one also covers
    // win[0].val[0].
    if (r == nullptr || win[1].val[0] == nullptr) break;
    if (mont == nullptr) {
      mont = BN_MONT_CTX_new();
      if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) break;
    }
    const krvn::bn::Product prod{mont_product, mont};
    bool failed = false, zero = false;
    for (int k = 0; k < 2 && !failed && !zero; ++k) {
      const BIGNUM *ai = base[k];
      BIGNUM *v0 = win[k].val[0];
      if (ai->neg != 0 || BN_ucmp(ai, m) >= 0) {
        // The non-negative residue: a negative base must not lead to a
        // result outside [0, m).
        if (!BN_nnmod(v0, ai, m, ctx)) {
          failed = true;
          break;
        }
        ai = v0;
      }
      if (BN_is_zero(ai)) {
        zero = true;
        break;
      }
      failed = !BN_to_montgomery(v0, ai, mont, ctx) ||
               !krvn::bn::odd_powers(win[k].val, win[k].width, prod, ctx);
    }
    if (failed) break;
    if (zero) {
      BN_zero(rr);
      ok = 1;
      break;
    }
    if (!BN_to_montgomery(r, BN_value_one(), mont, ctx)) break;
    bool r_is_one = true;
    for (int b = bits - 1; b >= 0 && !failed; --b) {
      if (!r_is_one && !BN_mod_mul_montgomery(r, r, r, mont, ctx)) failed = true;
      for (Window &w : win)
        if (w.value == 0 && BN_is_bit_set(w.p, b)) w.open(b);
      for (Window &w : win) {
        // The power waits until b equals bottom, so the squarings still to come give it the right
        // weight: value 5 with bottom 4 contributes 5 * 16 to the exponent. A window of one bit
        // opens and closes in the same round.
        if (failed || w.value == 0 || w.bottom != b) continue;
        failed = !BN_mod_mul_montgomery(r, r, w.val[w.value >> 1], mont, ctx);
        w.value = 0;
        r_is_one = false;
      }
    }
    if (failed) break;
    if (!BN_from_montgomery(rr, r, mont, ctx)) break;
    ok = 1;
  } while (false);
  // Only a context made here is freed; one passed in stays with the caller.
  if (in_mont == nullptr) BN_MONT_CTX_free(mont);
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
