// The elliptic-curve Diffie-Hellman secret: the x-coordinate of d·Q (or of
// h·d·Q in cofactor mode) through the constant-time ladder, as exactly as
// many big-endian bytes as the field needs. Nothing past the scalar is
// published: x stays at the field's width until its bytes are stored.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

int fail(int reason) {
  ERR_raise(ERR_LIB_EC, reason);
  return 0;
}

}  // namespace

extern "C" {

int krvn_ecdh_compute_key(unsigned char **psec, size_t *pseclen, const EC_POINT *pub_key,
                          const EC_KEY *ecdh) {
  if (ecdh->group->meth->ecdh_compute_key == nullptr)
    return fail(EC_R_CURVE_DOES_NOT_SUPPORT_ECDH);
  return ecdh->group->meth->ecdh_compute_key(psec, pseclen, pub_key, ecdh);
}

int krvn_ecdh_simple_compute_key(unsigned char **pout, size_t *poutlen, const EC_POINT *pub_key,
                                 const EC_KEY *ecdh) {
  const EC_GROUP *group = ecdh->group;
  // The scalar and the product's coordinate are secrets: their frame lives
  // in secure memory.
  BN_CTX *ctx = BN_CTX_secure_new_ex(ecdh->libctx);
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  EC_POINT *tmp = nullptr;
  unsigned char *buf = nullptr;
  size_t buflen = 0;
  int ret = 0;
  const BIGNUM *priv = ecdh->priv_key;
  BIGNUM *x = BN_CTX_get(ctx);
  if (x == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    goto done;
  }
  if (priv == nullptr) {
    fail(EC_R_MISSING_PRIVATE_KEY);
    goto done;
  }
  // A point off the own curve, even one of another curve on the same
  // method, would have the ladder compute on a curve the peer chose, with
  // a weaker group that leaks the scalar.
  if (EC_POINT_is_on_curve(group, pub_key, ctx) != 1) {
    fail(EC_R_POINT_IS_NOT_ON_CURVE);
    goto done;
  }
  if ((ecdh->flags & EC_FLAG_COFACTOR_ECDH) != 0) {
    const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
    if (cofactor == nullptr || BN_is_zero(cofactor) || BN_copy(x, cofactor) == nullptr) {
      ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
      goto done;
    }
    // The product h·d reaches the ladder as wide as the key's own scalar,
    // so its storage says nothing of its value.
    BN_set_flags(x, BN_FLG_CONSTTIME);
    if (bn_expand_words(x, bn_get_top(EC_GROUP_get0_order(group)) + 2) == nullptr ||
        !BN_mul(x, x, priv, ctx)) {
      ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
      goto done;
    }
    priv = x;
  }
  if ((tmp = EC_POINT_new(group)) == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    goto done;
  }
  // The product is the shared secret: the ladder leaves it at the field's
  // width and unpublished, where EC_POINT_mul would hand it out in the
  // usual form of a public value, whose length follows the value.
  if (!krvn_ec_scalar_mul_ladder_secret(group, tmp, priv, pub_key, ctx)) {
    fail(EC_R_POINT_ARITHMETIC_FAILURE);
    goto done;
  }
  // The point at infinity (a peer point of small order) has no x and fails here.
  if (!krvn_ec_ladder_affine_x(group, tmp, x, ctx)) {
    fail(EC_R_POINT_ARITHMETIC_FAILURE);
    goto done;
  }
  buflen = (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8;
  if ((buf = static_cast<unsigned char *>(KRVN_malloc(buflen))) == nullptr) goto done;
  // Leading zero bytes of the coordinate are part of the secret. The store
  // reads every word whatever the value; only whether x fits, which would
  // be a fault of the arithmetic, comes out as an answer.
  if (BN_bn2binpad(x, buf, static_cast<int>(buflen)) != static_cast<int>(buflen)) {
    ERR_raise(ERR_LIB_EC, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  *pout = buf;
  *poutlen = buflen;
  buf = nullptr;
  ret = 1;
done:
  BN_clear(x);
  EC_POINT_clear_free(tmp);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  KRVN_clear_free(buf, buflen);
  return ret;
}

}  // extern "C"
