// Arithmetic in GF(2^m) through a group's method slots, bound to one pool,
// for the characteristic-two point formulas, codec and ladder.
#ifndef QUORIX_CRYPTO_EC_EC2_FIELD_H
#define QUORIX_CRYPTO_EC_EC2_FIELD_H

#include "crypto/ec/ec_local.h"

namespace ec {

struct Gf2mField {
  const EC_GROUP *g;
  BN_CTX *ctx;
  bool mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return g->meth->field_mul(g, r, a, b, ctx) != 0;
  }
  bool sqr(BIGNUM *r, const BIGNUM *a) const { return g->meth->field_sqr(g, r, a, ctx) != 0; }
  bool div(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return g->meth->field_div(g, r, a, b, ctx) != 0;
  }
  bool inv(BIGNUM *r, const BIGNUM *a) const { return g->meth->field_inv(g, r, a, ctx) != 0; }
  static bool add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) { return BN_GF2m_add(r, a, b) != 0; }
};

}  // namespace ec

#endif
