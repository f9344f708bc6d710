// EC groups: the generator with its order and cofactor, comparison, the
// inverse modulo the order, curve construction and the basis queries.
#include "include/internal/bn_fermat.h"
#include "include/internal/bn_modular.h"
#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/ec.h"
#include "include/internal/ec_signing.h"
#include "include/korvane/err.h"

namespace {

// Hasse's bound gives h = round((q + 1) / n) when n is large enough that
// only one cofactor fits; for small orders no cofactor is recorded.
int derive_cofactor(EC_GROUP *group) {
  // The test keeps orders longer than about half the field plus three bits. For a 256-bit field
  // the limit is (256 + 1) / 2 + 3 = 131, so an order of 131 bits or fewer gets cofactor zero,
  // which still counts as success.
  const int order_bits = BN_num_bits(group->order);
  const int field_bits = BN_num_bits(group->field);
  if (order_bits <= (field_bits + 1) / 2 + 3) {
    BN_zero(group->cofactor);
    return 1;
  }
  BN_CTX *ctx = BN_CTX_new_ex(group->libctx);
  if (ctx == nullptr) return 0;
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM *q = BN_CTX_get(ctx);
  if (q == nullptr) goto done;
  // Field type 406 is the prime field, whose size q is the stored modulus itself.
  if (group->meth->field_type == 406) {
    if (BN_copy(q, group->field) == nullptr) goto done;
  } else {
    // A binary field stores its reduction polynomial, one bit longer than its degree, so q is the
    // single top bit: degree 163 gives 164 bits and q = 2^163. BN_CTX_get hands out a zeroed
    // number, so setting one bit is enough.
    if (!BN_set_bit(q, field_bits - 1)) goto done;
  }
  // Adding half of n before the truncating division makes it round to nearest. As plain
  // arithmetic, q = 17 and n = 19 give 9 + 17 + 1 = 27, and 27 / 19 = 1, where 18 / 19 alone would
  // truncate to 0.
  if (!BN_rshift1(group->cofactor, group->order) || !BN_add(group->cofactor, group->cofactor, q) ||
      !BN_add(group->cofactor, group->cofactor, BN_value_one()) ||
      !BN_div(group->cofactor, nullptr, group->cofactor, group->order, ctx))
    goto done;
  ok = 1;
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

// The library context is taken from ctx when there is one. A group whose curve cannot be set is
// freed here, so the caller gets either a group with its curve set, which it must free, or null.
EC_GROUP *new_curve(const EC_METHOD *meth, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                    BN_CTX *ctx) {
  EC_GROUP *ret =
      krvn_ec_group_new_ex(ctx != nullptr ? krvn_bn_get_libctx(ctx) : nullptr, nullptr, meth);
  if (ret == nullptr) return nullptr;
  if (!EC_GROUP_set_curve(ret, p, a, b, ctx)) {
    EC_GROUP_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

extern "C" {

EC_GROUP *EC_GROUP_new_curve_GFp(const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  return new_curve(EC_GFp_mont_method(), p, a, b, ctx);
}

EC_GROUP *EC_GROUP_new_curve_GF2m(const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                                  BN_CTX *ctx) {
  return new_curve(EC_GF2m_simple_method(), p, a, b, ctx);
}

int EC_GROUP_set_curve_GF2m(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                            BN_CTX *ctx) {
  return EC_GROUP_set_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_curve_GF2m(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx) {
  return EC_GROUP_get_curve(group, p, a, b, ctx);
}

int EC_GROUP_set_generator(EC_GROUP *group, const EC_POINT *generator, const BIGNUM *order,
                           const BIGNUM *cofactor) {
  if (generator == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (group->field == nullptr || BN_is_zero(group->field) || BN_is_negative(group->field)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_FIELD);
    return 0;
  }
  // By Hasse's bound the order can exceed the field size only slightly, so more than one extra bit
  // cannot be a real order.
  if (order == nullptr || BN_is_zero(order) || BN_is_negative(order) ||
      BN_num_bits(order) > BN_num_bits(group->field) + 1) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GROUP_ORDER);
    return 0;
  }
  if (cofactor != nullptr && BN_is_negative(cofactor)) {
    ERR_raise(ERR_LIB_EC, EC_R_UNKNOWN_COFACTOR);
    return 0;
  }
  // An existing generator point is reused. The coordinates are copied in, so the caller keeps its
  // own point.
  if (group->generator == nullptr && (group->generator = EC_POINT_new(group)) == nullptr) return 0;
  if (!EC_POINT_copy(group->generator, generator)) return 0;
  // The order has to be stored before derive_cofactor runs, because that reads group->order.
  if (BN_copy(group->order, order) == nullptr) return 0;

  // A null cofactor and a zero one both mean unknown, and both lead to derivation from the field
  // and order.
  if (cofactor != nullptr && !BN_is_zero(cofactor)) {
    if (BN_copy(group->cofactor, cofactor) == nullptr) return 0;
  } else if (!derive_cofactor(group)) {
    BN_zero(group->cofactor);
    return 0;
  }

  // The old Montgomery context belongs to the previous order, so it goes before any return that
  // could leave it paired with the new one.
  BN_MONT_CTX_free(group->mont_data);
  group->mont_data = nullptr;
  // Montgomery reduction needs an odd modulus. An even order is accepted with mont_data left null,
  // and inversion modulo the order then fails unless the method supplies its own.
  if (!BN_is_odd(group->order)) return 1;
  BN_CTX *ctx = BN_CTX_new_ex(group->libctx);
  if (ctx == nullptr) return 0;
  group->mont_data = BN_MONT_CTX_new();
  int ok = group->mont_data != nullptr && BN_MONT_CTX_set(group->mont_data, group->order, ctx);
  if (!ok) {
    BN_MONT_CTX_free(group->mont_data);
    group->mont_data = nullptr;
  }
  BN_CTX_free(ctx);
  return ok;
}

// Returns 0 for equal, 1 for different and -1 when the comparison could not be carried out, so a
// caller must not read every nonzero result as a proven difference.
int EC_GROUP_cmp(const EC_GROUP *a, const EC_GROUP *b, BN_CTX *ctx) {
  if (EC_GROUP_field_type_nid(a) != EC_GROUP_field_type_nid(b)) return 1;
  // Names decide only when both groups have one and they differ. Equal names, or a missing one,
  // still go on to the parameters.
  if (a->curve_name != 0 && b->curve_name != 0 && a->curve_name != b->curve_name) return 1;
  // Methods with a custom curve are settled by field type and name alone; their coefficients are
  // not compared.
  if ((a->meth->flags & EC_FLAGS_CUSTOM_CURVE) != 0) return 0;

  BN_CTX *ctx_new = nullptr;
  if (ctx == nullptr && (ctx = ctx_new = BN_CTX_new()) == nullptr) return -1;
  int r = -1;
  BN_CTX_start(ctx);
  BIGNUM *a1 = BN_CTX_get(ctx), *a2 = BN_CTX_get(ctx), *a3 = BN_CTX_get(ctx);
  BIGNUM *b1 = BN_CTX_get(ctx), *b2 = BN_CTX_get(ctx), *b3 = BN_CTX_get(ctx);
  // Once BN_CTX_get fails, later calls on that context fail too, so testing the last number covers
  // all six.
  if (b3 == nullptr) goto done;
  if (a->meth->group_get_curve(a, a1, a2, a3, ctx) == 0 ||
      b->meth->group_get_curve(b, b1, b2, b3, ctx) == 0 || BN_cmp(a1, b1) != 0 ||
      BN_cmp(a2, b2) != 0 || BN_cmp(a3, b3) != 0) {
    r = 1;
    goto done;
  }
  {
    // Groups still without a generator compare on what they have; only one
    // of them having one is a difference.
    const EC_POINT *ga = EC_GROUP_get0_generator(a), *gb = EC_GROUP_get0_generator(b);
    if ((ga == nullptr) != (gb == nullptr) ||
        (ga != nullptr && EC_POINT_cmp(a, ga, gb, ctx) != 0)) {
      r = 1;
      goto done;
    }
  }
  if (a->order == nullptr || b->order == nullptr) goto done;
  if (BN_cmp(a->order, b->order) != 0) {
    r = 1;
    goto done;
  }
  // Zero stands for a cofactor that was never recorded, so it matches anything: 0 against 4 is
  // equal, 1 against 4 is different.
  r = !BN_is_zero(a->cofactor) && !BN_is_zero(b->cofactor) && BN_cmp(a->cofactor, b->cofactor) != 0
          ? 1
          : 0;
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx_new);
  return r;
}

// The method's own inversion takes precedence. Otherwise mont_data is required, the dedicated
// Fermat routine is tried first, and the general exponentiation below is the fallback when that
// declines.
int krvn_ec_group_inverse_ord_fixed_top(const EC_GROUP *group, BIGNUM *res, const BIGNUM *x,
                                        BN_CTX *ctx) {
  if (group->meth->field_inverse_mod_ord != nullptr)
    return group->meth->field_inverse_mod_ord(group, res, x, ctx);
  if (group->mont_data == nullptr) return 0;
  if (krvn_bn_mod_inverse_fermat_fixed_top(res, x, group->mont_data)) return 1;
  BN_CTX *ctx_new = nullptr;
  // Temporaries may depend on a secret x, so a context made here uses secure memory.
  if (ctx == nullptr && (ctx = ctx_new = BN_CTX_secure_new_ex(group->libctx)) == nullptr) return 0;
  int ok = 0;
  BN_CTX_start(ctx);
  // The exponent is the order minus 2, which inverts only for a prime order. With order 7 and x =
  // 3, e = 5 and 3^5 = 243 leaves 5, and 3 * 5 = 15 leaves 1.
  BIGNUM *e = BN_CTX_get(ctx);
  // Fermat's exponent keeps the inversion free of secret-dependent branches.
  if (e != nullptr && BN_set_word(e, 2) && BN_sub(e, group->order, e) &&
      bn_mod_exp_mont_fixed_top(res, x, e, group->order, ctx, group->mont_data))
    ok = 1;
  BN_CTX_end(ctx);
  BN_CTX_free(ctx_new);
  return ok;
}

int krvn_ec_group_do_inverse_ord(const EC_GROUP *group, BIGNUM *res, const BIGNUM *x, BN_CTX *ctx) {
  const int ok = krvn_ec_group_inverse_ord_fixed_top(group, res, x, ctx);
  // A fixed-top result may keep leading zero words; trimming them gives the normal form that
  // ordinary BIGNUM functions expect.
  bn_correct_top(res);
  return ok;
}

int EC_GROUP_get_basis_type(const EC_GROUP *group) {
  if (EC_GROUP_field_type_nid(group) != 407) return 0;
  // The poly array lists the exponents of the nonzero terms, highest first, and the constant
  // term's 0 ends the count. A trinomial such as {233, 74, 0} counts 2, a pentanomial such as
  // {163, 7, 6, 3, 0} counts 4.
  int i = 0;
  while (i < 6 && group->poly[i] != 0) ++i;
  if (i == 4) return 683;
  if (i == 2) return 682;
  return 0;
}

int EC_GROUP_get_trinomial_basis(const EC_GROUP *group, unsigned int *k) {
  if (EC_GROUP_field_type_nid(group) != 407 || group->poly[0] == 0 || group->poly[1] == 0 ||
      group->poly[2] != 0) {
    ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (k != nullptr) *k = static_cast<unsigned int>(group->poly[1]);
  return 1;
}

int EC_GROUP_get_pentanomial_basis(const EC_GROUP *group, unsigned int *k1, unsigned int *k2,
                                   unsigned int *k3) {
  if (EC_GROUP_field_type_nid(group) != 407 || group->poly[0] == 0 || group->poly[1] == 0 ||
      group->poly[2] == 0 || group->poly[3] == 0 || group->poly[4] != 0) {
    ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // The outputs run in rising order, opposite to the array: {163, 7, 6, 3, 0} gives k1 = 3, k2 = 6
  // and k3 = 7. Null outputs are skipped.
  if (k1 != nullptr) *k1 = static_cast<unsigned int>(group->poly[3]);
  if (k2 != nullptr) *k2 = static_cast<unsigned int>(group->poly[2]);
  if (k3 != nullptr) *k3 = static_cast<unsigned int>(group->poly[1]);
  return 1;
}

}  // extern "C"
