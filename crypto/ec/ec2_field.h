// Arithmetic in GF(2^m) through a group's method slots, bound to one pool,
// for the characteristic-two point formulas, codec and ladder. The ladder
// works on secret-dependent values and sets `fixed`: its products, squares,
// sums and inversion then take the big-number fixed-width forms, which
// neither branch on nor index by the values and keep the field's width.
#ifndef QUORIX_CRYPTO_EC_EC2_FIELD_H
#define QUORIX_CRYPTO_EC_EC2_FIELD_H

#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"

namespace ec {

struct Gf2mField {
  const EC_GROUP *g;
  BN_CTX *ctx;
  bool fixed = false;
  bool mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return (fixed ? bn_gf2m_mod_mul_fixed_top(r, a, b, g->poly) : g->meth->field_mul(g, r, a, b, ctx)) != 0;
  }
  bool sqr(BIGNUM *r, const BIGNUM *a) const {
    return (fixed ? bn_gf2m_mod_sqr_fixed_top(r, a, g->poly) : g->meth->field_sqr(g, r, a, ctx)) != 0;
  }
  bool div(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return g->meth->field_div(g, r, a, b, ctx) != 0;
  }
  bool inv(BIGNUM *r, const BIGNUM *a) const {
    return (fixed ? bn_gf2m_mod_inv_fixed_top(r, a, g->poly, ctx) : g->meth->field_inv(g, r, a, ctx)) != 0;
  }
  bool add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return (fixed ? bn_gf2m_add_fixed_top(r, a, b, g->poly) : BN_GF2m_add(r, a, b)) != 0;
  }
};

}  // namespace ec

#endif
