// Montgomery products on 64-bit limbs. Every loop runs on the limb count
// only and the final subtraction is a masked selection, as in the word-wise
// routines these replace on the 64-bit host; the value before the final
// subtraction, (a * b + M * N) / R with the one M in [0, R) that makes the
// division exact, does not depend on the width of the steps that find M, so
// the results are the word-wise routines' to the bit.
#include "include/internal/bn_limbs.h"

#if defined(KRVN_BN_LIMBS)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/cpuid.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::bn::limbs::add_carry;
using krvn::bn::limbs::hi;
using krvn::bn::limbs::kMaxLimbs;
using krvn::bn::limbs::lo;
using krvn::bn::limbs::load;
using krvn::bn::limbs::select_reduced;
using krvn::bn::limbs::store;
using krvn::bn::limbs::u128;

// Limbs held as limbs, and limbs held as word pairs in a word vector.
// raw() is the memory of limb `at` on as limbs, for the assembly row
// (word pairs on the little-endian host are limbs in memory).
struct LimbArray {
  uint64_t *p;
  uint64_t get(int i) const { return p[i]; }
  void set(int i, uint64_t v) const { p[i] = v; }
  uint64_t *raw(int at) const { return p + at; }
};
struct WordPairs {
  BN_ULONG *p;
  uint64_t get(int i) const { return load(p, i); }
  void set(int i, uint64_t v) const { store(p, i, v); }
  uint64_t *raw(int at) const { return reinterpret_cast<uint64_t *>(p + 2 * at); }
};
// Read-only operands of either kind, from limb `off` on.
struct LimbsIn {
  const uint64_t *p;
  uint64_t get(int i) const { return p[i]; }
  LimbsIn from(int off) const { return {p + off}; }
  const uint64_t *raw() const { return p; }
};
struct PairsIn {
  const BN_ULONG *p;
  uint64_t get(int i) const { return load(p, i); }
  PairsIn from(int off) const { return {p + 2 * off}; }
  const uint64_t *raw() const { return reinterpret_cast<const uint64_t *>(p); }
};

#if defined(KRVN_BN_LIMBS_ADX)
using krvn::bn::limbs::x86_path;
#endif

// sj += l + c for the double limb (h l) of a product; returns the new high
// limb, which cannot wrap (a product's high limb is at most 2^64 - 2).
inline uint64_t add_two(uint64_t &sj, uint64_t l, uint64_t h, uint64_t c) {
  uint64_t t;
  unsigned char cy = add_carry(0, sj, l, &t);
  add_carry(cy, h, 0, &h);
  cy = add_carry(0, t, c, &sj);
  add_carry(cy, h, 0, &h);
  return h;
}

// One limb of s += x * m with the carry limb c, the carries chained
// limb-wise rather than through 128-bit sums, which leaves the compiler
// fewer instructions per limb.
inline uint64_t mul_add_step(uint64_t &sj, uint64_t xj, uint64_t m, uint64_t c) {
  const u128 p = static_cast<u128>(m) * xj;
  return add_two(sj, lo(p), hi(p), c);
}

// s[at .. at + k - 1] += x * m; returns the carry limb. Kept out of line:
// inlined into the callers' loops the compiler runs short of registers.
template <class S, class X>
__attribute__((noinline)) uint64_t add_mul(S s, int at, X x, int k, uint64_t m) {
  uint64_t c = 0;
  int j = 0;
  for (; j + 2 <= k; j += 2) {
    uint64_t s0 = s.get(at + j), s1 = s.get(at + j + 1);
    c = mul_add_step(s0, x.get(j), m, c);
    c = mul_add_step(s1, x.get(j + 1), m, c);
    s.set(at + j, s0);
    s.set(at + j + 1, s1);
  }
  if (j < k) {
    uint64_t s0 = s.get(at + j);
    c = mul_add_step(s0, x.get(j), m, c);
    s.set(at + j, s0);
  }
  return c;
}

// s[at .. at + k - 1] += x * (m0 + m1 2^64) with c0 added at s[at]; the two
// limbs above, for positions at + k and at + k + 1, go to *top0 and *top1.
// Two rows in one pass read and write each limb of s once for two
// products.
template <class S, class X>
__attribute__((noinline)) void add_mul2(S s, int at, X x, int k, uint64_t m0, uint64_t m1, uint64_t c0, uint64_t *top0,
                                        uint64_t *top1) {
  uint64_t c1 = 0;
  for (int j = 0; j < k; ++j) {
    // Position at + j: x[j] m0, and x[j - 1] m1 already in c0.
    const uint64_t xj = x.get(j);
    uint64_t sj = s.get(at + j);
    const uint64_t h = mul_add_step(sj, xj, m0, c0);
    s.set(at + j, sj);
    const u128 p = static_cast<u128>(xj) * m1;
    uint64_t l = h;
    c1 = add_two(l, lo(p), hi(p), c1);
    c0 = l;
  }
  *top0 = c0;
  *top1 = c1;
}

// Adds multiples of n to the 2k limbs of s so that the low k vanish;
// returns the carry out of the upper half (0 or 1). Rows go in pairs: the
// second multiplier is found from the limb the first row leaves below it.
template <class S>
uint64_t reduce(S s, const uint64_t *n, int k, uint64_t n0) {
#if defined(KRVN_BN_LIMBS_ADX)
  // The assembly row is quicker one row at a time than the paired rows.
  if (const krvn_x86_path *x = x86_path()) return x->reduce(s.raw(0), n, k, n0);
#endif
  uint64_t carry = 0;
  int i = 0;
  for (; i + 2 <= k; i += 2) {
    const uint64_t m0 = s.get(i) * n0;
    const u128 t = static_cast<u128>(n[0]) * m0 + s.get(i);
    const u128 v = static_cast<u128>(n[1]) * m0 + s.get(i + 1) + hi(t);
    const uint64_t m1 = lo(v) * n0;
    uint64_t c0, c1;
    add_mul2(s, i, LimbsIn{n}, k, m0, m1, 0, &c0, &c1);
    const u128 w0 = static_cast<u128>(s.get(i + k)) + c0 + carry;
    s.set(i + k, lo(w0));
    const u128 w1 = static_cast<u128>(s.get(i + k + 1)) + c1 + hi(w0);
    s.set(i + k + 1, lo(w1));
    carry = hi(w1);
  }
  for (; i < k; ++i) {
    const uint64_t c = add_mul(s, i, LimbsIn{n}, k, s.get(i) * n0);
    const u128 v = static_cast<u128>(s.get(i + k)) + c + carry;
    s.set(i + k, lo(v));
    carry = hi(v);
  }
  return carry;
}

// t[0 .. ka + kb - 1] = a * b, row pairs of b at a time, over t's low ka
// limbs zeroed here (each row writes its top limbs fresh).
template <class T, class A, class B>
void product_rows(T t, A a, int ka, B b, int kb) {
#if defined(KRVN_BN_LIMBS_ADX)
  if (const krvn_x86_path *x = x86_path()) {
    x->product(t.raw(0), a.raw(), ka, b.raw(), kb);
    return;
  }
#endif
  for (int j = 0; j < ka; ++j) t.set(j, 0);
  int i = 0;
  for (; i + 2 <= kb; i += 2) {
    uint64_t c0, c1;
    add_mul2(t, i, a, ka, b.get(i), b.get(i + 1), 0, &c0, &c1);
    t.set(i + ka, c0);
    t.set(i + ka + 1, c1);
  }
  for (; i < kb; ++i) t.set(i + ka, add_mul(t, i, a, ka, b.get(i)));
}

// s[0 .. 2k - 1] = a^2: the cross products once, doubled, then the squares
// of the limbs.
template <class S, class A>
void square_rows(S s, A a, int k) {
  for (int j = 0; j < 2 * k; ++j) s.set(j, 0);
  int i = 0;
#if defined(KRVN_BN_LIMBS_ADX)
  const krvn_x86_path *x = x86_path();
  const bool rows_done = x != nullptr;
  if (rows_done) x->square_cross(s.raw(0), a.raw(), k);
  const int paired = rows_done ? 0 : k, single = rows_done ? 0 : k;
#else
  const int paired = k, single = k;
#endif
  for (; i + 3 < paired; i += 2) {
    // Rows i and i + 1 of the cross products: a[i + 1] a[i] alone, then
    // a[i + 2 ..] times a[i] and a[i + 1] together.
    const u128 first = static_cast<u128>(a.get(i + 1)) * a.get(i) + s.get(2 * i + 1);
    s.set(2 * i + 1, lo(first));
    uint64_t c0, c1;
    add_mul2(s, 2 * i + 2, a.from(i + 2), k - i - 2, a.get(i), a.get(i + 1), hi(first), &c0, &c1);
    s.set(i + k, c0);
    s.set(i + k + 1, c1);
  }
  for (; i + 1 < single; ++i) s.set(i + k, add_mul(s, 2 * i + 1, a.from(i + 1), k - i - 1, a.get(i)));
  // Doubled and the squares added in one pass; nothing carries out of the
  // 2k limbs.
  uint64_t top = 0;
  unsigned char c = 0;
  for (i = 0; i < k; ++i) {
    const uint64_t v0 = s.get(2 * i), v1 = s.get(2 * i + 1), ai = a.get(i);
    const u128 sq = static_cast<u128>(ai) * ai;
    uint64_t w0, w1;
    c = add_carry(c, (v0 << 1) | top, lo(sq), &w0);
    c = add_carry(c, (v1 << 1) | (v0 >> 63), hi(sq), &w1);
    s.set(2 * i, w0);
    s.set(2 * i + 1, w1);
    top = v1 >> 63;
  }
}

}  // namespace

extern "C" {

void krvn_bn_limbs_mont_mul(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np, uint64_t n0,
                            int k) {
  if (k <= 0 || k > kMaxLimbs) return;
#if defined(KRVN_BN_LIMBS_ADX)
  // As for the square: the operands read in place, rp written at the end.
  if (const krvn_x86_path *x = x86_path()) {
    auto *r = reinterpret_cast<uint64_t *>(rp);
    const uint64_t *a = PairsIn{ap}.raw(), *b = PairsIn{bp}.raw(), *n = PairsIn{np}.raw();
    switch (k) {
      case 16: x->mont_mul16(r, a, b, n, n0); return;
      case 24: x->mont_mul24(r, a, b, n, n0); return;
      case 32: x->mont_mul32(r, a, b, n, n0); return;
      default: break;
    }
    uint64_t t[2 * kMaxLimbs];
    x->product(t, a, k, b, k);
    const uint64_t carry = x->reduce(t, n, k, n0);
    select_reduced(rp, t + k, carry, n, k);
    KORVANE_cleanse(t, sizeof(uint64_t) * static_cast<size_t>(2 * k));
    return;
  }
#endif
  uint64_t a[kMaxLimbs], n[kMaxLimbs], t[2 * kMaxLimbs];
  for (int j = 0; j < k; ++j) {
    a[j] = load(ap, j);
    n[j] = load(np, j);
  }
  // The product row by row, then the reduction: the same products as the
  // interleaved form, in the loop the compiler does best.
  product_rows(LimbArray{t}, LimbsIn{a}, k, PairsIn{bp}, k);
  const uint64_t carry = reduce(LimbArray{t}, n, k, n0);
  select_reduced(rp, t + k, carry, n, k);
  KORVANE_cleanse(t, sizeof(uint64_t) * static_cast<size_t>(2 * k));
  KORVANE_cleanse(a, sizeof(uint64_t) * static_cast<size_t>(k));
}

BN_ULONG krvn_bn_limbs_mont_reduce(BN_ULONG *tp, const BN_ULONG *np, uint64_t n0, int k) {
  uint64_t n[kMaxLimbs];
  if (k <= kMaxLimbs) {
    for (int j = 0; j < k; ++j) n[j] = load(np, j);
    return static_cast<BN_ULONG>(reduce(WordPairs{tp}, n, k, n0));
  }
  // Moduli beyond the stack copy: the same steps reading n in place.
  uint64_t carry = 0;
  for (int i = 0; i < k; ++i) {
    const uint64_t m = load(tp, i) * n0;
    uint64_t c = 0;
    for (int j = 0; j < k; ++j) {
      const u128 q = static_cast<u128>(m) * load(np, j) + load(tp, i + j) + c;
      store(tp, i + j, lo(q));
      c = hi(q);
    }
    const u128 v = static_cast<u128>(load(tp, i + k)) + c + carry;
    store(tp, i + k, lo(v));
    carry = hi(v);
  }
  return static_cast<BN_ULONG>(carry);
}

void krvn_bn_limbs_mont_sqr(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *np, uint64_t n0, int k) {
  if (k <= 0 || k > kMaxLimbs) return;
#if defined(KRVN_BN_LIMBS_ADX)
  // The assembly reads the word pairs of a and n in place (they are its
  // limbs on this little-endian host); rp may be ap, written only at the end.
  if (const krvn_x86_path *x = x86_path()) {
    auto *r = reinterpret_cast<uint64_t *>(rp);
    const uint64_t *a = PairsIn{ap}.raw(), *n = PairsIn{np}.raw();
    switch (k) {
      case 16: x->mont_sqr16(r, a, n, n0); return;
      case 24: x->mont_sqr24(r, a, n, n0); return;
      case 32: x->mont_sqr32(r, a, n, n0); return;
      default: break;
    }
    uint64_t s[2 * kMaxLimbs];
    std::memset(s, 0, sizeof(uint64_t) * static_cast<size_t>(2 * k));
    x->square_cross(s, a, k);
    x->double_add_squares(s, a, k);
    const uint64_t carry = x->reduce(s, n, k, n0);
    select_reduced(rp, s + k, carry, n, k);
    KORVANE_cleanse(s, sizeof(uint64_t) * static_cast<size_t>(2 * k));
    return;
  }
#endif
  uint64_t a[kMaxLimbs], n[kMaxLimbs], s[2 * kMaxLimbs];
  for (int j = 0; j < k; ++j) {
    a[j] = load(ap, j);
    n[j] = load(np, j);
  }
  square_rows(LimbArray{s}, LimbsIn{a}, k);
  const uint64_t carry = reduce(LimbArray{s}, n, k, n0);
  select_reduced(rp, s + k, carry, n, k);
  KORVANE_cleanse(s, sizeof(uint64_t) * static_cast<size_t>(2 * k));
  KORVANE_cleanse(a, sizeof(uint64_t) * static_cast<size_t>(k));
}

void krvn_bn_limbs_mul(BN_ULONG *r, const BN_ULONG *a, int ka, const BN_ULONG *b, int kb) {
  product_rows(WordPairs{r}, PairsIn{a}, ka, PairsIn{b}, kb);
}

void krvn_bn_limbs_sqr(BN_ULONG *r, const BN_ULONG *a, int k) { square_rows(WordPairs{r}, PairsIn{a}, k); }

}  // extern "C"

#endif
