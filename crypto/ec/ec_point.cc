// EC points: life cycle and the guarded calls into the curve method, each
// refusing points made for another curve.
#include "crypto/ec/ec_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Creates, copies, releases and computes with EC points by forwarding to the function table of a
// curve method. A point takes its method and curve name from its group when it is created; later
// checks compare these, and releasing a point uses its own method. A typical call first makes sure
// the method offers the operation, then that the points fit the group, and only then forwards.
// Refusals raise a reason and return 0, except in comparison, where 0 is a real answer and -1
// reports the error.
int not_callable() {
  ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return 0;
}

int incompatible() {
  ERR_raise(ERR_LIB_EC, EC_R_INCOMPATIBLE_OBJECTS);
  return 0;
}

}  // namespace

extern "C" {

// The method must be the same, and so must the curve names when both are known. Curves can share a
// method, so the method alone would not tell them apart. A name of 0 is a wildcard: 0 fits 415,
// but 415 does not fit 714.
int krvn_ec_point_is_compat(const EC_POINT *point, const EC_GROUP *group) {
  return group->meth == point->meth &&
         (group->curve_name == 0 || point->curve_name == 0 ||
          group->curve_name == point->curve_name);
}

// Returns a point owned by the caller, to be released with EC_POINT_free or EC_POINT_clear_free.
EC_POINT *EC_POINT_new(const EC_GROUP *group) {
  if (group == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (group->meth->point_init == nullptr) {
    not_callable();
    return nullptr;
  }
  auto *ret = static_cast<EC_POINT *>(KRVN_zalloc(sizeof(EC_POINT)));
  if (ret == nullptr) return nullptr;
  // The method and name go in before point_init runs, because that call goes through the point's
  // own method.
  ret->meth = group->meth;
  ret->curve_name = group->curve_name;
  if (!ret->meth->point_init(ret)) {
    // Only the memory is released; point_finish is not run on a point whose initialisation failed.
    KRVN_free(ret);
    return nullptr;
  }
  return ret;
}

void EC_POINT_free(EC_POINT *point) {
  if (point == nullptr) return;
  // Uses the point's method and not a group, so a point can be released after its group is gone.
  // The finishing step is optional.
  if (point->meth->point_finish != nullptr) point->meth->point_finish(point);
  KRVN_free(point);
}

void EC_POINT_clear_free(EC_POINT *point) {
  if (point == nullptr) return;
  // Prefers the method's clearing finish and falls back to the plain one. The structure itself is
  // wiped in either case.
  if (point->meth->point_clear_finish != nullptr)
    point->meth->point_clear_finish(point);
  else if (point->meth->point_finish != nullptr)
    point->meth->point_finish(point);
  KRVN_clear_free(point, sizeof(*point));
}

// Both points must exist already. The rule is that of krvn_ec_point_is_compat, applied between two
// points.
int EC_POINT_copy(EC_POINT *dest, const EC_POINT *src) {
  if (dest->meth->point_copy == nullptr) return not_callable();
  if (dest->meth != src->meth ||
      (dest->curve_name != src->curve_name && dest->curve_name != 0 && src->curve_name != 0))
    return incompatible();
  // Copying a point onto itself succeeds without calling the method.
  if (dest == src) return 1;
  return dest->meth->point_copy(dest, src);
}

// A null source gives null without an error. The new point is made for the given group, so a
// source from an incompatible curve fails in the copy and the new point is freed.
EC_POINT *EC_POINT_dup(const EC_POINT *src, const EC_GROUP *group) {
  if (src == nullptr) return nullptr;
  EC_POINT *t = EC_POINT_new(group);
  if (t == nullptr) return nullptr;
  if (!EC_POINT_copy(t, src)) {
    EC_POINT_free(t);
    return nullptr;
  }
  return t;
}

const EC_METHOD *EC_POINT_method_of(const EC_POINT *point) { return point->meth; }

int EC_POINT_set_to_infinity(const EC_GROUP *group, EC_POINT *point) {
  if (group->meth->point_set_to_infinity == nullptr) return not_callable();
  // Compares only the method, not the curve names, so this check is looser than
  // krvn_ec_point_is_compat.
  if (group->meth != point->meth) return incompatible();
  return group->meth->point_set_to_infinity(group, point);
}

int EC_POINT_set_Jprojective_coordinates_GFp(const EC_GROUP *group, EC_POINT *point,
                                             const BIGNUM *x, const BIGNUM *y, const BIGNUM *z,
                                             BN_CTX *ctx) {
  // The call below goes straight to the simple GFp routine and not through the method table, so
  // the field type is tested in place of a function pointer.
  if (group->meth->field_type != 406) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  return krvn_ec_GFp_simple_set_Jprojective_coordinates_GFp(group, point, x, y, z, ctx);
}

int EC_POINT_get_Jprojective_coordinates_GFp(const EC_GROUP *group, const EC_POINT *point,
                                             BIGNUM *x, BIGNUM *y, BIGNUM *z, BN_CTX *ctx) {
  if (group->meth->field_type != 406) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  return krvn_ec_GFp_simple_get_Jprojective_coordinates_GFp(group, point, x, y, z, ctx);
}

int EC_POINT_set_affine_coordinates(const EC_GROUP *group, EC_POINT *point, const BIGNUM *x,
                                    const BIGNUM *y, BN_CTX *ctx) {
  if (group->meth->point_set_affine_coordinates == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  // The coordinates are written first and checked afterwards. When the check fails, the point has
  // already been changed and must not be used as a valid one.
  if (!group->meth->point_set_affine_coordinates(group, point, x, y, ctx)) return 0;
  // Testing for <= 0 also refuses the point when the curve check itself fails with a negative
  // result.
  if (EC_POINT_is_on_curve(group, point, ctx) <= 0) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_IS_NOT_ON_CURVE);
    return 0;
  }
  return 1;
}

int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP *group, EC_POINT *point, const BIGNUM *x,
                                        const BIGNUM *y, BN_CTX *ctx) {
  return EC_POINT_set_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x,
                                    BIGNUM *y, BN_CTX *ctx) {
  if (group->meth->point_get_affine_coordinates == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  // The point at infinity has no affine coordinates, so it is refused before the method is called.
  if (EC_POINT_is_at_infinity(group, point)) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  return group->meth->point_get_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP *group, const EC_POINT *point, BIGNUM *x,
                                        BIGNUM *y, BN_CTX *ctx) {
  return EC_POINT_get_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, const EC_POINT *b,
                 BN_CTX *ctx) {
  if (group->meth->add == nullptr) return not_callable();
  // The result is checked like the inputs: r must be an existing point that fits the same group.
  if (!krvn_ec_point_is_compat(r, group) || !krvn_ec_point_is_compat(a, group) ||
      !krvn_ec_point_is_compat(b, group))
    return incompatible();
  return group->meth->add(group, r, a, b, ctx);
}

int EC_POINT_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx) {
  if (group->meth->dbl == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(r, group) || !krvn_ec_point_is_compat(a, group))
    return incompatible();
  return group->meth->dbl(group, r, a, ctx);
}

// Replaces the point with its negative in place, so a caller who still needs the original must
// copy it first.
int EC_POINT_invert(const EC_GROUP *group, EC_POINT *a, BN_CTX *ctx) {
  if (group->meth->invert == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(a, group)) return incompatible();
  return group->meth->invert(group, a, ctx);
}

// A 0 can mean a finite point or a refused call; only the error queue tells them apart.
int EC_POINT_is_at_infinity(const EC_GROUP *group, const EC_POINT *point) {
  if (group->meth->is_at_infinity == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  return group->meth->is_at_infinity(group, point);
}

// The method's result is passed on as it is, so callers should accept only positive values, as
// EC_POINT_set_affine_coordinates does.
int EC_POINT_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx) {
  if (group->meth->is_on_curve == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  return group->meth->is_on_curve(group, point, ctx);
}

int EC_POINT_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b, BN_CTX *ctx) {
  if (group->meth->point_cmp == nullptr) {
    // The helper's 0 is dropped here, because returning it would report two points as equal.
    not_callable();
    return -1;
  }
  if (!krvn_ec_point_is_compat(a, group) || !krvn_ec_point_is_compat(b, group)) {
    incompatible();
    return -1;
  }
  return group->meth->point_cmp(group, a, b, ctx);
}

// Works on the given point in place.
int EC_POINT_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx) {
  if (group->meth->make_affine == nullptr) return not_callable();
  if (!krvn_ec_point_is_compat(point, group)) return incompatible();
  return group->meth->make_affine(group, point, ctx);
}

int EC_POINTs_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[], BN_CTX *ctx) {
  if (group->meth->points_make_affine == nullptr) return not_callable();
  // All points are checked before the method sees one, so a single misfit leaves the whole array
  // untouched. With num 0 the loop is skipped and the method is still called.
  for (size_t i = 0; i < num; ++i)
    if (!krvn_ec_point_is_compat(points[i], group)) return incompatible();
  return group->meth->points_make_affine(group, num, points, ctx);
}

}  // extern "C"
