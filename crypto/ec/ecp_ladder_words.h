// The ladder's field on fixed-width values on the stack, for a group in
// Montgomery form whose prime has a curve's word count: the registers'
// words are loaded once per slot call, every product goes straight to one
// fused Montgomery routine of that count (product, reduction and masked
// final subtraction, no cleanse of its own), and sums and differences are
// inline carry chains with a masked correction. It gives the values of the
// big-number field bit for bit: Montgomery results are fully reduced, so
// equal residues have equal words. Nothing branches on or indexes by a
// value; the scratch a slot call leaves is wiped once by its owner.
//
// On builds with 128-bit products a value is word pairs as 64-bit limbs
// (an odd word count leaves the top half limb zero), the P-256 prime's
// products reduced by its sparse form (bn_mont_small.h); elsewhere it is the
// words themselves and products go to the straight-line word routines of
// bn_mont_words.h, the P-256 and P-384 primes to their own reductions.
#ifndef QUORIX_CRYPTO_EC_ECP_LADDER_WORDS_H
#define QUORIX_CRYPTO_EC_ECP_LADDER_WORDS_H

#include <cstdint>
#include <cstddef>
#include <utility>

#include "include/internal/bn_modular.h"
#include "include/internal/bn_mont_small.h"
#include "include/internal/bn_mont_words.h"
#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"

extern "C" {
int krvn_ec_GFp_mont_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                               BN_CTX *ctx);
BN_MONT_CTX *krvn_ec_GFp_mont_field_ctx(const EC_GROUP *group);
int krvn_ec_GFp_mont_field_encode(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx);
const BIGNUM *krvn_ec_GFp_mont_field_one(const EC_GROUP *group);
}

namespace ec::words {

#if defined(KRVN_BN_LIMBS)
using Limb = uint64_t;
constexpr int kWordsPerLimb = 2;
#else
using Limb = BN_ULONG;
constexpr int kWordsPerLimb = 1;
#endif

// The word counts served: from the smallest standard curves to P-521's 17
// and one beyond for a 576-bit prime.
constexpr int kMinWords = 3;
#define KRVN_WORDS_INLINE __attribute__((always_inline)) inline
constexpr int kMaxWords = 18;

template <int N>
constexpr int kLimbs = (N + kWordsPerLimb - 1) / kWordsPerLimb;

template <int N>
struct Value {
  Limb v[kLimbs<N>];
};

// The group's Montgomery context when its registers can take this form: the
// Montgomery method, a prime of a served count. Public facts only.
inline const BN_MONT_CTX *served(const EC_GROUP *g) {
  if (g->meth->field_mul != krvn_ec_GFp_mont_field_mul) return nullptr;
  const BN_MONT_CTX *mont = krvn_ec_GFp_mont_field_ctx(g);
  const int n = g->field->top;
  if (mont == nullptr || n < kMinWords || n > kMaxWords || mont->N.top != n) return nullptr;
  return mont;
}

// out = x + y + c and out = x - y - b over one limb, the carry or borrow
// returned (0 or 1).
inline unsigned char add_limb(unsigned char c, Limb x, Limb y, Limb *out) {
#if defined(KRVN_BN_LIMBS)
  return krvn::bn::limbs::add_carry(c, x, y, out);
#else
  const uint64_t s = static_cast<uint64_t>(x) + y + c;
  *out = static_cast<Limb>(s);
  return static_cast<unsigned char>(s >> 32);
#endif
}
inline unsigned char sub_limb(unsigned char b, Limb x, Limb y, Limb *out) {
#if defined(KRVN_BN_LIMBS)
  return krvn::bn::limbs::sub_borrow(b, x, y, out);
#else
  const uint64_t d = static_cast<uint64_t>(x) - y - b;
  *out = static_cast<Limb>(d);
  return static_cast<unsigned char>((d >> 32) & 1u);
#endif
}

// A value's words from a number of at most N words (its top is public),
// zero above; and back, the number left at exactly N words.
template <int N>
inline void load(Value<N> *out, const BIGNUM *a) {
  const BN_ULONG *d = a->d;
  const int top = a->top;
  for (int i = 0; i < kLimbs<N>; ++i) {
    Limb v = 0;
    for (int h = 0; h < kWordsPerLimb; ++h) {
      const int w = i * kWordsPerLimb + h;
      if (w < top) v |= static_cast<Limb>(d[w]) << (32 * h);
    }
    out->v[i] = v;
  }
}
template <int N>
inline bool store(BIGNUM *r, const Value<N> &v) {
  // The ladder's registers are already grown to the field's width.
  if (r->dmax < N && bn_expand_words(r, N) == nullptr) return false;
  BN_ULONG *d = r->d;
  for (int w = 0; w < N; ++w)
    d[w] = static_cast<BN_ULONG>(v.v[w / kWordsPerLimb] >> (32 * (w % kWordsPerLimb)));
  r->top = N;
  r->neg = 0;
  return true;
}

// A value from len big-endian bytes (len at most the value's width), zero
// above. A string of the value's whole width (a curve's field length) is
// read a limb at a time: the shifts compose the load on either byte order.
template <int N>
inline void load_bytes(Value<N> *out, const unsigned char *in, size_t len) {
  constexpr size_t kLimbBytes = sizeof(Limb);
  if (len == kLimbs<N> * kLimbBytes) {
    for (int i = 0; i < kLimbs<N>; ++i) {
      const unsigned char *at = in + len - kLimbBytes * (i + 1);
      Limb v = 0;
      for (size_t b = 0; b < kLimbBytes; ++b) v = v << 8 | at[b];
      out->v[i] = v;
    }
    return;
  }
  for (Limb &l : out->v) l = 0;
  for (int w = 0; len > 0; ++w) {
    const size_t take = len < 4 ? len : 4;
    uint32_t word = 0;
    for (const unsigned char *b = in + len - take; b < in + len; ++b) word = word << 8 | *b;
    out->v[w / kWordsPerLimb] |= static_cast<Limb>(word) << (32 * (w % kWordsPerLimb));
    len -= take;
  }
}

// Whether a < b, by the borrow of a - b (no branch on either value).
template <int N>
inline bool below(const Value<N> &a, const Value<N> &b) {
  unsigned char bw = 0;
  Limb d;
  for (int i = 0; i < kLimbs<N>; ++i) bw = sub_limb(bw, a.v[i], b.v[i], &d);
  return bw != 0;
}

// Exchanges a and b when mask is all ones (0 or all ones, never branched on).
template <int N>
inline void cswap(Limb mask, Value<N> *a, Value<N> *b) {
  for (int i = 0; i < kLimbs<N>; ++i) {
    const Limb t = (a->v[i] ^ b->v[i]) & krvn::ct::barrier(mask);
    a->v[i] ^= t;
    b->v[i] ^= t;
  }
}

// The product forms compiled here: the limb rows of bn_mont_small.h or the
// word routines of bn_mont_words.h for every count. A processor's own forms
// are another such record of the same shape, beside it in that processor's
// folder (crypto/ec/x86_64/ecp_ladder_words_adx.h): kTakesMul and kTakesSqr
// say which counts take its mul and sqr, and whole_loop may run a whole
// ladder loop (true) or leave it to the steps (false).
struct Compiled {
  template <int N, int K>
  static constexpr bool kTakesMul = false;
  template <int N, int K>
  static constexpr bool kTakesSqr = false;
  template <class State, class F>
  static bool whole_loop(State *, const F &, const EC_GROUP *, const BN_ULONG *, int) {
    return false;
  }
};

// P: the product forms, chosen once a ladder by whoever asks the processor,
// never once a product.
template <int N, class P = Compiled>
class Field {
 public:
  static constexpr int kWords = N;
  static constexpr int K = kLimbs<N>;
  using V = Value<N>;

  Field(const BN_MONT_CTX *mont, bool a_minus3) : a_minus3_(a_minus3) {
    load(&p_, &mont->N);
#if defined(KRVN_BN_LIMBS)
    n0_ = krvn::bn::limbs::nprime64(mont->nprime[0], p_.v[0]);
#else
    nprime_[0] = mont->nprime[0];
    nprime_[1] = mont->nprime[1];
    namespace mw = krvn::bn::mont_words;
    reduction_ = mw::reduction_of(p_.v, N);
    p256_ = reduction_ == mw::Reduction::kP256;
    p384_ = reduction_ == mw::Reduction::kP384;
#endif
    if constexpr (K == 4 && kWordsPerLimb == 2) {
      // The P-256 prime takes a product of its own; the modulus is public.
      constexpr uint64_t kP256[4] = {0xffffffffffffffffu, 0x00000000ffffffffu, 0, 0xffffffff00000001u};
      p256_ = true;
      for (int i = 0; i < 4; ++i) p256_ = p256_ && static_cast<uint64_t>(p_.v[i]) == kP256[i];
    }
    if constexpr (K == 6 && kWordsPerLimb == 2) {
      constexpr uint64_t kP384[6] = {0x00000000ffffffffu, 0xffffffff00000000u, 0xfffffffffffffffeu,
                                     0xffffffffffffffffu, 0xffffffffffffffffu, 0xffffffffffffffffu};
      p384_ = true;
      for (int i = 0; i < 6; ++i) p384_ = p384_ && static_cast<uint64_t>(p_.v[i]) == kP384[i];
    }
  }
  // Whether p is the P-256 or the P-384 prime (public).
  bool p256() const { return p256_; }
  bool p384() const { return p384_; }
  Field(const Field &) = delete;
  Field &operator=(const Field &) = delete;
  ~Field() { KORVANE_cleanse(scratch_, sizeof scratch_); }

  // r = a * b / R mod p; r may be an operand, a == b squares.
  KRVN_WORDS_INLINE bool mul(V *r, const V *a, const V *b) const {
#if defined(KRVN_BN_LIMBS)
    if constexpr (P::template kTakesMul<N, K>) {
      P::template mul<N, K>(r->v, a->v, b->v, p_.v, n0_, p256_, p384_, scratch_);
      return true;
    }
    namespace fixed = krvn::bn::limbs::fixed;
    if constexpr (K == 4 && N % 2 == 0) {
      if (p256_) {
        fixed::mont_p256(r->v, a->v, b->v, p_.v, scratch_);
        return true;
      }
    }
    if constexpr (N % 2 != 0)
      fixed::mont_limbs_odd<K>(r->v, a->v, b->v, p_.v, n0_, scratch_);
    else
      fixed::mont_limbs<K>(r->v, a->v, b->v, p_.v, n0_, scratch_);
    return true;
#else
    return on_words(r, a, b);
#endif
  }
  KRVN_WORDS_INLINE bool sqr(V *r, const V *a) const {
#if defined(KRVN_BN_LIMBS)
    if constexpr (P::template kTakesSqr<N, K>) {
      P::template sqr<N, K>(r->v, a->v, p_.v, n0_, p256_, p384_);
      return true;
    }
#endif
    return mul(r, a, a);
  }

  // a + b and a - b mod p for a, b below p; r may be an operand.
  KRVN_WORDS_INLINE bool add(V *r, const V *a, const V *b) const {
    Limb s[K], d[K];
    unsigned char c = 0, bw = 0;
    for (int i = 0; i < K; ++i) c = add_limb(c, a->v[i], b->v[i], &s[i]);
    for (int i = 0; i < K; ++i) bw = sub_limb(bw, s[i], p_.v[i], &d[i]);
    // All ones exactly when a + b < p: the sum stands.
    const Limb keep = static_cast<Limb>(c) - bw;
    for (int i = 0; i < K; ++i) r->v[i] = krvn::ct::select<Limb>(keep, s[i], d[i]);
    return true;
  }
  KRVN_WORDS_INLINE bool sub(V *r, const V *a, const V *b) const {
    Limb d[K];
    unsigned char bw = 0, c = 0;
    for (int i = 0; i < K; ++i) bw = sub_limb(bw, a->v[i], b->v[i], &d[i]);
    const Limb back = static_cast<Limb>(0) - bw;
    for (int i = 0; i < K; ++i) c = add_limb(c, d[i], p_.v[i] & back, &r->v[i]);
    return true;
  }
  KRVN_WORDS_INLINE bool dbl(V *r, const V *a) const { return add(r, a, a); }
  KRVN_WORDS_INLINE bool shl(V *r, const V *a, int n) const {
    const V *from = a;
    for (int i = 0; i < n; ++i, from = r) add(r, from, from);
    if (n == 0) *r = *a;
    return true;
  }
  // r = a / 2 mod p for a below p: an odd a takes p first, the sum's carry
  // shifted in at the top.
  KRVN_WORDS_INLINE bool half(V *r, const V *a) const {
    constexpr int kBits = 8 * static_cast<int>(sizeof(Limb));
    const Limb odd = static_cast<Limb>(0) - (a->v[0] & 1u);
    Limb s[K];
    unsigned char c = 0;
    for (int i = 0; i < K; ++i) c = add_limb(c, a->v[i], p_.v[i] & odd, &s[i]);
    for (int i = 0; i + 1 < K; ++i) r->v[i] = (s[i] >> 1) | (s[i + 1] << (kBits - 1));
    r->v[K - 1] = (s[K - 1] >> 1) | (static_cast<Limb>(c) << (kBits - 1));
    return true;
  }
  KRVN_WORDS_INLINE bool copy(V *r, const V *a) const {
    *r = *a;
    return true;
  }
  // Whether a is zero: only for values whose zero-ness is public (the
  // Jacobian sum's special cases).
  KRVN_WORDS_INLINE bool is_zero(const V *a) const {
    Limb any = 0;
    for (int i = 0; i < K; ++i) any |= a->v[i];
    return any == 0;
  }
  // r = a·v, r not v. With a = −3 (a public property of the curve) that is
  // −(v + 2v): three sums in place of a product, the same residue.
  KRVN_WORDS_INLINE bool mul_a(V *r, const V *v, const V *a) const {
    if (!a_minus3_) return mul(r, a, v);
    V zero{};
    add(r, v, v);
    add(r, r, v);
    return sub(r, &zero, r);
  }

 private:
#if !defined(KRVN_BN_LIMBS)
  // The straight-line word forms where they serve the count, else the
  // word-row routine; a == b squares.
  KRVN_WORDS_INLINE bool on_words(V *r, const V *a, const V *b) const {
    namespace mw = krvn::bn::mont_words;
    if constexpr (mw::served(N)) {
      mw::mont_at<N>(r->v, a->v, b->v, p_.v, nprime_[0], reduction_, scratch_);
      return true;
    }
    return bn_mul_mont(r->v, a->v, b->v, p_.v, nprime_, N) != 0;
  }
#endif
  V p_;
#if defined(KRVN_BN_LIMBS)
  uint64_t n0_;
#else
  BN_ULONG nprime_[2];
#endif
  bool a_minus3_;
  bool p256_ = false;
  bool p384_ = false;
#if !defined(KRVN_BN_LIMBS)
  krvn::bn::mont_words::Reduction reduction_;
#endif
  // The products' double-width value (and, on words, their quotients), kept
  // here so that one wipe at the end of the slot call clears it.
#if defined(KRVN_BN_LIMBS)
  mutable Limb scratch_[2 * K + 1];
#else
  mutable Limb scratch_[krvn::bn::mont_words::served(N) ? krvn::bn::mont_words::kScratch<N> : 1];
#endif
};

// fn.template run<N, P>(args...) for the group's word count N, which must
// be served, with the product forms P; both are public.
template <class P = Compiled, class Fn, class... Args>
int for_words(int n, const Fn &fn, Args &&...args) {
  int ret = 0;
  [&]<int... I>(std::integer_sequence<int, I...>) {
    (void)((n == I + kMinWords ? (ret = fn.template run<I + kMinWords, P>(args...), true) : false) || ...);
  }(std::make_integer_sequence<int, kMaxWords - kMinWords + 1>{});
  return ret;
}

}  // namespace ec::words

#undef KRVN_WORDS_INLINE

#endif
