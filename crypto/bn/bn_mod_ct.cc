// Helpers for callers that keep residues at their modulus' full width so
// that no branch or length follows a secret value.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"

namespace {

// The widest modulus whose sums stay on the stack: P-521's words.
constexpr int kFullWidthMax = 17;

}  // namespace

extern "C" {

int krvn_bn_widen_fixed_top(BIGNUM *a, int words) {
  if (a->top > words || bn_expand_words(a, words) == nullptr) return 0;
  for (int i = a->top; i < words; ++i) a->d[i] = 0;
  a->top = words;
  return 1;
}

// Both operands at the modulus' width take the word routines straight, the
// reduction a masked choice; any other shape the general fixed-top form.
int krvn_bn_mod_add_full_width(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const int n = m->top;
  if (a->top != n || b->top != n || n > kFullWidthMax || bn_expand_words(r, n) == nullptr)
    return bn_mod_add_fixed_top(r, a, b, m);
  BN_ULONG sum[kFullWidthMax];
  const BN_ULONG carry = bn_add_words(sum, a->d, b->d, n);
  // All ones exactly when a + b < m: the sum stands.
  const BN_ULONG keep = carry - bn_sub_words(r->d, sum, m->d, n);
  for (int i = 0; i < n; ++i) r->d[i] = krvn::ct::select<BN_ULONG>(keep, sum[i], r->d[i]);
  r->top = n;
  r->neg = 0;
  return 1;
}

int krvn_bn_mod_sub_full_width(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const int n = m->top;
  if (a->top != n || b->top != n || n > kFullWidthMax || bn_expand_words(r, n) == nullptr)
    return bn_mod_sub_fixed_top(r, a, b, m);
  BN_ULONG back[kFullWidthMax];
  const BN_ULONG mask = 0u - bn_sub_words(r->d, a->d, b->d, n);
  for (int i = 0; i < n; ++i) back[i] = m->d[i] & mask;
  bn_add_words(r->d, r->d, back, n);
  r->top = n;
  r->neg = 0;
  return 1;
}

int krvn_bn_sub_word_fixed_top(BIGNUM *r, const BIGNUM *a, BN_ULONG w) {
  const int n = a->top;
  if (n == 0 || bn_expand_words(r, n) == nullptr) return 0;
  BN_ULONG borrow = w;
  for (int i = 0; i < n; ++i) {
    const uint64_t d = static_cast<uint64_t>(a->d[i]) - borrow;
    r->d[i] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 63);
  }
  r->top = n;
  r->neg = 0;
  return 1;
}

// The schoolbook product, whose steps follow the lengths alone: the
// recursive forms choose their signs by comparing the operands' halves.
int krvn_bn_mul_consttime_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) {
  const int n = a->top + b->top;
  if (r == a || r == b || a->top == 0 || b->top == 0 || bn_expand_words(r, n) == nullptr) return 0;
  bn_mul_normal(r->d, a->d, a->top, b->d, b->top);
  r->top = n;
  r->neg = 0;
  return 1;
}

int krvn_bn_abs_sub_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_ULONG *a_below_b) {
  const int n = a->top > b->top ? a->top : b->top;
  if (n == 0 || bn_expand_words(r, n) == nullptr) return 0;
  BN_ULONG borrow = 0;
  for (int i = 0; i < n; ++i) {
    // Which words an operand has is public; their values are not.
    const BN_ULONG x = i < a->top ? a->d[i] : 0;
    const BN_ULONG y = i < b->top ? b->d[i] : 0;
    const uint64_t d = static_cast<uint64_t>(x) - y - borrow;
    r->d[i] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 63);
  }
  // A borrow out means a < b: the difference is negated, ~r + 1, whatever
  // the answer.
  const BN_ULONG below = 0u - borrow;
  uint64_t carry = borrow;
  for (int i = 0; i < n; ++i) {
    carry += r->d[i] ^ below;
    r->d[i] = static_cast<BN_ULONG>(carry);
    carry >>= 32;
  }
  r->top = n;
  r->neg = 0;
  *a_below_b = below;
  return 1;
}

BN_ULONG krvn_bn_bits_above_consttime(const BIGNUM *a, int bits) {
  BN_ULONG any = 0;
  for (int i = 0; i < a->top; ++i) {
    // Which words lie above the bound is public; only their bits are not.
    if (32 * (i + 1) <= bits) continue;
    any |= 32 * i >= bits ? a->d[i] : a->d[i] >> (bits - 32 * i);
  }
  return static_cast<BN_ULONG>(~krvn::ct::is_zero<BN_ULONG>(any));
}

// A value public by construction takes its usual length again; the length
// then follows the value, which the secret-taint runs are told is allowed.
void krvn_bn_publish(BIGNUM *a) {
#if defined(KRVN_CT_TAINT_HINTS)
  if (krvn_ct_taint_declassify != nullptr) {
    krvn_ct_taint_declassify(&a->top, sizeof a->top);
    if (a->top > 0) krvn_ct_taint_declassify(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->top));
  }
#endif
  bn_correct_top(a);
}

// A secret value whose length is public by construction (a product of
// primes of known sizes, an exponent whose length the key's encoding
// shows) takes its usual length without a branch on its words; the
// secret-taint runs are told the length, and only the length, is allowed.
void krvn_bn_correct_top_public_length(BIGNUM *a) {
  bn_correct_top_consttime(a);
#if defined(KRVN_CT_TAINT_HINTS)
  if (krvn_ct_taint_declassify != nullptr) {
    krvn_ct_taint_declassify(&a->top, sizeof a->top);
    krvn_ct_taint_declassify(&a->neg, sizeof a->neg);
  }
#endif
}

// Whether a value is zero, read without a branch on its words and told
// public: for verdicts that follow from a public result.
int krvn_bn_is_zero_public(const BIGNUM *a) {
  return BN_is_zero(a) || krvn::ct::declassify(krvn_bn_is_word_fixed_top(a, 0)) != 0;
}

}  // extern "C"
