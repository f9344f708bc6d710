// The ladder's stack-value field on the x86-64 host's mulx forms, as a
// product record of ec::words::Field: which products and squares a field
// of N words takes from them, the calls, and the vector loop of the P-256
// and P-384 primes. Only where the host's path record is the mulx one
// (crypto/ec/x86_64/ecp_ladder_mulx.cc); every other form runs the
// compiled limb rows of crypto/bn/bn_mont_small.h.
#ifndef QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_WORDS_ADX_H
#define QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_WORDS_ADX_H

#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "include/internal/x86_64/bn_mont_small_adx.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "include/internal/x86_64/x86_path.h"

namespace ec::words {

#define KRVN_WORDS_ADX_INLINE __attribute__((always_inline)) inline

struct Mulx {
  // Every even word count; an odd one above five limbs (up to five the
  // straight-line rows beat the calls per row).
  template <int N, int K>
  static constexpr bool kTakesMul = N % 2 == 0 || K > 5;
  // Four and six limbs have a dedicated square; the rest square as products.
  template <int N, int K>
  static constexpr bool kTakesSqr = N % 2 == 0 && (K == 4 || K == 6);

  // r = a * b / R mod p, fully reduced; r may be an operand. p256 and p384
  // say whether p is that prime (public); s is the caller's scratch of
  // 2K + 1 limbs.
  template <int N, int K>
  static KRVN_WORDS_ADX_INLINE void mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *p,
                                        uint64_t n0, bool p256, bool p384, uint64_t *s) {
    namespace fixed = krvn::bn::limbs::fixed;
    static_assert(kTakesMul<N, K>);
    if constexpr (N % 2 != 0) {
      fixed::mont_odd_adx<K>(r, a, b, p, n0, s);
    } else if constexpr (K == 4) {
      if (p256)
        fixed::mont4_p256_adx(r, a, b, p);
      else
        fixed::mont4_adx(r, a, b, p, n0);
    } else if constexpr (K == 6) {
      if (p384)
        fixed::mont6_p384_adx(r, a, b, p);
      else
        fixed::mont6_adx(r, a, b, p, n0);
    } else {
      const uint64_t top = krvn_bn_limbs_mont_small_adx(s, a, b, p, n0, K);
      krvn::bn::limbs::select_reduced(reinterpret_cast<BN_ULONG *>(r), s + K, top, p, K);
    }
  }

  // r = a^2 / R mod p, as mul.
  template <int N, int K>
  static KRVN_WORDS_ADX_INLINE void sqr(uint64_t *r, const uint64_t *a, const uint64_t *p, uint64_t n0,
                                        bool p256, bool p384) {
    namespace fixed = krvn::bn::limbs::fixed;
    static_assert(kTakesSqr<N, K>);
    if constexpr (K == 4) {
      if (p256)
        fixed::mont4_p256_sqr_adx(r, a, p);
      else
        fixed::mont4_sqr_adx(r, a, p, n0);
    } else {
      if (p384)
        fixed::mont6_p384_sqr_adx(r, a, p);
      else
        fixed::mont6_sqr_adx(r, a, p, n0);
    }
  }

  // The P-256 and P-384 primes take the vector loop where the host's path
  // record has it: the same exchanges and steps, eight products at a time.
  // False where it does not apply, and the caller's steps run instead.
  template <class State, class F>
  static bool whole_loop(State *st, const F &f, const EC_GROUP *g, const BN_ULONG *k, int bits) {
    constexpr int N = F::kWords;
    if constexpr (N == 8 || N == 12) {
      const krvn_x86_path *x = krvn::bn::limbs::x86_path();
      const auto loop = x == nullptr ? nullptr : N == 8 ? x->ladder_p256 : x->ladder_p384;
      if (!(N == 8 ? f.p256() : f.p384()) || loop == nullptr) return false;
      typename F::V b;
      load(&b, g->b);
      loop(st->X1.v, st->Z1.v, st->X2.v, st->Z2.v, st->x.v, b.v, k, bits);
      return true;
    }
    (void)st, (void)f, (void)g, (void)k, (void)bits;
    return false;
  }
};

#undef KRVN_WORDS_ADX_INLINE

}  // namespace ec::words

#endif
