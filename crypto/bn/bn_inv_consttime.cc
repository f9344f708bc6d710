// The modular inverse of secret operands: every loop runs a count fixed by
// the word counts, every choice is a mask, and every vector keeps the
// modulus' width, so neither the values nor the number of steps show in
// branches, addresses or lengths.
//
// An odd modulus takes the binary extended GCD whose each step halves the
// product of the two remainders: 64 steps a word of the width bound it, the
// subtraction or the swap before it chosen by masks. An even modulus m needs
// an odd a, and then reduces to the odd case with the roles turned round:
// v = m^-1 mod a, so v m - 1 = t a exactly with 0 <= t < m, and a (m - t) = 1
// mod m. The exact quotient is a Hensel division, word by word from the
// bottom, modulo 2^(32 width), which t fits. Whether an inverse exists is
// known only at the end, as a mask.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"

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

// inv = x^-1 mod m for an odd m and any x below 2^(32 n); returns all ones
// when gcd(x, m) = 1, else 0 (inv is then meaningless). work: 4 n words.
//
// The remainders keep a = u x and b = v x (mod m), with b odd throughout;
// each step makes a even (subtracting b, first swapping so that a >= b when
// a is odd) and halves it, so a b at least halves and a is 0 after as many
// steps as both have bits. A step is three passes: the comparisons, then a
// and b, then u and v, each swapped, subtracted and halved in one sweep.
Mask odd_inverse(BN_ULONG *inv, const BN_ULONG *x, const BN_ULONG *m, int n, BN_ULONG *work) {
  BN_ULONG *a = work, *b = work + n, *u = work + 2 * n, *v = work + 3 * n;
  copy_words(a, x, n);
  copy_words(b, m, n);
  set_word(u, 1, n);
  set_word(v, 0, n);
  for (int step = 0; step < 64 * n; ++step) {
    // The borrows of a - b, u - v and v - u.
    BN_ULONG ab = 0, uv = 0, vu = 0;
    for (int i = 0; i < n; ++i) {
      ab = static_cast<BN_ULONG>((static_cast<uint64_t>(a[i]) - b[i] - ab) >> 63);
      uv = static_cast<BN_ULONG>((static_cast<uint64_t>(u[i]) - v[i] - uv) >> 63);
      vu = static_cast<BN_ULONG>((static_cast<uint64_t>(v[i]) - u[i] - vu) >> 63);
    }
    const Mask odd = ct::barrier(bit_mask(a[0]));
    const Mask swap = ct::barrier(odd & (0u - ab));
    // u - v after the swap is negative by the other borrow: m comes back
    // once, and once more when the difference is odd, so that it halves
    // exactly and stays below m.
    const Mask back = ct::barrier(odd & (0u - ct::select<BN_ULONG>(swap, vu, uv)));
    const BN_ULONG u0 = ct::select<BN_ULONG>(swap, v[0], u[0]);
    const BN_ULONG v0 = ct::select<BN_ULONG>(swap, u[0], v[0]);
    const Mask again = ct::barrier(bit_mask(u0 - (v0 & odd) + (m[0] & back)));

    BN_ULONG borrow = 0, low = 0;
    for (int i = 0; i < n; ++i) {
      const BN_ULONG t = (a[i] ^ b[i]) & swap;
      const BN_ULONG ai = a[i] ^ t;
      b[i] ^= t;
      const uint64_t d = static_cast<uint64_t>(ai) - (b[i] & odd) - borrow;
      borrow = static_cast<BN_ULONG>(d >> 63);
      const BN_ULONG w = static_cast<BN_ULONG>(d);
      if (i > 0) a[i - 1] = (low >> 1) | (w << 31);
      low = w;
    }
    a[n - 1] = low >> 1;

    int64_t acc = 0;
    for (int i = 0; i < n; ++i) {
      const BN_ULONG t = (u[i] ^ v[i]) & swap;
      const BN_ULONG ui = u[i] ^ t;
      v[i] ^= t;
      acc += static_cast<int64_t>(ui) - (v[i] & odd) + (m[i] & back) + (m[i] & again);
      const BN_ULONG w = static_cast<BN_ULONG>(acc);
      acc >>= 32;
      if (i > 0) u[i - 1] = (low >> 1) | (w << 31);
      low = w;
    }
    u[n - 1] = (low >> 1) | (static_cast<BN_ULONG>(acc) << 31);
  }
  copy_words(inv, v, n);
  return equals_word(b, 1, n);
}

// t = x / d exactly, modulo 2^(32 n), for an odd d; x is consumed.
void exact_divide(BN_ULONG *t, BN_ULONG *x, const BN_ULONG *d, int n, BN_ULONG *tmp) {
  // d^-1 mod 2^32 by Newton's iteration: d is its own inverse modulo 8, and
  // each step doubles the bits that hold.
  BN_ULONG dinv = d[0];
  for (int i = 0; i < 4; ++i) dinv *= 2u - d[0] * dinv;
  for (int i = 0; i < n; ++i) {
    const BN_ULONG q = x[i] * dinv;
    t[i] = q;
    bn_mul_words(tmp, d, n - i, q);
    bn_sub_words(x + i, x + i, tmp, n - i);
  }
}

}  // namespace

extern "C" {

int krvn_bn_mod_inverse_consttime(BIGNUM *r, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx) {
  const int w = n->top;
  const int at = a->top;
  BN_CTX_start(ctx);
  BIGNUM *space = BN_CTX_get(ctx);
  const int words = 12 * w + 4;
  if (space == nullptr || bn_expand_words(space, words) == nullptr || bn_expand_words(r, w) == nullptr) {
    BN_CTX_end(ctx);
    return -1;
  }
  BN_ULONG *m = space->d;
  BN_ULONG *x = m + w;             // |a| at the modulus' width
  BN_ULONG *res = x + w + 1;       // the result
  BN_ULONG *t = res + w;           // w + 1 words of scratch; the reduction
  BN_ULONG *work = t + w + 1;      // runs on into the GCD's 4 w words
  BN_ULONG *spare = work + 4 * w;  // 4 w words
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
  bn_correct_top_consttime(r);
  KORVANE_cleanse(space->d, sizeof(BN_ULONG) * static_cast<size_t>(words));
  BN_CTX_end(ctx);
  return ct::declassify(ok) != 0 ? 1 : 0;
}

}  // extern "C"
