// The ladder loop for the P-256 and P-384 primes on AVX-512 IFMA. A field
// value is limbs in radix 2^52 (five for P-256, eight for P-384), and a
// vector holds one limb of eight values, so a batch of eight independent
// Montgomery products costs one product's instructions. The registers X1,
// Z1, X2, Z2 sit in lanes 0-3 of the state; a step runs its products as
// three batches (seven, seven, four) with the sums and differences between
// them done lane-parallel on whole vectors, the operands of each batch
// gathered from the previous one by permutes.
//
// Inside, Montgomery form has R = 2^(52·limbs) (2^260, 2^416): one 52-bit
// round per limb. Entry and exit are one batched product each, by
// R²/2^256 and 2^256 mod p (P-384: R²/2^384, 2^384).
//
// P-256 bounds, as multiples of p (p < 2^256 = R/16, so a product of inputs
// below αp and βp is below (αβ/16 + 1)p; every value must stay below
// 2^260 > 15.9p and every product input normalized). The state enters a
// step below γ = 1 + 2^-27 (after fold). Then, with b4 = 4b and x below γ:
//   first batch:  X1+Z1 < 2γ;  A1..A4, D1, D2 < 1.07;  D3 = (X1+Z1)² < 1.26
//   sums:         A1' = A3+A4 < 2.13,  A5 = A1−3A2+4p < 5.07 (3A2 < 3.2),
//                 A4' = A3−A4+2p < 3.07,  D5 = D1+3D2 < 4.26,
//                 D3' = D3−D1−D2+3p < 4.26 (D1+D2 < 2.13),  D1' = D1−3D2+4p < 5.07
//   second batch: A1'A5 < 1.68, A2² < 1.08, A4'² < 1.59, D5² < 2.14,
//                 D2D3' < 1.29, D2² < 1.08, D3'D1' < 2.35
//   third batch:  all four below 1.11
//   results:      X1 = D5²−b4D4+2p < 4.14,  Z1 = b4D2²+2D3'D1' < 5.81,
//                 X2 = 2A1'A5+b4A2²−xZ2+2p < 6.47,  Z2 = A4'² < 1.59
// and fold takes each below p + 2^228 < γp again.
//
// P-384 has room to spare: p < 2^384 = R/2^32, so products of inputs below
// 2^390 land below p + 2^364, every subtrahend is such a product and stays
// below the same multiples of p, and the results stay below 6p < 2^387
// without a fold.
//
// Every subtraction adds a multiple of p above the largest subtrahend, so
// no value goes negative; single limbs may, and the signed normalization
// carries them.
#include "include/internal/x86_64/ecp_ladder_ifma.h"

#include <immintrin.h>

#include "include/internal/cpuid.h"
#include "include/korvane/crypto.h"

// GCC's intrinsics start many results from a deliberately undefined vector
// and its own uninitialized-use warnings then fire on them when inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ec::ifma {

bool available() { return (KRVN_G(KORVANE_x86cap) & KRVN_X86_IFMA) != 0; }

#define KRVN_IFMA __attribute__((target("avx512f,avx512vl,avx512ifma")))
#define KRVN_IFMA_INLINE KRVN_IFMA __attribute__((always_inline)) inline

namespace {

using V = __m512i;
constexpr uint64_t kMask52 = (uint64_t{1} << 52) - 1;

template <int L>
struct F {
  V l[L];
};

KRVN_IFMA_INLINE V lanes(int64_t a0, int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5,
                         int64_t a6, int64_t a7) {
  return _mm512_set_epi64(a7, a6, a5, a4, a3, a2, a1, a0);
}
KRVN_IFMA_INLINE V splat(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }

// The primes. Each gives its limbs, the entry and exit factors (kIn4 takes
// b to 4b on the way in) and one Montgomery round on the columns t.
struct P256 {
  static constexpr int kLimbs = 5, kWords = 4;
  static constexpr bool kFold = true;
  // p = 2^256 − 2^224 + 2^192 + 2^96 − 1; limb 2 is zero.
  static constexpr uint64_t kP[kLimbs] = {0xfffffffffffffu, 0xfffffffffffu, 0, 0x1000000000u, 0xffffffff0000u};
  static constexpr uint64_t kIn[kLimbs] = {0x100u, 0, 0xfffffffffffffu, 0xfefffffffffffu, 0xffffffu};
  static constexpr uint64_t kIn4[kLimbs] = {0x400u, 0, 0xffffffffffffcu, 0xfbfffffffffffu, 0x3ffffffu};
  static constexpr uint64_t kOut[kLimbs] = {0x1u, 0xff00000000000u, 0xfffffffffffffu, 0xfffefffffffffu, 0xffffu};

  // p ≡ −1 mod 2^52: the quotient is the column's low bits and its p0 part
  // needs no multiply, t + q·(2^52 − 1) = (⌊t/2^52⌋ + q)·2^52.
  KRVN_IFMA_INLINE static void round(V *t, int k) {
    const V q = _mm512_and_si512(t[k], splat(kMask52));
    const V p1 = splat(kP[1]), p3 = splat(kP[3]), p4 = splat(kP[4]);
    t[k + 1] = _mm512_add_epi64(t[k + 1], _mm512_add_epi64(_mm512_srli_epi64(t[k], 52), q));
    t[k + 1] = _mm512_madd52lo_epu64(t[k + 1], q, p1);
    t[k + 2] = _mm512_madd52hi_epu64(t[k + 2], q, p1);
    t[k + 3] = _mm512_madd52lo_epu64(t[k + 3], q, p3);
    t[k + 4] = _mm512_madd52hi_epu64(t[k + 4], q, p3);
    t[k + 4] = _mm512_madd52lo_epu64(t[k + 4], q, p4);
    t[k + 5] = _mm512_madd52hi_epu64(t[k + 5], q, p4);
  }
};

struct P384 {
  static constexpr int kLimbs = 8, kWords = 6;
  static constexpr bool kFold = false;
  // p = 2^384 − 2^128 − 2^96 + 2^32 − 1.
  static constexpr uint64_t kP[kLimbs] = {0xffffffffu,       0xff00000000000u, 0xffffffeffffffu,
                                          0xfffffffffffffu, 0xfffffffffffffu, 0xfffffffffffffu,
                                          0xfffffffffffffu, 0xfffffu};
  static constexpr uint64_t kIn[kLimbs] = {0, 0xff00000001000u, 0xfffffffffffffu, 0x100000000fu, 0, 0, 0, 0};
  static constexpr uint64_t kIn4[kLimbs] = {0, 0xfc00000004000u, 0xfffffffffffffu, 0x400000003fu, 0, 0, 0, 0};
  static constexpr uint64_t kOut[kLimbs] = {0xfffff00000001u, 0xfffffffffffu, 0x1000000u, 0, 0, 0, 0, 0};

  // −1/p mod 2^52 = 2^32 + 1: the quotient is t + (t << 32), no multiply.
  KRVN_IFMA_INLINE static void round(V *t, int k) {
    const V q = _mm512_and_si512(_mm512_add_epi64(t[k], _mm512_slli_epi64(t[k], 32)), splat(kMask52));
    for (int j = 0; j < kLimbs; ++j) {
      t[k + j] = _mm512_madd52lo_epu64(t[k + j], q, splat(kP[j]));
      t[k + j + 1] = _mm512_madd52hi_epu64(t[k + j + 1], q, splat(kP[j]));
    }
    t[k + 1] = _mm512_add_epi64(t[k + 1], _mm512_srli_epi64(t[k], 52));
  }
};

// Per-lane multiples of p: limb j of c[l]·p in lane l, not normalized (a
// sum's normalization carries it).
template <class C>
KRVN_IFMA_INLINE void multiples_of_p(F<C::kLimbs> *r, const int64_t (&c)[8]) {
  for (int j = 0; j < C::kLimbs; ++j) {
    const int64_t p = static_cast<int64_t>(C::kP[j]);
    r->l[j] = lanes(c[0] * p, c[1] * p, c[2] * p, c[3] * p, c[4] * p, c[5] * p, c[6] * p, c[7] * p);
  }
}

// Carries limbs of either sign up to the top, for a non-negative value:
// every limb below the top ends in [0, 2^52).
template <int L>
KRVN_IFMA_INLINE void normalize(F<L> *a) {
  const V m = splat(kMask52);
  for (int j = 0; j < L - 1; ++j) {
    const V c = _mm512_srai_epi64(a->l[j], 52);
    a->l[j] = _mm512_and_si512(a->l[j], m);
    a->l[j + 1] = _mm512_add_epi64(a->l[j + 1], c);
  }
}

// Montgomery product of normalized a, b: the schoolbook columns, then one
// round a limb; no column passes 2^60.
template <class C>
KRVN_IFMA_INLINE void mont(F<C::kLimbs> *r, const F<C::kLimbs> &a, const F<C::kLimbs> &b) {
  constexpr int L = C::kLimbs;
  V t[2 * L];
  for (V &v : t) v = _mm512_setzero_si512();
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < L; ++j) {
      t[i + j] = _mm512_madd52lo_epu64(t[i + j], a.l[i], b.l[j]);
      t[i + j + 1] = _mm512_madd52hi_epu64(t[i + j + 1], a.l[i], b.l[j]);
    }
  }
  for (int k = 0; k < L; ++k) C::round(t, k);
  for (int j = 0; j < L; ++j) r->l[j] = t[L + j];
  normalize(r);
}

// P-256: v mod 2^256 + ⌊v/2^256⌋·(2^256 − p), with 2^256 − p = 2^224 −
// 2^192 − 2^96 + 1: the residue below 2^256 + 15·2^224 < p + 2^228.
KRVN_IFMA_INLINE void fold_top(F<5> *a) {
  const V h = _mm512_srli_epi64(a->l[4], 48);
  a->l[4] = _mm512_add_epi64(_mm512_and_si512(a->l[4], splat((uint64_t{1} << 48) - 1)),
                             _mm512_slli_epi64(h, 16));
  a->l[0] = _mm512_add_epi64(a->l[0], h);
  a->l[1] = _mm512_sub_epi64(a->l[1], _mm512_slli_epi64(h, 44));
  a->l[3] = _mm512_sub_epi64(a->l[3], _mm512_slli_epi64(h, 36));
  normalize(a);
}

template <int L>
KRVN_IFMA_INLINE void permute(F<L> *r, V idx, const F<L> &a) {
  for (int j = 0; j < L; ++j) r->l[j] = _mm512_permutexvar_epi64(idx, a.l[j]);
}
// Lanes 0-7 of the index pick from a, 8-15 from b.
template <int L>
KRVN_IFMA_INLINE void gather(F<L> *r, const F<L> &a, V idx, const F<L> &b) {
  for (int j = 0; j < L; ++j) r->l[j] = _mm512_permutex2var_epi64(a.l[j], idx, b.l[j]);
}
// a = mask ? b : a, lane by lane.
template <int L>
KRVN_IFMA_INLINE void select(F<L> *a, V mask, const F<L> &b) {
  for (int j = 0; j < L; ++j) a->l[j] = _mm512_ternarylogic_epi64(mask, b.l[j], a->l[j], 0xca);
}

template <int L>
KRVN_IFMA_INLINE void load(F<L> *r, const Lanes<L> &a) {
  for (int j = 0; j < L; ++j) r->l[j] = _mm512_loadu_si512(a.v[j]);
}
template <int L>
KRVN_IFMA_INLINE void store(Lanes<L> *r, const F<L> &a) {
  for (int j = 0; j < L; ++j) _mm512_storeu_si512(r->v[j], a.l[j]);
}

// The radix change of a value of W 64-bit words into L limbs a stride apart
// and back; positions are public.
template <int W, int L>
void to_radix52(uint64_t *l, int stride, const uint64_t *w) {
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, at = bit / 64, r = bit % 64;
    uint64_t v = at < W ? w[at] >> r : 0;
    if (r > 12 && at + 1 < W) v |= w[at + 1] << (64 - r);
    l[j * stride] = v & kMask52;
  }
}
template <int W, int L>
void from_radix52(uint64_t *w, const uint64_t *l, int stride) {
  for (int i = 0; i < W; ++i) w[i] = 0;
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, at = bit / 64, r = bit % 64;
    const uint64_t v = l[j * stride];
    if (at < W) w[at] |= v << r;
    if (r > 12 && at + 1 < W) w[at + 1] |= v >> (64 - r);
  }
}

// The canonical words of lanes 0..n-1 into the loop's form, each lane's
// factor kIn or kIn4 chosen by the public mask four.
template <class C>
KRVN_IFMA void enter_lanes(F<C::kLimbs> *r, const uint64_t (*w)[C::kWords], int n, __mmask8 four) {
  constexpr int L = C::kLimbs;
  Lanes<L> u{};
  for (int l = 0; l < n; ++l) to_radix52<C::kWords, L>(&u.v[0][l], kLanes, w[l]);
  F<L> a, c;
  load(&a, u);
  KORVANE_cleanse(&u, sizeof u);
  for (int j = 0; j < L; ++j) c.l[j] = _mm512_mask_blend_epi64(four, splat(C::kIn[j]), splat(C::kIn4[j]));
  mont<C>(r, a, c);
  if constexpr (C::kFold) fold_top(r);
}

// Back to R = 2^256 (2^384), then the one conditional subtraction of p
// that a value below 2p needs, chosen by the sign of the difference.
template <class C>
KRVN_IFMA void leave_lanes(uint64_t (*w)[C::kWords], const F<C::kLimbs> &a, int n) {
  constexpr int L = C::kLimbs;
  F<L> c, o, d;
  for (int j = 0; j < L; ++j) c.l[j] = splat(C::kOut[j]);
  mont<C>(&o, a, c);
  for (int j = 0; j < L; ++j) d.l[j] = _mm512_sub_epi64(o.l[j], splat(C::kP[j]));
  normalize(&d);
  const V negative = _mm512_srai_epi64(d.l[L - 1], 63);
  select(&d, negative, o);
  Lanes<L> u;
  store(&u, d);
  for (int l = 0; l < n; ++l) from_radix52<C::kWords, L>(w[l], &u.v[0][l], kLanes);
  KORVANE_cleanse(&u, sizeof u);
}

// The loop's fixed operands: lane indices and per-lane multiples of p.
template <class C>
struct Plan {
  V z1_to_0, l1, r1, f1, g1, h1, l2, r2, l3, r3, f3, g3, h3, swap;
  __mmask8 times3, negate, minus_h;
  F<C::kLimbs> k1, k3;

  KRVN_IFMA Plan() {
    // State lanes: 0 X1, 1 Z1, 2 X2, 3 Z2, 4-7 zero; s = X1 + Z1 in lane 0.
    z1_to_0 = lanes(1, 7, 7, 7, 7, 7, 7, 7);
    // First batch [A1 A2 A3 A4 D1 D2 D3 0] = [X1X2, Z1Z2, X1Z2, Z1X2, X1², Z1², s²].
    l1 = lanes(0, 1, 0, 1, 0, 1, 8, 4);
    r1 = lanes(2, 3, 3, 2, 0, 1, 8, 4);
    // W = F ± c·G − H + k·p: [A3+A4, A1−3A2, A3−A4, D1+3D2, D3−D1−D2, D1−3D2, 0, 0].
    f1 = lanes(2, 0, 2, 4, 6, 4, 7, 7);
    g1 = lanes(3, 1, 3, 5, 4, 5, 7, 7);
    h1 = lanes(7, 7, 7, 7, 5, 7, 7, 7);
    times3 = 0x2a;
    negate = 0x36;
    minus_h = 0x10;
    multiples_of_p<C>(&k1, {0, 4, 2, 0, 3, 4, 0, 0});
    // Second batch from first (0-7) and W (8-15):
    // [A1'A5, A2², A4'², D5², D2D3', D2², D3'D1', 0].
    l2 = lanes(8, 1, 10, 11, 5, 5, 12, 7);
    r2 = lanes(9, 1, 10, 11, 12, 5, 13, 7);
    // Third batch from the second (0-7) and [b4, x, 0...] (8-15):
    // [b4A2², xZ2, b4D4, b4D2², 0...].
    l3 = lanes(8, 9, 8, 8, 15, 15, 15, 15);
    r3 = lanes(1, 2, 4, 5, 15, 15, 15, 15);
    // New state from the second (0-7) and third (8-15) batches, F + 2G − H + k·p:
    // X1 = D5² − b4D4, Z1 = b4D2² + 2D3'D1', X2 = b4A2² + 2A1'A5 − xZ2, Z2 = A4'².
    f3 = lanes(3, 11, 8, 2, 7, 7, 7, 7);
    g3 = lanes(7, 6, 0, 7, 7, 7, 7, 7);
    h3 = lanes(10, 7, 9, 7, 7, 7, 7, 7);
    multiples_of_p<C>(&k3, {2, 0, 2, 0, 0, 0, 0, 0});
    swap = lanes(2, 3, 0, 1, 4, 5, 6, 7);
  }
};

// s = r + s and r = 2r on the state, the constants c = [b4, x, 0...].
template <class C>
KRVN_IFMA_INLINE void step(F<C::kLimbs> *st, const F<C::kLimbs> &c, const Plan<C> &pl) {
  constexpr int L = C::kLimbs;
  F<L> s, a, b, g, h, p1, p2, p3;
  permute(&s, pl.z1_to_0, *st);
  for (int j = 0; j < L; ++j) s.l[j] = _mm512_add_epi64(s.l[j], st->l[j]);
  normalize(&s);
  gather(&a, *st, pl.l1, s);
  gather(&b, *st, pl.r1, s);
  mont<C>(&p1, a, b);

  permute(&a, pl.f1, p1);
  permute(&g, pl.g1, p1);
  permute(&h, pl.h1, p1);
  for (int j = 0; j < L; ++j) {
    const V g3 = _mm512_mask_add_epi64(g.l[j], pl.times3, g.l[j], _mm512_slli_epi64(g.l[j], 1));
    V w = _mm512_mask_sub_epi64(_mm512_add_epi64(a.l[j], g3), pl.negate, a.l[j], g3);
    w = _mm512_mask_sub_epi64(w, pl.minus_h, w, h.l[j]);
    s.l[j] = _mm512_add_epi64(w, pl.k1.l[j]);
  }
  normalize(&s);
  gather(&a, p1, pl.l2, s);
  gather(&b, p1, pl.r2, s);
  mont<C>(&p2, a, b);

  gather(&a, p2, pl.l3, c);
  gather(&b, p2, pl.r3, c);
  mont<C>(&p3, a, b);

  gather(&a, p2, pl.f3, p3);
  gather(&g, p2, pl.g3, p3);
  gather(&h, p2, pl.h3, p3);
  for (int j = 0; j < L; ++j) {
    const V v = _mm512_add_epi64(a.l[j], _mm512_slli_epi64(g.l[j], 1));
    st->l[j] = _mm512_add_epi64(_mm512_sub_epi64(v, h.l[j]), pl.k3.l[j]);
  }
  normalize(st);
  if constexpr (C::kFold) fold_top(st);
}

template <class C>
KRVN_IFMA_INLINE void ladder(uint64_t *X1, uint64_t *Z1, uint64_t *X2, uint64_t *Z2, const uint64_t *x,
                             const uint64_t *b, const BN_ULONG *kw, int bits) {
  constexpr int L = C::kLimbs, W = C::kWords;
  uint64_t w[6][W];
  const uint64_t *in[6] = {X1, Z1, X2, Z2, x, b};
  for (int v = 0; v < 6; ++v)
    for (int i = 0; i < W; ++i) w[v][i] = in[v][i];
  F<L> st, c;
  // Lane 5 takes b to 4b on the way in.
  enter_lanes<C>(&c, w, 6, 0x20);
  KORVANE_cleanse(w, sizeof w);
  for (int j = 0; j < L; ++j) st.l[j] = _mm512_maskz_mov_epi64(0x0f, c.l[j]);
  const V b4_x = lanes(5, 4, 7, 7, 7, 7, 7, 7);
  for (int j = 0; j < L; ++j) c.l[j] = _mm512_maskz_permutexvar_epi64(0x03, b4_x, c.l[j]);

  const Plan<C> pl;
  F<L> t;
  uint64_t prev = 1;
  for (int i = bits - 1; i >= 0; --i) {
    const uint64_t bit = (kw[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
    permute(&t, pl.swap, st);
    select(&st, splat(0 - (bit ^ prev)), t);
    step<C>(&st, c, pl);
    prev = bit;
  }
  permute(&t, pl.swap, st);
  select(&st, splat(0 - prev), t);

  uint64_t out[4][W];
  leave_lanes<C>(out, st, 4);
  uint64_t *const reg[4] = {X1, Z1, X2, Z2};
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < W; ++i) reg[v][i] = out[v][i];
  KORVANE_cleanse(out, sizeof out);
}

template <class C>
KRVN_IFMA_INLINE void mul_lanes(Lanes<C::kLimbs> *r, const Lanes<C::kLimbs> &a, const Lanes<C::kLimbs> &b) {
  F<C::kLimbs> x, y, z;
  load(&x, a);
  load(&y, b);
  mont<C>(&z, x, y);
  store(r, z);
}
template <class C>
KRVN_IFMA_INLINE void leave_from(uint64_t (*w)[C::kWords], const Lanes<C::kLimbs> &a, int n) {
  F<C::kLimbs> x;
  load(&x, a);
  leave_lanes<C>(w, x, n);
}
template <class C>
KRVN_IFMA_INLINE void enter_to(Lanes<C::kLimbs> *r, const uint64_t (*w)[C::kWords], int n) {
  F<C::kLimbs> x;
  enter_lanes<C>(&x, w, n, 0);
  store(r, x);
}

}  // namespace

namespace p256 {
KRVN_IFMA void mul(Lanes *r, const Lanes &a, const Lanes &b) { mul_lanes<P256>(r, a, b); }
KRVN_IFMA void fold(Lanes *r, const Lanes &a) {
  F<kLimbs> x;
  load(&x, a);
  fold_top(&x);
  store(r, x);
}
KRVN_IFMA void enter(Lanes *r, const uint64_t (*w)[4], int n) { enter_to<P256>(r, w, n); }
KRVN_IFMA void leave(uint64_t (*w)[4], const Lanes &a, int n) { leave_from<P256>(w, a, n); }
}  // namespace p256

namespace p384 {
KRVN_IFMA void mul(Lanes *r, const Lanes &a, const Lanes &b) { mul_lanes<P384>(r, a, b); }
KRVN_IFMA void enter(Lanes *r, const uint64_t (*w)[6], int n) { enter_to<P384>(r, w, n); }
KRVN_IFMA void leave(uint64_t (*w)[6], const Lanes &a, int n) { leave_from<P384>(w, a, n); }
}  // namespace p384

KRVN_IFMA void ladder_p256(uint64_t X1[4], uint64_t Z1[4], uint64_t X2[4], uint64_t Z2[4],
                           const uint64_t x[4], const uint64_t b[4], const BN_ULONG *kw, int bits) {
  ladder<P256>(X1, Z1, X2, Z2, x, b, kw, bits);
}

KRVN_IFMA void ladder_p384(uint64_t X1[6], uint64_t Z1[6], uint64_t X2[6], uint64_t Z2[6],
                           const uint64_t x[6], const uint64_t b[6], const BN_ULONG *kw, int bits) {
  ladder<P384>(X1, Z1, X2, Z2, x, b, kw, bits);
}

}  // namespace ec::ifma
