// Field arithmetic of one prime-field group through its method's slots,
// shared by the Jacobian formulas and the x-only ladder.
#ifndef QUORIX_CRYPTO_EC_ECP_FIELD_H
#define QUORIX_CRYPTO_EC_ECP_FIELD_H

#include "crypto/ec/ec_local.h"

namespace ec {

// Bound to one pool.
struct Field {
  const EC_GROUP *g;
  BN_CTX *ctx;
  const BIGNUM *p() const { return g->field; }
  bool mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return g->meth->field_mul(g, r, a, b, ctx) != 0;
  }
  bool sqr(BIGNUM *r, const BIGNUM *a) const { return g->meth->field_sqr(g, r, a, ctx) != 0; }
  bool add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return BN_mod_add_quick(r, a, b, g->field) != 0;
  }
  bool sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    return BN_mod_sub_quick(r, a, b, g->field) != 0;
  }
  bool dbl(BIGNUM *r, const BIGNUM *a) const { return BN_mod_lshift1_quick(r, a, g->field) != 0; }
  bool shl(BIGNUM *r, const BIGNUM *a, int n) const {
    return BN_mod_lshift_quick(r, a, n, g->field) != 0;
  }
  // Brings a value out of the method's form; a plain copy when the method has none.
  bool decode(BIGNUM *r, const BIGNUM *a) const {
    if (g->meth->field_decode != nullptr) return g->meth->field_decode(g, r, a, ctx) != 0;
    return BN_copy(r, a) != nullptr;
  }
  // Brings a plain value into the method's form; a copy when the method has none.
  bool encode(BIGNUM *r, const BIGNUM *a) const {
    if (g->meth->field_encode != nullptr) return g->meth->field_encode(g, r, a, ctx) != 0;
    return BN_copy(r, a) != nullptr;
  }
  bool one(BIGNUM *r) const {
    if (g->meth->field_set_to_one != nullptr) return g->meth->field_set_to_one(g, r, ctx) != 0;
    return BN_one(r) != 0;
  }
};

}  // namespace ec

#endif
