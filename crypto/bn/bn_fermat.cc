// The inverse modulo a curve order (or any odd prime of that size) as the
// power a^(N - 2), worked on stack words with the small Montgomery
// products: at these sizes the general constant-time power spends a third
// of its time on per-call set-up, frames and the scattered table it reads
// whole at every window, none of which a public exponent needs. The exponent is N - 2, so
// the sliding-window walk, its table indices and the count of products
// follow N alone; the base sees nothing but products and masked sums at
// the modulus' width.
#include "include/internal/bn_fermat.h"

#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/internal/bn_mont_words.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#if defined(KRVN_BN_LIMBS_ADX)
#include "include/internal/x86_64/bn_mont_small_adx.h"
#endif

namespace {

namespace ct = krvn::ct;

// Room for the widest built-in curve order (571 bits) at an even count.
constexpr int kMaxWords = 18;
// Sixteen odd powers: the fewest products from 160 to 571 bits, give or
// take one.
constexpr int kWindow = 5;
constexpr int kOddPowers = 1 << (kWindow - 1);

// The modulus at the width the products run at: N's own word count, or one
// word more where the limb products need whole word pairs (R is then
// 2^(32 (num + 1)), not the context's R).
struct Modulus {
  // Eight-byte aligned, like the work arrays, for the limb products that
  // read the word pairs in place.
  alignas(8) BN_ULONG n[kMaxWords];
  int words;
  int num;  // N's own word count, the result's
#if defined(KRVN_BN_LIMBS)
  uint64_t n0;
#else
  const BN_ULONG *nprime;
#endif

  // r = a b / R mod N for a b < N R; r may be a or b.
  void mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) const {
#if defined(KRVN_BN_LIMBS)
    krvn_bn_limbs_mont_small(r, a, b, n, n0, words / 2);
#else
    bn_mul_mont(r, a, b, n, nprime, words);
#endif
  }
};

bool set_modulus(Modulus *m, const BN_MONT_CTX *mont) {
  const int num = mont->N.top;
#if defined(KRVN_BN_LIMBS)
  const int words = num + (num & 1);
  if (num < 3 || words > kMaxWords) return false;
#else
  const int words = num;
  if (num < 4 || words > kMaxWords) return false;
#endif
  for (int i = 0; i < words; ++i) m->n[i] = i < num ? mont->N.d[i] : 0;
  m->words = words;
  m->num = num;
#if defined(KRVN_BN_LIMBS)
  m->n0 = krvn::bn::limbs::nprime64(mont->nprime[0], krvn::bn::limbs::load(m->n, 0));
#else
  m->nprime = mont->nprime;
#endif
  return true;
}

// r = a + b mod N for a, b below N; both sums formed, the choice masked.
void mod_add(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, const Modulus &m) {
  BN_ULONG sum[kMaxWords], diff[kMaxWords];
  const BN_ULONG carry = bn_add_words(sum, a, b, m.words);
  const BN_ULONG borrow = bn_sub_words(diff, sum, m.n, m.words);
  const BN_ULONG keep_sum = carry - borrow;  // all ones exactly when the sum is below N
  for (int i = 0; i < m.words; ++i) r[i] = ct::select<BN_ULONG>(keep_sum, sum[i], diff[i]);
  KORVANE_cleanse(sum, sizeof sum);
  KORVANE_cleanse(diff, sizeof diff);
}

// R^2 mod N at the products' width: the context's own where the widths
// agree, else R^2 2^64, its 64 doublings public work on a public value.
void set_rr(BN_ULONG *rr, const BN_MONT_CTX *mont, const Modulus &m) {
  const BIGNUM &own = mont->RR;
  for (int i = 0; i < m.words; ++i) rr[i] = i < own.top ? own.d[i] : 0;
  for (int i = 32 * (m.words - m.num) * 2; i > 0; --i) mod_add(rr, rr, rr, m);
}

bool exponent_bit(const BN_ULONG *e, int i) { return ((e[i / BN_BITS2] >> (i % BN_BITS2)) & 1u) != 0; }

// Everything the power holds that follows the base, in one place for one
// wipe.
struct alignas(8) Work {
  BN_ULONG lo[kMaxWords], hi[kMaxWords];
  BN_ULONG power[kOddPowers][kMaxWords];
  BN_ULONG square[kMaxWords];
  BN_ULONG acc[kMaxWords];
#if !defined(KRVN_BN_LIMBS)
  BN_ULONG scratch[krvn::bn::mont_words::kMaxScratch];  // the word products'
#endif
};

// w->acc = a R mod N. A base of up to two widths is split as lo + hi R
// (a shape, never a comparison of the value with N): lo R + hi R^2.
void to_montgomery(Work *w, const BIGNUM *a, const BN_ULONG *rr, const Modulus &m) {
  const int words = m.words;
  for (int i = 0; i < words; ++i) {
    w->lo[i] = i < a->top ? a->d[i] : 0;
    w->hi[i] = i + words < a->top ? a->d[i + words] : 0;
  }
  m.mul(w->acc, w->lo, rr);
  if (a->top > words) {
    m.mul(w->hi, w->hi, rr);
    m.mul(w->hi, w->hi, rr);
    mod_add(w->acc, w->acc, w->hi, m);
  }
}

// w->acc = (w->acc)^e in Montgomery form, left to right with windows of up
// to kWindow bits that start and end on a set bit; mul(r, a, b) and
// sqr(r, a) are the Montgomery product and square at the modulus' width,
// r possibly an operand.
template <class Mul, class Sqr>
void power_with(Work *w, const BN_ULONG *e, int bits, int words, const Mul &mul, const Sqr &sqr) {
  for (int i = 0; i < words; ++i) w->power[0][i] = w->acc[i];
  sqr(w->square, w->acc);
  for (int k = 1; k < kOddPowers; ++k) mul(w->power[k], w->power[k - 1], w->square);
  bool started = false;
  for (int i = bits - 1; i >= 0;) {
    if (!exponent_bit(e, i)) {
      sqr(w->acc, w->acc);
      --i;
      continue;
    }
    int low = i - kWindow + 1 < 0 ? 0 : i - kWindow + 1;
    while (!exponent_bit(e, low)) ++low;
    unsigned value = 0;
    for (int b = i; b >= low; --b) value = (value << 1) | (exponent_bit(e, b) ? 1u : 0u);
    const BN_ULONG *odd = w->power[value >> 1];
    if (!started) {
      for (int k = 0; k < words; ++k) w->acc[k] = odd[k];
      started = true;
    } else {
      for (int b = i; b >= low; --b) sqr(w->acc, w->acc);
      mul(w->acc, w->acc, odd);
    }
    i = low - 1;
  }
}

#if defined(KRVN_BN_LIMBS_ADX)
// The word pairs as the inline products' limbs, in place on this
// little-endian host (the arrays are eight-byte aligned); only the assembly
// reads and writes through these.
uint64_t *limbs(BN_ULONG *p) { return reinterpret_cast<uint64_t *>(p); }
const uint64_t *limbs(const BN_ULONG *p) { return reinterpret_cast<const uint64_t *>(p); }
#endif

#if !defined(KRVN_BN_LIMBS)
// The walk with the laid-out word products of N words, chosen once an
// inverse, their scratch in the work record.
template <int N>
void power_words(Work *w, const BN_ULONG *e, int bits, const Modulus &m) {
  namespace mw = krvn::bn::mont_words;
  const mw::Reduction red = mw::reduction_of(m.n, N);
  const BN_ULONG *n = m.n;
  const BN_ULONG n0 = m.nprime[0];
  BN_ULONG *s = w->scratch;
  power_with(
      w, e, bits, N,
      [=](BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { mw::mont_at<N>(r, a, b, n, n0, red, s); },
      [=](BN_ULONG *r, const BN_ULONG *a) { mw::mont_at<N>(r, a, a, n, n0, red, s); });
}
#endif

void power(Work *w, const BN_ULONG *e, int bits, const Modulus &m) {
#if !defined(KRVN_BN_LIMBS)
  if (krvn::bn::mont_words::at_served(
          m.words, [&](auto count) { power_words<decltype(count)::value>(w, e, bits, m); }))
    return;
#endif
#if defined(KRVN_BN_LIMBS_ADX)
  // At the two commonest widths the products and squares are inlined into
  // the walk: no call chain, no copies and no switch on the count a product.
  // The host's path record is asked once an inverse.
  if ((m.words == 8 || m.words == 12) && krvn::bn::limbs::x86_path() != nullptr) {
    namespace fixed = krvn::bn::limbs::fixed;
    const uint64_t *n = limbs(m.n);
    const uint64_t n0 = m.n0;
    if (m.words == 8) {
      power_with(
          w, e, bits, m.words,
          [n, n0](BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
            fixed::mont4_adx(limbs(r), limbs(a), limbs(b), n, n0);
          },
          [n, n0](BN_ULONG *r, const BN_ULONG *a) { fixed::mont4_sqr_adx(limbs(r), limbs(a), n, n0); });
    } else {
      power_with(
          w, e, bits, m.words,
          [n, n0](BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
            fixed::mont6_adx(limbs(r), limbs(a), limbs(b), n, n0);
          },
          [n, n0](BN_ULONG *r, const BN_ULONG *a) { fixed::mont6_sqr_adx(limbs(r), limbs(a), n, n0); });
    }
    return;
  }
#endif
  power_with(
      w, e, bits, m.words, [&m](BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { m.mul(r, a, b); },
      [&m](BN_ULONG *r, const BN_ULONG *a) { m.mul(r, a, a); });
}

}  // namespace

extern "C" int krvn_bn_mod_inverse_fermat_fixed_top(BIGNUM *r, const BIGNUM *a, const BN_MONT_CTX *mont) {
  Modulus m;
  if (a->neg != 0 || !set_modulus(&m, mont) || a->top > 2 * m.words) return 0;
  BN_ULONG rr[kMaxWords], e[kMaxWords], one[kMaxWords];
  set_rr(rr, mont, m);
  // e = N - 2: N is odd and above 2, so only the low word can borrow into
  // the next ones, and the walk reads N's value, which is public.
  BN_ULONG borrow = 2;
  for (int i = 0; i < m.words; ++i) {
    e[i] = m.n[i] - borrow;
    borrow = m.n[i] < borrow ? 1 : 0;
    one[i] = i == 0 ? 1 : 0;
  }
  int bits = m.words * BN_BITS2;
  while (bits > 0 && !exponent_bit(e, bits - 1)) --bits;
  if (bits == 0 || bn_expand_words(r, m.num) == nullptr) return 0;

  Work w;
  to_montgomery(&w, a, rr, m);
  power(&w, e, bits, m);
  m.mul(w.acc, w.acc, one);
  // Below N, so the padding word (if any) is zero and the value fits N's
  // own count.
  for (int i = 0; i < m.num; ++i) r->d[i] = w.acc[i];
  r->top = m.num;
  r->neg = 0;
  KORVANE_cleanse(&w, sizeof w);
  return 1;
}
