// The prime-field method for the five NIST primes: plain residues, with each
// product reduced by the prime's own word-wise reduction.
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "crypto/ec/ecp_table.h"
#include "include/korvane/err.h"

namespace {

// A group whose set-up never matched a prime has no reduction to call.
template <class Product>
int reduced(const EC_GROUP *group, BIGNUM *r, BN_CTX *ctx, Product product) {
  if (group->field_mod_func == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_NOT_INITIALIZED);
    return 0;
  }
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  // The full double-width product lands in r and is then reduced in place. If the product fails,
  // the reduction is skipped and r holds nothing usable.
  return product(pool.ctx()) && group->field_mod_func(r, r, group->field, pool.ctx());
}

}  // namespace

extern "C" {

// The reduction is a plain function pointer, so sharing it needs no ownership. A source that never
// matched a prime passes on its null, and products on the copy then fail in reduced().
int krvn_ec_GFp_nist_group_copy(EC_GROUP *dest, const EC_GROUP *src) {
  dest->field_mod_func = src->field_mod_func;
  return krvn_ec_GFp_simple_group_copy(dest, src);
}

int krvn_ec_GFp_nist_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                     const BIGNUM *b, BN_CTX *ctx) {
  struct Known {
    const BIGNUM *(*prime)();
    ec_field_mod_fn reduce;
  };
  // The primes are held as getters, since their values come from calls, while the table itself
  // stays constant data.
  static constexpr Known kKnown[] = {
      {BN_get0_nist_prime_192, BN_nist_mod_192}, {BN_get0_nist_prime_224, BN_nist_mod_224},
      {BN_get0_nist_prime_256, BN_nist_mod_256}, {BN_get0_nist_prime_384, BN_nist_mod_384},
      {BN_get0_nist_prime_521, BN_nist_mod_521},
  };
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  ec_field_mod_fn reduce = nullptr;
  // BN_ucmp compares magnitudes only. The match comes before anything is written, so an
  // unsupported prime leaves the group as it was.
  for (const Known &k : kKnown)
    if (BN_ucmp(k.prime(), p) == 0) {
      reduce = k.reduce;
      break;
    }
  if (reduce == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_NOT_A_NIST_PRIME);
    return 0;
  }
  // Set ahead of the simple set-up, so that any field product made there finds its reduction.
  group->field_mod_func = reduce;
  return krvn_ec_GFp_simple_group_set_curve(group, p, a, b, pool.ctx());
}

int krvn_ec_GFp_nist_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                               BN_CTX *ctx) {
  if (group == nullptr || r == nullptr || a == nullptr || b == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // With both operands below p the product is below p², and r may be one of the operands because
  // BN_mul allows it.
  return reduced(group, r, ctx, [&](BN_CTX *c) { return BN_mul(r, a, b, c); });
}

int krvn_ec_GFp_nist_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  if (group == nullptr || r == nullptr || a == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  return reduced(group, r, ctx, [&](BN_CTX *c) { return BN_sqr(r, a, c); });
}

// Values stay plain residues here, so the encode, decode and inversion slots are left as the
// simple table has them.
const EC_METHOD *EC_GFp_nist_method(void) {
  static constexpr EC_METHOD ret = [] {
    EC_METHOD m = ec::gfp_simple_table();
    m.group_copy = krvn_ec_GFp_nist_group_copy;
    m.group_set_curve = krvn_ec_GFp_nist_group_set_curve;
    m.field_mul = krvn_ec_GFp_nist_field_mul;
    m.field_sqr = krvn_ec_GFp_nist_field_sqr;
    return m;
  }();
  return &ret;
}

}  // extern "C"
