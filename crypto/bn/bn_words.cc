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

#if defined(__x86_64__)
// Four limbs a pass, quads >= 1 passes, r exactly a or b or apart from
// both: each pass loads before it stores. The compiler gives the carry
// built-ins a byte and a stack slot per limb, which costs more than the
// additions; one adc (sbb) chain here, kept across the passes since lea and
// dec leave the carry flag alone.
#define KRVN_LIMB_QUADS(op)                                                              \
  "clc\n"                                                                                \
  "1:\n\t"                                                                              \
  "movq (%[a]), %%r8\n\t"                                                               \
  "movq 8(%[a]), %%r9\n\t"                                                              \
  "movq 16(%[a]), %%r10\n\t"                                                            \
  "movq 24(%[a]), %%r11\n\t" op " (%[b]), %%r8\n\t" op " 8(%[b]), %%r9\n\t" op          \
  " 16(%[b]), %%r10\n\t" op " 24(%[b]), %%r11\n\t"                                      \
  "movq %%r8, (%[r])\n\t"                                                               \
  "movq %%r9, 8(%[r])\n\t"                                                              \
  "movq %%r10, 16(%[r])\n\t"                                                            \
  "movq %%r11, 24(%[r])\n\t"                                                            \
  "leaq 32(%[a]), %[a]\n\t"                                                             \
  "leaq 32(%[b]), %[b]\n\t"                                                             \
  "leaq 32(%[r]), %[r]\n\t"                                                             \
  "decq %[q]\n\t"                                                                       \
  "jnz 1b\n\t"                                                                          \
  "setc %[c]\n\t"

inline unsigned char add_quads(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, long quads) {
  unsigned char c;
  __asm__ volatile(KRVN_LIMB_QUADS("adcq")
                   : [c] "=r"(c), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [q] "+r"(quads)
                   :
                   : "r8", "r9", "r10", "r11", "cc", "memory");
  return c;
}
inline unsigned char sub_quads(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, long quads) {
  unsigned char c;
  __asm__ volatile(KRVN_LIMB_QUADS("sbbq")
                   : [c] "=r"(c), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [q] "+r"(quads)
                   :
                   : "r8", "r9", "r10", "r11", "cc", "memory");
  return c;
}
#undef KRVN_LIMB_QUADS
#endif

// r = a op b over the whole limbs of n words, carry or borrow chained, four
// limbs a pass so that within a pass it stays in the flags; *i ends at the
// first word left for the one-word loop, and the carry out is returned.
template <limb_op Op, unsigned char (*Quads)(BN_ULONG *, const BN_ULONG *, const BN_ULONG *, long)>
inline unsigned char limb_pass(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n, int *i) {
  namespace l = krvn::bn::limbs;
  unsigned char c = 0;
  int k = 0;
  if (Quads != nullptr) {
    if (n >= 8) {
      c = Quads(r, a, b, n >> 3);
      k = n & ~7;
    }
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

#if defined(__x86_64__)
constexpr auto kAddQuads = add_quads;
constexpr auto kSubQuads = sub_quads;
#else
constexpr unsigned char (*kAddQuads)(BN_ULONG *, const BN_ULONG *, const BN_ULONG *, long) = nullptr;
constexpr unsigned char (*kSubQuads)(BN_ULONG *, const BN_ULONG *, const BN_ULONG *, long) = nullptr;
#endif
#endif

}  // namespace

extern "C" {

BN_ULONG bn_add_words(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b, int n) {
  uint64_t c = 0;
  int i = 0;
#if defined(KRVN_BN_LIMBS)
  c = limb_pass<krvn::bn::limbs::add_carry, kAddQuads>(r, a, b, n, &i);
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
  borrow = limb_pass<krvn::bn::limbs::sub_borrow, kSubQuads>(r, a, b, n, &i);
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
