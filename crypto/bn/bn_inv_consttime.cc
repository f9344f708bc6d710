// The modular inverse of secret operands: every loop runs a count fixed by
// the word counts, every choice is a mask, and every vector keeps the
// modulus' width, so neither the values nor the number of steps show in
// branches, addresses or lengths.
//
// An odd modulus takes Bernstein and Yang's divsteps, a count of them fixed
// by the width, in batches of 30 on single words whose matrices then update
// the full values: every choice a mask. An even modulus m needs an odd a,
// and then reduces to the odd case with the roles turned round:
// v = m^-1 mod a, so v m - 1 = t a exactly with 0 <= t < m, and
// a (m - t) = 1 mod m. The exact quotient is a Hensel division, word by word from the
// bottom, modulo 2^(32 width), which t fits. Whether an inverse exists is
// known only at the end, as a mask.
//
// The same divsteps without cofactors give the gcd of RSA's p - 1 and
// q - 1 once their shared factors 2 are shifted out by masks, and the Hensel
// division then gives their lcm; the bit-serial reduction that brings a
// wide operand below the modulus also gives d mod (p - 1).
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/korvane/bnerr.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

namespace ct = krvn::ct;

using Mask = BN_ULONG;

Mask bit_mask(BN_ULONG w) { return 0u - (w & 1u); }

void set_word(BN_ULONG *r, BN_ULONG w, int n) {
  r[0] = w;
  for (int i = 1; i < n; ++i) r[i] = 0;
}

void copy_words(BN_ULONG *r, const BN_ULONG *a, int n) {
  for (int i = 0; i < n; ++i) r[i] = a[i];
}

void select_words(BN_ULONG *r, Mask m, const BN_ULONG *a, const BN_ULONG *b, int n) {
  for (int i = 0; i < n; ++i) r[i] = ct::select<BN_ULONG>(m, a[i], b[i]);
}

Mask equals_word(const BN_ULONG *a, BN_ULONG w, int n) {
  BN_ULONG diff = a[0] ^ w;
  for (int i = 1; i < n; ++i) diff |= a[i];
  return ct::is_zero<BN_ULONG>(diff);
}

// w^-1 mod 2^32 for an odd w by Newton's iteration: w is its own inverse
// modulo 8, and each step doubles the bits that hold.
BN_ULONG word_inverse(BN_ULONG w) {
  BN_ULONG inv = w;
  for (int i = 0; i < 4; ++i) inv *= 2u - w * inv;
  return inv;
}

// r = x mod m for x of xn words and m of n words (top word non-zero), one
// bit of x a step: r stays below m, so 2r + 1 fits n + 1 words and one
// masked subtraction reduces it. r has n + 1 words of room, t 2 (n + 1).
// A one-word m (the coprimality test's e) keeps r in a register.
void reduce(BN_ULONG *r, const BN_ULONG *x, int xn, const BN_ULONG *m, int n, BN_ULONG *t) {
  if (n == 1) {
    uint64_t w = 0;
    for (int bit = 32 * xn - 1; bit >= 0; --bit) {
      w = (w << 1) | ((x[bit / 32] >> (bit % 32)) & 1u);
      const uint64_t d = w - m[0];
      w = ct::select<uint64_t>(0u - (d >> 63), w, d);
    }
    r[0] = static_cast<BN_ULONG>(w);
    r[1] = 0;
    return;
  }
  BN_ULONG *diff = t + n + 1;
  set_word(r, 0, n + 1);
  copy_words(t, m, n);
  t[n] = 0;
  for (int bit = 32 * xn - 1; bit >= 0; --bit) {
    BN_ULONG carry = (x[bit / 32] >> (bit % 32)) & 1u, borrow = 0;
    for (int i = 0; i <= n; ++i) {
      const BN_ULONG shifted = (r[i] << 1) | carry;
      carry = r[i] >> 31;
      r[i] = shifted;
      const uint64_t d = static_cast<uint64_t>(shifted) - t[i] - borrow;
      diff[i] = static_cast<BN_ULONG>(d);
      borrow = static_cast<BN_ULONG>(d >> 63);
    }
    // The difference borrows exactly when r stands.
    select_words(r, 0u - borrow, r, diff, n + 1);
  }
}

// ---- Bernstein and Yang's divsteps, 30 a batch ----
//
// Numbers in the GCD are signed, in limbs of 30 bits (the top limb signed),
// so that the exact division by 2^30 after each batch drops a limb. A batch
// of 30 divsteps depends only on the low 30 bits of f and g, so it runs on
// one word each and yields a matrix T with 2^30 (f', g') = T (f, g); T then
// updates f and g, and the cofactors d and e modulo m, at full width.

constexpr int kLimbBits = 30;
constexpr int32_t kLimbMask = (int32_t{1} << kLimbBits) - 1;

// Limbs of an n-word value with room for the sign and the GCD's growth.
int limbs_for(int n) { return (32 * n + kLimbBits - 1) / kLimbBits + 1; }

void to_limbs(int32_t *out, const BN_ULONG *w, int n, int limbs) {
  uint64_t acc = 0;
  int bits = 0, j = 0;
  for (int i = 0; i < limbs; ++i) {
    if (bits < kLimbBits && j < n) {
      acc |= static_cast<uint64_t>(w[j++]) << bits;
      bits += 32;
    }
    out[i] = static_cast<int32_t>(acc & kLimbMask);
    acc >>= kLimbBits;
    bits = bits > kLimbBits ? bits - kLimbBits : 0;
  }
}

// A value in [0, 2^(32 n)) back to words.
void from_limbs(BN_ULONG *w, const int32_t *in, int n, int limbs) {
  uint64_t acc = 0;
  int bits = 0, i = 0;
  for (int j = 0; j < n; ++j) {
    while (bits < 32 && i < limbs) {
      acc |= static_cast<uint64_t>(static_cast<uint32_t>(in[i++]) & kLimbMask) << bits;
      bits += kLimbBits;
    }
    w[j] = static_cast<BN_ULONG>(acc);
    acc >>= 32;
    bits = bits > 32 ? bits - 32 : 0;
  }
}

struct Matrix {
  int32_t u, v, q, r;
};

// 30 divsteps from delta on the low bits of f (odd) and g. The rows double
// or add, so |u| + |v| and |q| + |r| stay within 2^30.
int32_t divsteps(int32_t delta, uint32_t f, uint32_t g, Matrix &t) {
  uint32_t u = 1, v = 0, q = 0, r = 1;
  for (int i = 0; i < kLimbBits; ++i) {
    const uint32_t odd = 0u - (g & 1u);
    // delta > 0 and g odd: (f, g) = (g, -f), the rows likewise, delta = -delta.
    const uint32_t swap = ct::barrier(odd & static_cast<uint32_t>((-delta) >> 31));
    const uint32_t f0 = f, u0 = u, v0 = v;
    f = ct::select<uint32_t>(swap, g, f);
    g = ct::select<uint32_t>(swap, 0u - f0, g);
    u = ct::select<uint32_t>(swap, q, u);
    q = ct::select<uint32_t>(swap, 0u - u0, q);
    v = ct::select<uint32_t>(swap, r, v);
    r = ct::select<uint32_t>(swap, 0u - v0, r);
    delta = ct::select_int(swap, -delta, delta);
    // g odd: g = (g + f) / 2, else g / 2.
    g += f & odd;
    q += u & odd;
    r += v & odd;
    ++delta;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  t = {static_cast<int32_t>(u), static_cast<int32_t>(v), static_cast<int32_t>(q), static_cast<int32_t>(r)};
  return delta;
}

// (x, y) = (T (x, y) + m (mx, my)) / 2^30, whose low limbs are zero; the
// remainders f and g need no multiple of m.
template <bool WithModulus>
void apply(int32_t *x, int32_t *y, const Matrix &t, const int32_t *m, int32_t mx, int32_t my, int limbs) {
  int64_t cx = 0, cy = 0;
  for (int i = 0; i < limbs; ++i) {
    cx += static_cast<int64_t>(t.u) * x[i] + static_cast<int64_t>(t.v) * y[i];
    cy += static_cast<int64_t>(t.q) * x[i] + static_cast<int64_t>(t.r) * y[i];
    if constexpr (WithModulus) {
      cx += static_cast<int64_t>(m[i]) * mx;
      cy += static_cast<int64_t>(m[i]) * my;
    }
    if (i > 0) {
      x[i - 1] = static_cast<int32_t>(cx) & kLimbMask;
      y[i - 1] = static_cast<int32_t>(cy) & kLimbMask;
    }
    cx >>= kLimbBits;
    cy >>= kLimbBits;
  }
  x[limbs - 1] = static_cast<int32_t>(cx);
  y[limbs - 1] = static_cast<int32_t>(cy);
}

// (d, e) = T (d, e) / 2^30 modulo m, for d and e in (-2m, m): the multiples
// of m added make the low limb vanish, and those for a negative d or e keep
// the results in (-2m, m). minv = m^-1 mod 2^30.
void update_de(int32_t *d, int32_t *e, const int32_t *m, int32_t minv, int limbs, const Matrix &t) {
  const int32_t sd = d[limbs - 1] >> 31, se = e[limbs - 1] >> 31;
  int32_t md = (t.u & sd) + (t.v & se);
  int32_t me = (t.q & sd) + (t.r & se);
  const uint32_t cd = static_cast<uint32_t>(t.u) * static_cast<uint32_t>(d[0]) +
                      static_cast<uint32_t>(t.v) * static_cast<uint32_t>(e[0]);
  const uint32_t ce = static_cast<uint32_t>(t.q) * static_cast<uint32_t>(d[0]) +
                      static_cast<uint32_t>(t.r) * static_cast<uint32_t>(e[0]);
  md -= static_cast<int32_t>((static_cast<uint32_t>(minv) * cd + static_cast<uint32_t>(md)) &
                             static_cast<uint32_t>(kLimbMask));
  me -= static_cast<int32_t>((static_cast<uint32_t>(minv) * ce + static_cast<uint32_t>(me)) &
                             static_cast<uint32_t>(kLimbMask));
  apply<true>(d, e, t, m, md, me, limbs);
}

// Carries brought back into 30-bit limbs; the top limb keeps the sign.
void carry_limbs(int32_t *a, int limbs) {
  int32_t c = 0;
  for (int i = 0; i < limbs - 1; ++i) {
    c += a[i];
    a[i] = c & kLimbMask;
    c >>= kLimbBits;
  }
  a[limbs - 1] += c;
}

void add_limbs_masked(int32_t *a, const int32_t *b, int32_t mask, int limbs) {
  for (int i = 0; i < limbs; ++i) a[i] += b[i] & mask;
  carry_limbs(a, limbs);
}

void negate_limbs_masked(int32_t *a, int32_t mask, int limbs) {
  for (int i = 0; i < limbs; ++i) a[i] = (a[i] ^ mask) - mask;
  carry_limbs(a, limbs);
}

// Every divstep a width of n words needs, whatever the values, in batches
// of one limb's bits; each batch's matrix also goes to `cofactors`.
template <class Cofactors>
void run_divsteps(int32_t *f, int32_t *g, int n, int limbs, Cofactors cofactors) {
  const int steps = (49 * 32 * n + 80) / 17;
  int32_t delta = 1;
  for (int done = 0; done < steps; done += kLimbBits) {
    Matrix t;
    delta = divsteps(delta, static_cast<uint32_t>(f[0]), static_cast<uint32_t>(g[0]), t);
    apply<false>(f, g, t, nullptr, 0, 0, limbs);
    cofactors(t);
  }
}

// inv = x^-1 mod m for an odd m and any x below 2^(32 n); returns all ones
// when gcd(x, m) = 1, else 0 (inv is then meaningless). work: 5
// limbs_for(n) words.
//
// From (delta, f, g) = (1, m, x), Bernstein and Yang's bound on divsteps
// for values below 2^bits, floor((49 bits + 80) / 17), leaves g = 0 and
// f = +-gcd. d and e follow f = d x and g = e x (mod m), so at the end
// +-d is the inverse.
Mask odd_inverse(BN_ULONG *inv, const BN_ULONG *x, const BN_ULONG *m, int n, BN_ULONG *work) {
  const int limbs = limbs_for(n);
  int32_t *f = reinterpret_cast<int32_t *>(work), *g = f + limbs, *d = g + limbs, *e = d + limbs;
  int32_t *ml = e + limbs;
  to_limbs(ml, m, n, limbs);
  for (int i = 0; i < limbs; ++i) f[i] = ml[i];
  to_limbs(g, x, n, limbs);
  for (int i = 0; i < limbs; ++i) d[i] = e[i] = 0;
  e[0] = 1;
  const int32_t minv30 = static_cast<int32_t>(word_inverse(m[0]) & static_cast<uint32_t>(kLimbMask));

  run_divsteps(f, g, n, limbs, [&](const Matrix &t) { update_de(d, e, ml, minv30, limbs, t); });
  // f = 1 or f = -1, whose limbs are all ones but the top one.
  int32_t plus = f[0] ^ 1, minus = f[0] ^ kLimbMask;
  for (int i = 1; i < limbs - 1; ++i) {
    plus |= f[i];
    minus |= f[i] ^ kLimbMask;
  }
  plus |= f[limbs - 1];
  minus |= f[limbs - 1] ^ -1;
  const Mask unit = ct::is_zero<uint32_t>(static_cast<uint32_t>(plus)) |
                    ct::is_zero<uint32_t>(static_cast<uint32_t>(minus));
  // d in (-2m, m) to the inverse in [0, m).
  add_limbs_masked(d, ml, d[limbs - 1] >> 31, limbs);
  negate_limbs_masked(d, f[limbs - 1] >> 31, limbs);
  add_limbs_masked(d, ml, d[limbs - 1] >> 31, limbs);
  from_limbs(inv, d, n, limbs);
  return unit;
}

// t = x / d exactly, modulo 2^(32 n), for an odd d; x is consumed.
void exact_divide(BN_ULONG *t, BN_ULONG *x, const BN_ULONG *d, int n, BN_ULONG *tmp) {
  const BN_ULONG dinv = word_inverse(d[0]);
  for (int i = 0; i < n; ++i) {
    const BN_ULONG q = x[i] * dinv;
    t[i] = q;
    bn_mul_words(tmp, d, n - i, q);
    bn_sub_words(x + i, x + i, tmp, n - i);
  }
}

// a >> k or a << k for a secret k below 32 n: one masked pass for each bit
// of k, each shifting by a public amount. tmp: n words.
void shift_masked(BN_ULONG *a, uint32_t k, int n, bool left, BN_ULONG *tmp) {
  for (int bit = 0, s = 1; s < 32 * n; ++bit, s <<= 1) {
    const int ws = s / 32, bs = s % 32;
    for (int i = 0; i < n; ++i) {
      // Indices and shift counts are public; only the words are secret.
      const int at = left ? i - ws : i + ws, next = left ? at - 1 : at + 1;
      const BN_ULONG w0 = at >= 0 && at < n ? a[at] : 0;
      const BN_ULONG w1 = next >= 0 && next < n ? a[next] : 0;
      if (bs == 0)
        tmp[i] = w0;
      else
        tmp[i] = left ? (w0 << bs) | (w1 >> (32 - bs)) : (w0 >> bs) | (w1 << (32 - bs));
    }
    select_words(a, 0u - ((k >> bit) & 1u), tmp, a, n);
  }
}

// out = gcd(f, g) for an odd f and any g below 2^(32 n): the divsteps
// alone, without cofactors, run the inverse's count and leave f = +-gcd.
// work: 2 limbs_for(n) words.
void odd_gcd(BN_ULONG *out, const BN_ULONG *fw, const BN_ULONG *gw, int n, BN_ULONG *work) {
  const int limbs = limbs_for(n);
  int32_t *f = reinterpret_cast<int32_t *>(work), *g = f + limbs;
  to_limbs(f, fw, n, limbs);
  to_limbs(g, gw, n, limbs);
  run_divsteps(f, g, n, limbs, [](const Matrix &) {});
  negate_limbs_masked(f, f[limbs - 1] >> 31, limbs);
  from_limbs(out, f, n, limbs);
}

// The operand's words at width n, zeros above.
void load_words(BN_ULONG *r, const BIGNUM *a, int n) {
  copy_words(r, a->d, a->top);
  for (int i = a->top; i < n; ++i) r[i] = 0;
}

// Numbers at exactly `words` words, the leading ones possibly zero.
bool expand_fixed(BIGNUM *r, int words) {
  if (bn_expand_words(r, words) == nullptr) return false;
  r->top = words;
  r->neg = 0;
  return true;
}

// Inverse at the modulus' width; see krvn_bn_mod_inverse_consttime.
int inverse_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx) {
  const int w = n->top;
  const int at = a->top;
  BN_CTX_start(ctx);
  BIGNUM *space = BN_CTX_get(ctx);
  const int words = 4 * w + 3 + 5 * limbs_for(w) + 4 * w;
  if (space == nullptr || bn_expand_words(space, words) == nullptr || bn_expand_words(r, w) == nullptr) {
    BN_CTX_end(ctx);
    return -1;
  }
  BN_ULONG *m = space->d;
  BN_ULONG *x = m + w;             // |a| at the modulus' width
  BN_ULONG *res = x + w + 1;       // the result
  BN_ULONG *t = res + w;           // w + 1 words of scratch; the reduction
  BN_ULONG *work = t + w + 1;      // runs on into the GCD's limbs
  BN_ULONG *spare = work + 5 * limbs_for(w);  // 4 w words
  copy_words(m, n->d, w);

  // Every caller's modulus has a parity known in advance (primes and RSA
  // moduli odd, lambda and phi even), so the formulation may follow it.
  // |a| must be below 2^(32 w), and below |n| where the even case takes it
  // as a modulus.
  const bool even = ct::declassify(m[0] & 1u) == 0;
  if (at > w || even) {
    reduce(x, a->d, at, m, w, t);
  } else {
    copy_words(x, a->d, at);
    for (int i = at; i < w; ++i) x[i] = 0;
  }

  Mask ok;
  if (!even) {
    ok = odd_inverse(res, x, m, w, work);
  } else {
    // v = m^-1 mod x (x forced odd: an even x has no inverse and only
    // needs a well-defined walk), then m - (v m - 1) / x.
    const Mask x_odd = bit_mask(x[0]);
    x[0] |= 1u;
    BN_ULONG *v = spare, *prod = spare + w, *quot = spare + 2 * w, *tmp = spare + 3 * w;
    ok = x_odd & odd_inverse(v, m, x, w, work);
    bn_mul_low_normal(prod, v, m, w);
    set_word(tmp, 1, w);
    bn_sub_words(prod, prod, tmp, w);
    exact_divide(quot, prod, x, w, tmp);
    copy_words(res, m, w);
    bn_sub_words(res, res, quot, w);
    // a = 1 (mod m): v is 0 modulo 1, and the formula does not hold.
    const Mask unit = equals_word(x, 1, w);
    set_word(tmp, 1, w);
    select_words(res, unit, tmp, res, w);
  }
  if (a->neg != 0) {
    // -a^-1 = m - a^-1, which is never 0 where an inverse exists.
    copy_words(t, m, w);
    bn_sub_words(t, t, res, w);
    copy_words(res, t, w);
  }
  copy_words(r->d, res, w);
  r->top = w;
  r->neg = 0;
  KORVANE_cleanse(space->d, sizeof(BN_ULONG) * static_cast<size_t>(words));
  BN_CTX_end(ctx);
  return ct::declassify(ok) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int krvn_bn_mod_inverse_consttime(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx) {
  const int got = inverse_fixed_top(r, a, n, ctx);
  if (got >= 0) bn_correct_top_consttime(r);
  return got;
}

int krvn_bn_mod_inverse_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx) {
  const int got = inverse_fixed_top(r, a, n, ctx);
  KRVN_RAISE_RETURN_IF(got == 0, ERR_LIB_BN, BN_R_NO_INVERSE, 0);
  return got > 0 ? 1 : 0;
}

int krvn_bn_mod_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(krvn_bn_is_zero_public(m), ERR_LIB_BN, BN_R_DIV_BY_ZERO, 0);
  const int n = m->top, at = a->top;
  BN_CTX_start(ctx);
  BIGNUM *space = BN_CTX_get(ctx);
  const int words = 3 * (n + 1);
  int ok = 0;
  if (space != nullptr && bn_expand_words(space, words) != nullptr && expand_fixed(r, n)) {
    BN_ULONG *rem = space->d, *t = rem + n + 1;
    reduce(rem, a->d, at, m->d, n, t);
    copy_words(r->d, rem, n);
    KORVANE_cleanse(space->d, sizeof(BN_ULONG) * static_cast<size_t>(words));
    ok = 1;
  }
  BN_CTX_end(ctx);
  return ok;
}

int krvn_bn_lcm_fixed_top(BIGNUM *lcm, BIGNUM *gcd, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  const int n = a->top > b->top ? a->top : b->top;
  BN_CTX_start(ctx);
  BIGNUM *space = BN_CTX_get(ctx);
  const int words = 6 * n + 2 * limbs_for(n);
  int ok = 0;
  if (space != nullptr && bn_expand_words(space, words) != nullptr && expand_fixed(gcd, n) &&
      expand_fixed(lcm, 2 * n)) {
    BN_ULONG *x = space->d, *y = x + n, *f = y + n, *g = f + n, *quot = g + n, *tmp = quot + n;
    BN_ULONG *work = tmp + n;
    load_words(x, a, n);
    load_words(y, b, n);
    // gcd = 2^k gcd', k the factors 2 both share, gcd' odd: the divsteps
    // need one odd operand, which x / 2^k or y / 2^k then is.
    const uint32_t k = bn_shared_trailing_zeros(x, y, n);
    shift_masked(x, k, n, false, tmp);
    shift_masked(y, k, n, false, tmp);
    const Mask x_odd = bit_mask(x[0]);
    select_words(f, x_odd, x, y, n);
    select_words(g, x_odd, y, x, n);
    odd_gcd(quot, f, g, n, work);
    // lcm = (a / gcd') (b / 2^k): the division exact, modulo 2^(32 n).
    copy_words(gcd->d, quot, n);
    load_words(x, a, n);
    exact_divide(f, x, quot, n, tmp);
    bn_mul_normal(lcm->d, f, n, y, n);
    shift_masked(gcd->d, k, n, true, tmp);
    KORVANE_cleanse(space->d, sizeof(BN_ULONG) * static_cast<size_t>(words));
    ok = 1;
  }
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
