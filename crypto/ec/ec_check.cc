// Whether a group is mathematically sound: a non-singular curve, a generator
// on it, and a stated order that really annihilates the generator.
#include "crypto/ec/ec_local.h"
#include "include/korvane/err.h"

extern "C" {

int EC_GROUP_check(const EC_GROUP *group, BN_CTX *ctx) {
  if (group == nullptr || group->meth == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if ((group->meth->flags & EC_FLAGS_CUSTOM_CURVE) != 0) return 1;

  BN_CTX *ctx_new = nullptr;
  if (ctx == nullptr && (ctx = ctx_new = BN_CTX_new()) == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  int ret = 0;
  EC_POINT *point = nullptr;
  const BIGNUM *order = nullptr;
  if (!EC_GROUP_check_discriminant(group, ctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_DISCRIMINANT_IS_ZERO);
    goto done;
  }
  if (group->generator == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_UNDEFINED_GENERATOR);
    goto done;
  }
  if (EC_POINT_is_on_curve(group, group->generator, ctx) <= 0) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_IS_NOT_ON_CURVE);
    goto done;
  }
  if ((point = EC_POINT_new(group)) == nullptr) goto done;
  if ((order = EC_GROUP_get0_order(group)) == nullptr) goto done;
  if (BN_is_zero(order)) {
    ERR_raise(ERR_LIB_EC, EC_R_UNDEFINED_ORDER);
    goto done;
  }
  // The group's own order object: the public product, no ladder needed.
  if (!EC_POINT_mul(group, point, order, nullptr, nullptr, ctx)) goto done;
  if (!EC_POINT_is_at_infinity(group, point)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GROUP_ORDER);
    goto done;
  }
  ret = 1;
done:
  EC_POINT_free(point);
  BN_CTX_free(ctx_new);
  return ret;
}

}  // extern "C"
