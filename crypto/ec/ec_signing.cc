// The nonce register, the nonce's point and the order's products that
// ECDSA and SM2 signing share.
#include "include/internal/ec.h"
#include "include/internal/ec_signing.h"

#include "include/internal/bn_modular.h"
#include "include/internal/bignum.h"

extern "C" {

// Keeps the nonce, its point's x and the products at widths set by the order: a signer prepares k,
// draws it, takes x, then chains the products.
int krvn_ec_nonce_prepare(BIGNUM *k, const BIGNUM *order) {
  if (!BN_set_bit(k, BN_num_bits(order))) return 0;
  BN_set_flags(k, BN_FLG_CONSTTIME);
  return 1;
}

int krvn_ec_nonce_point_x(const EC_GROUP *group, EC_POINT *scratch, const BIGNUM *k, BIGNUM *x,
                          BN_CTX *ctx) {
  const BIGNUM *order = EC_GROUP_get0_order(group);
  // The bit only widens x's storage ahead of time; the coordinate replaces it.
  return order != nullptr && BN_set_bit(x, BN_num_bits(order)) &&
         EC_POINT_mul(group, scratch, k, nullptr, nullptr, ctx) &&
         EC_POINT_get_affine_coordinates(group, scratch, x, nullptr, ctx);
}

int krvn_ec_mul_mod_order_fixed_top(BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                                    BN_MONT_CTX *mont, BN_CTX *ctx) {
  // (aR)·b/R is the plain a·b. r is written before b is read, so they must not be the same number.
  return bn_to_mont_fixed_top(r, a, mont, ctx) && bn_mul_mont_fixed_top(r, r, b, mont, ctx);
}

// Gives the plain a·b only if one factor is already in Montgomery form.
int krvn_ec_mont_mul_publish(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont,
                             BN_CTX *ctx) {
  if (!bn_mul_mont_fixed_top(r, a, b, mont, ctx)) return 0;
  krvn_bn_publish(r);
  return 1;
}

}  // extern "C"
