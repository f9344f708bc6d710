// The evaluation loop of the interleaved windowed-NAF sum, over an
// accumulator that either calls the method's point slots on the result
// point or, for a group whose field has a fixed-width form, keeps the sum in
// that form until the end. Both run the same steps in the same order, so the
// result is the same point with the same coordinates.
#ifndef QUORIX_CRYPTO_EC_EC_WNAF_SUM_H
#define QUORIX_CRYPTO_EC_EC_WNAF_SUM_H

#include <cstddef>

#include "crypto/ec/ec_local.h"
#include "include/korvane/err.h"

namespace ec {

// The digits of every term and each term's odd multiples; a term past its
// length, or a zero digit, adds nothing at that position.
struct WnafDigits {
  size_t total;
  const size_t *len;
  signed char *const *naf;
  EC_POINT *const *const *table;
  size_t max_len;
};

// r = p with random projective coordinates: the first point of the sum sets
// every later coordinate, and the blinding keeps them from being predictable.
inline int wnaf_first_point(const EC_GROUP *group, EC_POINT *r, const EC_POINT *p, BN_CTX *ctx) {
  if (!EC_POINT_copy(r, p)) return 0;
  if (!krvn_ec_point_blind_coordinates(group, r, ctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_COORDINATES_BLIND_FAILURE);
    return 0;
  }
  return 1;
}

// Acc takes first(p) (the sum was empty), add(p), dbl(), invert() and
// finish(at_infinity, inverted), each true on success.
template <class Acc>
int wnaf_sum(Acc &acc, const WnafDigits &w) {
  bool r_is_at_infinity = true, r_is_inverted = false;
  for (size_t kk = w.max_len; kk-- > 0;) {
    for (size_t i = 0; i < w.total; ++i) {
      if (kk >= w.len[i] || w.naf[i][kk] == 0) continue;
      int d = w.naf[i][kk];
      const bool negative = d < 0;
      if (negative) d = -d;
      if (negative != r_is_inverted) {
        if (!r_is_at_infinity && !acc.invert()) return 0;
        r_is_inverted = !r_is_inverted;
      }
      const EC_POINT *add = w.table[i][static_cast<size_t>(d) >> 1];
      if (r_is_at_infinity) {
        if (!acc.first(add)) return 0;
        r_is_at_infinity = false;
      } else if (!acc.add(add)) {
        return 0;
      }
    }
    if (kk > 0 && !r_is_at_infinity && !acc.dbl()) return 0;
  }
  return acc.finish(r_is_at_infinity, r_is_inverted) ? 1 : 0;
}

}  // namespace ec

extern "C" {
// The sum on the 256-bit word field: 1 done, 0 failed, -1 when the group's
// method or field is not served (the caller then runs the slot form).
int krvn_ec_GFp_simple_wnaf_sum(const EC_GROUP *group, EC_POINT *r, const ec::WnafDigits *w,
                                BN_CTX *ctx);
}

#endif
