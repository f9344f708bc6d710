// Powers: the plain power, the method chooser, the sliding-window modular
// methods (Montgomery, reciprocal, plain modular products) and the scan they
// share.
#include <cstdint>

#include "crypto/bn/bn_exp_local.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace krvn::bn {

// BN_mod_exp picks a method from the modulus, the base and the flags. The modular methods bring
// the base into the form their multiplication works on, wrap that multiplication in a Product, and
// then share the same steps: choose a window width, build the table of odd powers, scan the
// exponent from its top bit. Before the scan the result must hold 1 in that same form, and the
// Montgomery method converts back once at the end. The shared scan branches on exponent bits,
// which is why the reciprocal and simple methods refuse operands flagged constant-time.
int sliding_window_bits(int bits) {
  if (bits > 671) return 6;
  if (bits >= 240) return 5;
  if (bits >= 80) return 4;
  if (bits >= 24) return 3;
  return 1;
}

// Fills val[i] with val[0]^(2i+1) by multiplying repeatedly by the square d. Width 4 gives 8
// entries, the powers 1, 3, 5 up to 15. The caller must have set val[0] and must keep its ctx
// frame open while the table is in use, since the entries are temporaries of that frame.
int odd_powers(BIGNUM **val, int window, const Product &prod, BN_CTX *ctx) {
  if (window <= 1) return 1;
  BIGNUM *d = BN_CTX_get(ctx);
  if (d == nullptr || !prod.mul(d, val[0], val[0], prod.arg, ctx)) return 0;
  const int n = 1 << (window - 1);
  for (int i = 1; i < n; ++i) {
    val[i] = BN_CTX_get(ctx);
    if (val[i] == nullptr || !prod.mul(val[i], val[i - 1], d, prod.arg, ctx)) return 0;
  }
  return 1;
}

namespace {

// Bit i of p, 0 <= i < BN_num_bits(p): read in place, once per bit of the
// scan.
inline bool exponent_bit(const BIGNUM *p, int i) { return ((p->d[i / BN_BITS2] >> (i % BN_BITS2)) & 1u) != 0; }

}  // namespace

int sliding_scan(BIGNUM *r, const BIGNUM *p, int window, BIGNUM *const *val,
                 const Product &prod, BN_CTX *ctx) {
  int wstart = BN_num_bits(p) - 1;
  // While start is true r is still 1, so squaring it would be wasted work.
  bool start = true;
  while (wstart >= 0) {
    if (!exponent_bit(p, wstart)) {
      if (!start && !prod.mul(r, r, r, prod.arg, ctx)) return 0;
      if (wstart == 0) break;
      --wstart;
      continue;
    }
    // The longest window of at most `window` bits that ends in a set bit.
    int wvalue = 1, wend = 0;
    // Clear bits are taken in only once a later set bit closes the window. For bits 10010 and
    // width 5, the set bit at i = 3 gives wvalue = 1 << 3 | 1 = 9 and wend = 3; the last 0 is left
    // to the next round.
    for (int i = 1; i < window; ++i) {
      if (wstart - i < 0) break;
      if (exponent_bit(p, wstart - i)) {
        wvalue = (wvalue << (i - wend)) | 1;
        wend = i;
      }
    }
    if (!start) {
      // One squaring for each of the wend + 1 bits in the window makes room for its value in the
      // exponent built so far.
      for (int i = 0; i <= wend; ++i)
        if (!prod.mul(r, r, r, prod.arg, ctx)) return 0;
    }
    // wvalue is odd because the window ends in a set bit, so halving it gives the table index: 9
    // becomes 4, and val[4] is the ninth power.
    if (!prod.mul(r, r, val[wvalue >> 1], prod.arg, ctx)) return 0;
    wstart -= wend + 1;
    start = false;
  }
  return 1;
}

}  // namespace krvn::bn

namespace {

using krvn::bn::Product;

int mont_product(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, void *arg, BN_CTX *ctx) {
  return bn_mul_mont_fixed_top(r, a, b, static_cast<BN_MONT_CTX *>(arg), ctx);
}

int recp_product(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, void *arg, BN_CTX *ctx) {
  return BN_mod_mul_reciprocal(r, a, b, static_cast<BN_RECP_CTX *>(arg), ctx);
}

int plain_product(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, void *arg, BN_CTX *ctx) {
  return BN_mod_mul(r, a, b, static_cast<const BIGNUM *>(arg), ctx);
}

bool any_consttime(const BIGNUM *a, const BIGNUM *b, const BIGNUM *c) {
  return BN_get_flags(a, BN_FLG_CONSTTIME) != 0 || BN_get_flags(b, BN_FLG_CONSTTIME) != 0 ||
         (c != nullptr && BN_get_flags(c, BN_FLG_CONSTTIME) != 0);
}

// x^0: 0 in the ring of one element, else 1.
int power_zero(BIGNUM *r, const BIGNUM *m) {
  if (BN_abs_is_word(m, 1)) {
    BN_zero(r);
    return 1;
  }
  return BN_one(r);
}

// The scan on plain residues shared by the reciprocal and simple methods;
// base_mod is reduced into val[0] first.
int residue_power(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                  const Product &prod, BN_CTX *ctx) {
  BIGNUM *val[krvn::bn::kMaxWindowTable];
  const int window = krvn::bn::sliding_window_bits(BN_num_bits(p));
  val[0] = BN_CTX_get(ctx);
  if (val[0] == nullptr || !BN_nnmod(val[0], a, m, ctx)) return 0;
  // Callers have already dealt with a zero exponent, so a zero residue can only give 0.
  if (BN_is_zero(val[0])) {
    BN_zero(r);
    return 1;
  }
  if (!krvn::bn::odd_powers(val, window, prod, ctx)) return 0;
  // r is set to 1 before the scan reads the exponent, so an exponent sharing its record with r has
  // to be copied first.
  if (r == p) {
    BIGNUM *pc = BN_CTX_get(ctx);
    if (pc == nullptr || BN_copy(pc, p) == nullptr) return 0;
    p = pc;
  }
  if (!BN_one(r)) return 0;
  return krvn::bn::sliding_scan(r, p, window, val, prod, ctx);
}

}  // namespace

extern "C" {

int BN_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(any_consttime(a, p, nullptr), ERR_LIB_BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  krvn::BnCtxScope frame(ctx);
  // r is written while a and p are still needed, so when it is one of them the product is built in
  // a temporary.
  BIGNUM *rr = (r == a || r == p) ? frame.get() : r;
  BIGNUM *v = frame.get();
  if (rr == nullptr || v == nullptr || BN_copy(v, a) == nullptr) return 0;
  const int bits = BN_num_bits(p);
  if (BN_is_odd(p)) {
    if (BN_copy(rr, a) == nullptr) return 0;
  } else if (!BN_one(rr)) {
    return 0;
  }
  // v holds a^(2^i) after the squaring, and rr collects those whose bit is set. For p = 6, rr
  // starts at 1, becomes a^2 at i = 1 and a^2 * a^4 = a^6 at i = 2.
  for (int i = 1; i < bits; ++i) {
    if (!BN_sqr(v, v, ctx)) return 0;
    if (BN_is_bit_set(p, i) && !BN_mul(rr, rr, v, ctx)) return 0;
  }
  if (r != rr && BN_copy(r, rr) == nullptr) return 0;
  return 1;
}

int BN_mod_exp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx) {
  // Montgomery multiplication needs an odd modulus, so even ones take the reciprocal method, which
  // fails if an operand is flagged constant-time.
  if (!BN_is_odd(m)) return BN_mod_exp_recp(r, a, p, m, ctx);
  if (a->top == 1 && a->neg == 0 && !any_consttime(p, a, m))
    return BN_mod_exp_mont_word(r, a->d[0], p, m, ctx, nullptr);
  return BN_mod_exp_mont(r, a, p, m, ctx, nullptr);
}

int BN_mod_exp_mont(BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx,
                    BN_MONT_CTX *in_mont) {
  KRVN_RAISE_RETURN_IF(!BN_is_odd(m), ERR_LIB_BN, BN_R_CALLED_WITH_EVEN_MODULUS, 0);
  // bn_mod_exp_mont_fixed_top hands moduli above this same limit back to this function. The two
  // tests must agree, or the functions would call each other without end.
  if (m->top <= kBnConstTimeMaxWords && any_consttime(p, a, m))
    return BN_mod_exp_mont_consttime(rr, a, p, m, ctx, in_mont);
  if (BN_num_bits(p) == 0) return power_zero(rr, m);

  krvn::BnCtxScope frame(ctx);
  // A Montgomery context made here lives only for this call.
  krvn::Owned<BN_MONT_CTX, BN_MONT_CTX_free> own_mont;
  BN_MONT_CTX *mont = in_mont;
  BIGNUM *val[krvn::bn::kMaxWindowTable];
  BIGNUM *r = frame.get();
  val[0] = frame.get();
  if (r == nullptr || val[0] == nullptr) return 0;
  if (mont == nullptr) {
    own_mont.reset(BN_MONT_CTX_new());
    mont = own_mont.get();
    if (mont == nullptr || !BN_MONT_CTX_set(mont, m, ctx)) return 0;
  }
  const BIGNUM *base = a;
  // A base already in [0, m) skips this division.
  if (a->neg != 0 || BN_ucmp(a, m) >= 0) {
    if (!BN_nnmod(val[0], a, m, ctx)) return 0;
    base = val[0];
  }
  if (!bn_to_mont_fixed_top(val[0], base, mont, ctx)) return 0;
  const Product prod{mont_product, mont};
  const int window = krvn::bn::sliding_window_bits(BN_num_bits(p));
  if (!krvn::bn::odd_powers(val, window, prod, ctx)) return 0;
  if (!krvn_bn_mont_one(r, mont, ctx)) return 0;
  if (!krvn::bn::sliding_scan(r, p, window, val, prod, ctx)) return 0;
  // Apart from the zero-exponent case, rr is first written here, after the last read of a, p and
  // m, so it may be the same record as one of them.
  return BN_from_montgomery(rr, r, mont, ctx) ? 1 : 0;
}

int BN_mod_exp_recp(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(any_consttime(p, a, m), ERR_LIB_BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  if (BN_num_bits(p) == 0) return power_zero(r, m);
  krvn::BnCtxScope frame(ctx);
  BN_RECP_CTX recp;
  BN_RECP_CTX_init(&recp);
  // The record lives on the stack; its free releases only its values.
  krvn::Owned<BN_RECP_CTX, BN_RECP_CTX_free> recp_values(&recp);
  const BIGNUM *mm = m;
  // The reciprocal is built from the absolute value of m, while the base is still reduced by m
  // itself in residue_power.
  if (m->neg != 0) {
    BIGNUM *t = frame.get();
    if (t == nullptr || BN_copy(t, m) == nullptr) return 0;
    t->neg = 0;
    mm = t;
  }
  if (BN_RECP_CTX_set(&recp, mm, ctx) <= 0) return 0;
  const Product prod{recp_product, &recp};
  return residue_power(r, a, p, m, prod, ctx);
}

int BN_mod_exp_simple(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(any_consttime(p, a, m), ERR_LIB_BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  // plain_product reads m for every product, so a result stored over it would change the modulus
  // in the middle of the scan.
  KRVN_RAISE_RETURN_IF(r == m, ERR_LIB_BN, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (BN_num_bits(p) == 0) return power_zero(r, m);
  krvn::BnCtxScope frame(ctx);
  const Product prod{plain_product, const_cast<BIGNUM *>(m)};
  return residue_power(r, a, p, m, prod, ctx);
}

}  // extern "C"
