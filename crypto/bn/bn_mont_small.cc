// Montgomery products and squares at the limb counts of the curve fields
// (two to nine limbs): at these sizes the row loops' set-up, the calls per
// row and the copies cost more than the products, so every count has its
// own routine with the loops' trip counts fixed, which the compiler lays out
// straight. The work and the memory touched depend on the count alone and
// the final subtraction is a masked selection. The value before that
// choice, (a * b + M * N) / R, is the one the row routines reach, so the
// results are theirs to the bit.
#include "include/internal/bn_mont_small.h"

#if defined(KRVN_BN_LIMBS)

#include <cstddef>
#include <cstdint>

#include "include/korvane/crypto.h"

namespace {

using krvn::bn::limbs::load;
using krvn::bn::limbs::select_reduced;
namespace fixed = krvn::bn::limbs::fixed;

template <int K>
struct Limbs {
  uint64_t v[K];
};

template <int K>
inline Limbs<K> load_limbs(const BN_ULONG *p) {
  Limbs<K> r;
#pragma GCC unroll 16
  for (int j = 0; j < K; ++j) r.v[j] = load(p, j);
  return r;
}

template <int K>
void mont_small(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp, const BN_ULONG *np, uint64_t n0) {
#if defined(KRVN_BN_LIMBS_ADX)
  // The word pairs are the assembly's limbs in place on this little-endian
  // host; rp may be an operand, written only by the final choice.
  if (const krvn_x86_path *x = krvn::bn::limbs::x86_path()) {
    uint64_t t[2 * K];
    const auto *n = reinterpret_cast<const uint64_t *>(np);
    const uint64_t top = x->mont_small(t, reinterpret_cast<const uint64_t *>(ap),
                                       reinterpret_cast<const uint64_t *>(bp), n, n0, K);
    select_reduced(rp, t + K, top, n, K);
    KORVANE_cleanse(t, sizeof t);
    return;
  }
#endif
  // The operands' copies and the double-width value in one place, so one
  // cleanse clears every secret the routine left on the stack.
  struct {
    Limbs<K> a, b;
    uint64_t s[2 * K];
  } w;
  const Limbs<K> n = load_limbs<K>(np);
  w.a = load_limbs<K>(ap);
  // Whether the two operands are one array is public, never a value.
  if (ap == bp) {
    fixed::square<K>(w.s, w.a.v);
  } else {
    w.b = load_limbs<K>(bp);
    fixed::product<K>(w.s, w.a.v, w.b.v);
  }
  const uint64_t carry = fixed::reduce<K>(w.s, n.v, n0);
  select_reduced(rp, w.s + K, carry, n.v, K);
  KORVANE_cleanse(&w, sizeof w);
}

}  // namespace

extern "C" int krvn_bn_limbs_mont_small(BN_ULONG *rp, const BN_ULONG *ap, const BN_ULONG *bp,
                                        const BN_ULONG *np, uint64_t n0, int k) {
  switch (k) {
    case 2: mont_small<2>(rp, ap, bp, np, n0); return 1;
    case 3: mont_small<3>(rp, ap, bp, np, n0); return 1;
    case 4: mont_small<4>(rp, ap, bp, np, n0); return 1;
    case 5: mont_small<5>(rp, ap, bp, np, n0); return 1;
    case 6: mont_small<6>(rp, ap, bp, np, n0); return 1;
    case 7: mont_small<7>(rp, ap, bp, np, n0); return 1;
    case 8: mont_small<8>(rp, ap, bp, np, n0); return 1;
    case 9: mont_small<9>(rp, ap, bp, np, n0); return 1;
    default: return 0;
  }
}

#endif
