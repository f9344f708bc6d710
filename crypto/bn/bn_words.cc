// The inner loops of all big-number arithmetic, on bare vectors of 32-bit
// words, least significant first. Portable: products are formed in 64 bits.
// Apart from the division of a double word, no branch or index depends on a
// word value. The PowerPC build multiplies with its own machine routines
// (bn_words_ppc.S), which chain the carries of four words at a time and so
// need fewer instructions per word than the compiled loops; the portable
// routines serve every other build and are the machine routines' reference;
// where the compiler forms 128-bit products they take the words in pairs,
// which halves the carry steps of the loops.
#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"

namespace {

inline uint64_t wide(BN_ULONG x) { return static_cast<uint64_t>(x); }
inline BN_ULONG low(uint64_t x) { return static_cast<BN_ULONG>(x); }
inline BN_ULONG high(uint64_t x) { return static_cast<BN_ULONG>(x >> 32); }

#if defined(KRVN_BN_LIMBS)
using limb_op = unsigned char (*)(unsigned char, uint64_t, uint64_t, uint64_t *);
using quads_fn = uint64_t (*)(uint64_t *, const uint64_t *, const uint64_t *, long);

#if defined(KRVN_BN_LIMBS_ADX)
inline quads_fn add_quads() {
  const krvn_x86_path *x = krvn::bn::limbs::x86_path();
  return x != nullptr ? x->add_quads : nullptr;
}
inline quads_fn sub_quads() {
  const krvn_x86_path *x = krvn::bn::limbs::x86_path();
  return x != nullptr ? x->sub_quads : nullptr;
}
#else
inline quads_fn add_quads() { return nullptr; }
inline quads_fn sub_quads() { return nullptr; }
#endif

// r = a op b over the whole limbs of n words, carry or borrow chained, four
// limbs a pass so that within a pass it stays in the flags; *i ends at the
// first word left for the one-word loop, and the carry out is returned. The
// host's path record may have the passes as one chain of its own (Quads
// names it, or null).
template <limb_op Op, quads_fn (*Quads)()>
inline unsigned char limb_pass(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n, int *i) {
  namespace l = krvn::bn::limbs;
  unsigned char c = 0;
  int k = 0;
  const quads_fn quads = n >= 8 ? Quads() : nullptr;
  if (quads != nullptr) {
    c = static_cast<unsigned char>(quads(reinterpret_cast<uint64_t *>(r), reinterpret_cast<const uint64_t *>(a),
                                         reinterpret_cast<const uint64_t *>(b), n >> 3));
    k = n & ~7;
  } else {
    for (; k + 8 <= n; k += 8) {
      uint64_t t0, t1, t2, t3;
      c = Op(c, l::load(a + k, 0), l::load(b + k, 0), &t0);
      c = Op(c, l::load(a + k, 1), l::load(b + k, 1), &t1);
      c = Op(c, l::load(a + k, 2), l::load(b + k, 2), &t2);
      c = Op(c, l::load(a + k, 3), l::load(b + k, 3), &t3);
      l::store(r + k, 0, t0);
      l::store(r + k, 1, t1);
      l::store(r + k, 2, t2);
      l::store(r + k, 3, t3);
    }
  }
  for (; k + 2 <= n; k += 2) {
    uint64_t t;
    c = Op(c, l::load(a + k, 0), l::load(b + k, 0), &t);
    l::store(r + k, 0, t);
  }
  *i = k;
  return c;
}

#endif

}  // namespace

extern "C" {

BN_ULONG bn_add_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  uint64_t c = 0;
  int i = 0;
#if defined(KRVN_BN_LIMBS)
  c = limb_pass<krvn::bn::limbs::add_carry, add_quads>(r, a, b, n, &i);
#endif
  for (; i < n; ++i) {
    c += wide(a[i]) + b[i];
    r[i] = low(c);
    c >>= 32;
  }
  return low(c);
}

BN_ULONG bn_sub_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  BN_ULONG borrow = 0;
  int i = 0;
#if defined(KRVN_BN_LIMBS)
  borrow = limb_pass<krvn::bn::limbs::sub_borrow, sub_quads>(r, a, b, n, &i);
#endif
  for (; i < n; ++i) {
    const uint64_t d = wide(a[i]) - b[i] - borrow;
    r[i] = low(d);
    borrow = high(d) & 1;
  }
  return borrow;
}

BN_ULONG bn_mul_words_portable(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w) {
  BN_ULONG c = 0;
  int i = 0;
#if defined(KRVN_BN_LIMBS)
  namespace l = krvn::bn::limbs;
  for (; i + 2 <= n; i += 2) {
    const l::u128 t = static_cast<l::u128>(l::load(a + i, 0)) * w + c;
    l::store(r + i, 0, l::lo(t));
    c = static_cast<BN_ULONG>(l::hi(t));  // below 2^32: a 64 x 32-bit product plus a word
  }
#endif
  for (; i < n; ++i) {
    const uint64_t t = wide(a[i]) * w + c;
    r[i] = low(t);
    c = high(t);
  }
  return c;
}

BN_ULONG bn_mul_add_words_portable(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w) {
  BN_ULONG c = 0;
  int i = 0;
#if defined(KRVN_BN_LIMBS)
  namespace l = krvn::bn::limbs;
  for (; i + 2 <= n; i += 2) {
    const l::u128 t = static_cast<l::u128>(l::load(a + i, 0)) * w + l::load(r + i, 0) + c;
    l::store(r + i, 0, l::lo(t));
    c = static_cast<BN_ULONG>(l::hi(t));
  }
#endif
  for (; i < n; ++i) {
    const uint64_t t = wide(a[i]) * w + r[i] + c;
    r[i] = low(t);
    c = high(t);
  }
  return c;
}

void bn_sqr_words_portable(BN_ULONG *r, const BN_ULONG *a, int n) {
  for (int i = 0; i < n; ++i) {
    const uint64_t t = wide(a[i]) * a[i];
    r[2 * i] = low(t);
    r[2 * i + 1] = high(t);
  }
}

#if defined(KRVN_BN_LIMBS)
BN_ULONG krvn_bn_limbs_sub_mul_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w) {
  namespace l = krvn::bn::limbs;
  uint64_t c = 0;  // the multiple's carry word plus the borrow, below 2^32 + 1
  int i = 0;
#if defined(KRVN_BN_LIMBS_ADX)
  if (const krvn_x86_path *x = l::x86_path()) {
    c = x->submul(reinterpret_cast<uint64_t *>(r), reinterpret_cast<const uint64_t *>(a), n / 2, w);
    i = n & ~1;
  }
#endif
  for (; i + 2 <= n; i += 2) {
    const l::u128 p = static_cast<l::u128>(l::load(a + i, 0)) * w + c;
    const uint64_t x = l::load(r + i, 0);
    l::store(r + i, 0, x - l::lo(p));
    c = l::hi(p) + (x < l::lo(p) ? 1u : 0u);
  }
  for (; i < n; ++i) {
    const uint64_t p = wide(a[i]) * w + c;
    const BN_ULONG x = r[i];
    r[i] = x - low(p);
    c = high(p) + (x < low(p) ? 1u : 0u);
  }
  return low(c);
}
#endif

#if defined(__powerpc__)
#define KRVN_BN_PRODUCTS(name) name##_ppc
#else
#define KRVN_BN_PRODUCTS(name) name##_portable
#endif

BN_ULONG bn_mul_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w) {
  return KRVN_BN_PRODUCTS(bn_mul_words)(r, a, n, w);
}
BN_ULONG bn_mul_add_words(BN_ULONG *r, const BN_ULONG *a, int n, BN_ULONG w) {
  return KRVN_BN_PRODUCTS(bn_mul_add_words)(r, a, n, w);
}
void bn_sqr_words(BN_ULONG *r, const BN_ULONG *a, int n) { KRVN_BN_PRODUCTS(bn_sqr_words)(r, a, n); }

// Callers guarantee h < d; for d <= h < 2d the quotient is the true one
// reduced modulo 2^32, as a machine routine that reduces h once gives.
BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d) {
  if (d == 0) return BN_MASK2;
  if (h >= d) h -= d;
  return low(((wide(h) << 32) | l) / d);
}

int bn_cmp_words(const BN_ULONG *a, const BN_ULONG *b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

int bn_cmp_part_words(const BN_ULONG *a, const BN_ULONG *b, int cl, int dl) {
  const int n = cl - 1;
  if (dl < 0) {
    for (int i = dl; i < 0; ++i) {
      if (b[n - i] != 0) return -1;
    }
  }
  if (dl > 0) {
    for (int i = dl; i > 0; --i) {
      if (a[n + i] != 0) return 1;
    }
  }
  return bn_cmp_words(a, b, cl);
}

}  // extern "C"
