// Fast reduction modulo the five NIST primes: the double-length value is
// folded by the word rearrangements of FIPS 186-4 Appendix D.2 (P-521: by
// adding the part above bit 521), and the overflow is cancelled with the
// matching multiple of the prime and one final masked adjustment. The
// products of the curve ladder use the same folds at the primes' full
// width, with no branch on the values.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"

namespace {

namespace ct = krvn::ct;

constexpr int kMaxWords = 17;  // P-521
constexpr int kMaxMultiple = 8;

template <int N>
struct Words {
  BN_ULONG w[N];
};

template <int N>
constexpr int used_words(const Words<N> &v) {
  int top = N;
  while (top > 0 && v.w[top - 1] == 0) --top;
  return top;
}

template <int N>
constexpr Words<2 * N> square_of(const Words<N> &p) {
  Words<2 * N> r{};
  for (int i = 0; i < N; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) {
      const uint64_t t = static_cast<uint64_t>(p.w[i]) * p.w[j] + r.w[i + j] + carry;
      r.w[i + j] = static_cast<BN_ULONG>(t);
      carry = t >> 32;
    }
    r.w[i + N] = static_cast<BN_ULONG>(carry);
  }
  return r;
}

constexpr BN_ULONG F = 0xFFFFFFFFu;

constexpr Words<6> kP192 = {{F, F, F - 1, F, F, F}};
constexpr Words<7> kP224 = {{1, 0, 0, F, F, F, F}};
constexpr Words<8> kP256 = {{F, F, F, 0, 0, 0, 1, F}};
constexpr Words<12> kP384 = {{F, 0, 0, F, F - 1, F, F, F, F, F, F, F}};
constexpr Words<17> kP521 = {{F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, 0x1FF}};

constexpr Words<12> kSq192 = square_of(kP192);
constexpr Words<14> kSq224 = square_of(kP224);
constexpr Words<16> kSq256 = square_of(kP256);
constexpr Words<24> kSq384 = square_of(kP384);
constexpr Words<34> kSq521 = square_of(kP521);

template <int N>
constexpr bignum_st constant(const Words<N> &v) {
  return {const_cast<BN_ULONG *>(v.w), used_words(v), N, 0, BN_FLG_STATIC_DATA};
}

// Shared by every opener and never written: growth refuses static data.
constexpr bignum_st kPrime192 = constant(kP192);
constexpr bignum_st kPrime224 = constant(kP224);
constexpr bignum_st kPrime256 = constant(kP256);
constexpr bignum_st kPrime384 = constant(kP384);
constexpr bignum_st kPrime521 = constant(kP521);
constexpr bignum_st kSquare192 = constant(kSq192);
constexpr bignum_st kSquare224 = constant(kSq224);
constexpr bignum_st kSquare256 = constant(kSq256);
constexpr bignum_st kSquare384 = constant(kSq384);
constexpr bignum_st kSquare521 = constant(kSq521);

// One summand of the fold: word i of the term is word src[i] of the high
// part (-1: zero), counted `times` times (negative: subtracted).
constexpr int kMaxTerms = 10;
struct Term {
  int times;
  int8_t src[12];
};
struct Fold {
  int n;
  int nterms;
  Term terms[kMaxTerms];
  const bignum_st *prime;
  const bignum_st *square;
};

constexpr int8_t _ = -1;

// D.2.1: T + S1 + S2 + S3 (64-bit words of the standard split into pairs).
constexpr Fold kFold192 = {6, 3,
                           {{1, {0, 1, 0, 1, _, _}}, {1, {_, _, 2, 3, 2, 3}}, {1, {4, 5, 4, 5, 4, 5}}},
                           &kPrime192, &kSquare192};
// D.2.2: T + S1 + S2 - D1 - D2.
constexpr Fold kFold224 = {7, 4,
                           {{1, {_, _, _, 0, 1, 2, 3}},
                            {1, {_, _, _, 4, 5, 6, _}},
                            {-1, {0, 1, 2, 3, 4, 5, 6}},
                            {-1, {4, 5, 6, _, _, _, _}}},
                           &kPrime224, &kSquare224};
// D.2.3: T + 2 S1 + 2 S2 + S3 + S4 - D1 - D2 - D3 - D4.
constexpr Fold kFold256 = {8, 8,
                           {{2, {_, _, _, 3, 4, 5, 6, 7}},
                            {2, {_, _, _, 4, 5, 6, 7, _}},
                            {1, {0, 1, 2, _, _, _, 6, 7}},
                            {1, {1, 2, 3, 5, 6, 7, 5, 0}},
                            {-1, {3, 4, 5, _, _, _, 0, 2}},
                            {-1, {4, 5, 6, 7, _, _, 1, 3}},
                            {-1, {5, 6, 7, 0, 1, 2, _, 4}},
                            {-1, {6, 7, _, 1, 2, 3, _, 5}}},
                           &kPrime256, &kSquare256};
// D.2.4: T + 2 S1 + S2 + S3 + S4 + S5 + S6 - D1 - D2 - D3.
constexpr Fold kFold384 = {12, 9,
                           {{2, {_, _, _, _, 9, 10, 11, _, _, _, _, _}},
                            {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                            {1, {9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
                            {1, {_, 11, _, 8, 0, 1, 2, 3, 4, 5, 6, 7}},
                            {1, {_, _, _, _, 8, 9, 10, 11, _, _, _, _}},
                            {1, {8, _, _, 9, 10, 11, _, _, _, _, _, _}},
                            {-1, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                            {-1, {_, 8, 9, 10, 11, _, _, _, _, _, _, _}},
                            {-1, {_, _, _, 11, 11, _, _, _, _, _, _, _}}},
                           &kPrime384, &kSquare384};

enum class Frame { done_ok, done_fail, fold };

// The cases every reduction shares before its fast path; on `fold` the
// value is non-negative, at least p and below p^2.
Frame common_frame(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *square,
                   BN_CTX *ctx) {
  if (a->neg != 0 || BN_ucmp(a, square) >= 0) return BN_nnmod(r, a, p, ctx) ? Frame::done_ok : Frame::done_fail;
  const int c = BN_ucmp(p, a);
  if (c == 0) {
    BN_zero(r);
    return Frame::done_ok;
  }
  if (c > 0) return (r == a || BN_copy(r, a) != nullptr) ? Frame::done_ok : Frame::done_fail;
  return Frame::fold;
}

// Splits a into its n low words and the zero-padded high part.
bool split(BIGNUM *r, const BIGNUM *a, int n, BN_ULONG *low, BN_ULONG *high) {
  for (int i = 0; i < n; ++i) {
    low[i] = i < a->top ? a->d[i] : 0;
    high[i] = n + i < a->top ? a->d[n + i] : 0;
  }
  return bn_expand_words(r, n) != nullptr;
}

// The fold of low (n words) and high (n words) into low, with the signed
// carry out of the top word. Every term is taken, whatever the values.
template <const Fold &f>
int64_t fold_words(BN_ULONG *low, const BN_ULONG *high) {
  int64_t carry = 0;
  for (int j = 0; j < f.n; ++j) {
    int64_t acc = carry + static_cast<int64_t>(low[j]);
    for (int t = 0; t < f.nterms; ++t) {
      const int src = f.terms[t].src[j];
      if (src >= 0) acc += f.terms[t].times * static_cast<int64_t>(high[src]);
    }
    low[j] = static_cast<BN_ULONG>(static_cast<uint64_t>(acc));
    carry = acc >> 32;  // arithmetic: the sum may be negative
  }
  return carry;
}

// Cancels a carry within ±kMaxMultiple with carry·p, then makes the one
// adjustment by p that remains, writing n reduced words to out. The
// multiple is a word product truncated to the prime's width, and the sign
// is taken by masks, so no branch or address follows the value.
template <const Fold &f>
void cancel_carry(BN_ULONG *out, BN_ULONG *low, int64_t carry) {
  const int n = f.n;
  const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(carry));
  const uint32_t neg = ct::msb<uint32_t>(c);
  const uint32_t pos = ~neg & ~ct::is_zero<uint32_t>(c);
  const uint32_t size = ct::select<uint32_t>(neg, 0u - c, c);
  BN_ULONG sel[kMaxWords], alt[kMaxWords], sum[kMaxWords];
  bn_mul_words(sel, f.prime->d, n, size);
  // Positive: low − carry·p, reduced when it borrowed. Negative: low +
  // |carry|·p, reduced when it carried out; otherwise it may still be
  // p too large. Zero: low as it stands, at most p too large.
  const BN_ULONG borrow = bn_sub_words(alt, low, sel, n);
  const BN_ULONG carried = bn_add_words(sum, low, sel, n);
  for (int i = 0; i < n; ++i)
    low[i] = ct::select<BN_ULONG>(pos, alt[i], ct::select<BN_ULONG>(neg, sum[i], low[i]));
  const BN_ULONG flag =
      ct::select<BN_ULONG>(pos, borrow, ct::select<BN_ULONG>(neg, carried, 1u));
  const BN_ULONG subtract_last = ~neg | ct::from_flag(carried);
  const BN_ULONG down = bn_sub_words(alt, low, f.prime->d, n);
  const BN_ULONG up = bn_add_words(sum, low, f.prime->d, n);
  const BN_ULONG out_flag = ct::select<BN_ULONG>(subtract_last, down, up);
  const BN_ULONG keep = ct::from_flag(out_flag & flag);
  for (int i = 0; i < n; ++i)
    out[i] = ct::select<BN_ULONG>(keep, low[i], ct::select<BN_ULONG>(subtract_last, alt[i], sum[i]));
}

template <const Fold &f>
int fold_reduce(BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  switch (common_frame(r, a, f.prime, f.square, ctx)) {
    case Frame::done_ok:
      return 1;
    case Frame::done_fail:
      return 0;
    case Frame::fold:
      break;
  }
  const int n = f.n;
  BN_ULONG low[kMaxWords], high[kMaxWords];
  if (!split(r, a, n, low, high)) return 0;
  const int64_t carry = fold_words<f>(low, high);
  if (carry > kMaxMultiple || carry < -kMaxMultiple) return BN_nnmod(r, a, f.prime, ctx);
  cancel_carry<f>(r->d, low, carry);
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

// t (2n words, below p²) folded and reduced into the n words of out.
template <const Fold &f>
void fold_product(BN_ULONG *out, BN_ULONG *t) {
  cancel_carry<f>(out, t, fold_words<f>(t, t + f.n));
}

// t (34 words, below p²) reduced modulo 2^521 − 1 into 17 words of out:
// the part above bit 521 added to the part below, and one masked
// subtraction of p.
void reduce_521(BN_ULONG *out, BN_ULONG *t) {
  constexpr int n = 17;
  constexpr int top_bits = 521 - 16 * BN_BITS2;  // bits of the top word
  BN_ULONG low[n], high[n], alt[n];
  for (int i = 0; i < n; ++i) {
    const BN_ULONG next = 17 + i < 2 * n ? t[17 + i] : 0;
    high[i] = (t[16 + i] >> top_bits) | (next << (BN_BITS2 - top_bits));
    low[i] = t[i];
  }
  low[n - 1] &= (BN_ULONG{1} << top_bits) - 1;
  bn_add_words(low, low, high, n);
  const BN_ULONG keep = ct::from_flag(bn_sub_words(alt, low, kPrime521.d, n));
  for (int i = 0; i < n; ++i) out[i] = ct::select<BN_ULONG>(keep, low[i], alt[i]);
}

}  // namespace

extern "C" {

const BIGNUM *BN_get0_nist_prime_192(void) { return &kPrime192; }
const BIGNUM *BN_get0_nist_prime_224(void) { return &kPrime224; }
const BIGNUM *BN_get0_nist_prime_256(void) { return &kPrime256; }
const BIGNUM *BN_get0_nist_prime_384(void) { return &kPrime384; }
const BIGNUM *BN_get0_nist_prime_521(void) { return &kPrime521; }

int BN_nist_mod_192(BIGNUM *r, const BIGNUM *a, const BIGNUM *, BN_CTX *ctx) {
  return fold_reduce<kFold192>(r, a, ctx);
}
int BN_nist_mod_224(BIGNUM *r, const BIGNUM *a, const BIGNUM *, BN_CTX *ctx) {
  return fold_reduce<kFold224>(r, a, ctx);
}
int BN_nist_mod_256(BIGNUM *r, const BIGNUM *a, const BIGNUM *, BN_CTX *ctx) {
  return fold_reduce<kFold256>(r, a, ctx);
}
int BN_nist_mod_384(BIGNUM *r, const BIGNUM *a, const BIGNUM *, BN_CTX *ctx) {
  return fold_reduce<kFold384>(r, a, ctx);
}

int BN_nist_mod_521(BIGNUM *r, const BIGNUM *a, const BIGNUM *, BN_CTX *ctx) {
  switch (common_frame(r, a, &kPrime521, &kSquare521, ctx)) {
    case Frame::done_ok:
      return 1;
    case Frame::done_fail:
      return 0;
    case Frame::fold:
      break;
  }
  constexpr int n = 17;
  BN_ULONG t[2 * n];
  for (int i = 0; i < 2 * n; ++i) t[i] = i < a->top ? a->d[i] : 0;
  if (bn_expand_words(r, n) == nullptr) return 0;
  reduce_521(r->d, t);
  r->top = n;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

BN_nist_mod_fn BN_nist_mod_func(const BIGNUM *p) {
  if (BN_ucmp(&kPrime192, p) == 0) return BN_nist_mod_192;
  if (BN_ucmp(&kPrime224, p) == 0) return BN_nist_mod_224;
  if (BN_ucmp(&kPrime256, p) == 0) return BN_nist_mod_256;
  if (BN_ucmp(&kPrime384, p) == 0) return BN_nist_mod_384;
  if (BN_ucmp(&kPrime521, p) == 0) return BN_nist_mod_521;
  return nullptr;
}

// a·b for a, b below one of the five primes (its reduction names it), at
// the prime's full width whatever the values: products straight on the
// words, the fold and a masked final adjustment.
int krvn_bn_nist_mul_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_nist_mod_fn reduce) {
  struct Form {
    BN_nist_mod_fn reduce;
    int n;
    void (*finish)(BN_ULONG *out, BN_ULONG *t);
  };
  static constexpr Form kForms[] = {
      {BN_nist_mod_192, 6, fold_product<kFold192>}, {BN_nist_mod_224, 7, fold_product<kFold224>},
      {BN_nist_mod_256, 8, fold_product<kFold256>}, {BN_nist_mod_384, 12, fold_product<kFold384>},
      {BN_nist_mod_521, 17, reduce_521},
  };
  const Form *form = nullptr;
  for (const Form &f : kForms)
    if (f.reduce == reduce) form = &f;
  if (form == nullptr) return 0;
  const int n = form->n;
  if (a->top > n || b->top > n || bn_expand_words(r, n) == nullptr) return 0;
  BN_ULONG x[kMaxWords], y[kMaxWords], t[2 * kMaxWords], scratch[2 * kMaxWords];
  const BN_ULONG *xp = a->d, *yp = b->d;
  if (a->top < n) {
    for (int i = 0; i < n; ++i) x[i] = i < a->top ? a->d[i] : 0;
    xp = x;
  }
  if (b->top < n) {
    for (int i = 0; i < n; ++i) y[i] = i < b->top ? b->d[i] : 0;
    yp = y;
  }
  if (a == b)
    bn_sqr_normal(t, xp, n, scratch);
  else
    bn_mul_normal(t, xp, n, yp, n);
  form->finish(r->d, t);
  r->top = n;
  r->neg = 0;
  return 1;
}

}  // extern "C"
