// Division by a stored reciprocal of the divisor: two products and two
// shifts in place of a long division once the reciprocal is cached.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

void BN_RECP_CTX_init(BN_RECP_CTX *recp) {
  *recp = bn_recp_ctx_st{};
  bn_init(&recp->N);
  bn_init(&recp->Nr);
}

BN_RECP_CTX *BN_RECP_CTX_new(void) {
  auto *ret = static_cast<BN_RECP_CTX *>(KRVN_zalloc(sizeof(BN_RECP_CTX)));
  if (ret == nullptr) return nullptr;
  bn_init(&ret->N);
  bn_init(&ret->Nr);
  ret->flags = BN_FLG_MALLOCED;
  return ret;
}

void BN_RECP_CTX_free(BN_RECP_CTX *recp) {
  if (recp == nullptr) return;
  BN_free(&recp->N);
  BN_free(&recp->Nr);
  if ((recp->flags & BN_FLG_MALLOCED) != 0) KRVN_free(recp);
}

int BN_RECP_CTX_set(BN_RECP_CTX *recp, const BIGNUM *d, BN_CTX *) {
  if (BN_is_zero(d) || BN_copy(&recp->N, d) == nullptr) return 0;
  BN_zero(&recp->Nr);
  recp->num_bits = BN_num_bits(d);
  recp->shift = 0;
  return 1;
}

int BN_reciprocal(BIGNUM *r, const BIGNUM *m, int len, BN_CTX *ctx) {
  int ret = -1;
  BN_CTX_start(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  if (t != nullptr && BN_set_bit(t, len) && BN_div(r, nullptr, t, m, ctx)) ret = len;
  BN_CTX_end(ctx);
  return ret;
}

int BN_div_recp(BIGNUM *dv, BIGNUM *rem, const BIGNUM *m, BN_RECP_CTX *recp, BN_CTX *ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM *d = dv != nullptr ? dv : BN_CTX_get(ctx);
  BIGNUM *r = rem != nullptr ? rem : BN_CTX_get(ctx);
  BIGNUM *a = BN_CTX_get(ctx);
  BIGNUM *b = BN_CTX_get(ctx);
  if (d == nullptr || r == nullptr || a == nullptr || b == nullptr) goto err;
  if (BN_ucmp(m, &recp->N) < 0) {
    BN_zero(d);
    if (BN_copy(r, m) == nullptr) goto err;
    ret = 1;
    goto err;
  }
  {
    // The reciprocal needs at least twice the divisor's precision.
    int i = BN_num_bits(m);
    const int j = recp->num_bits << 1;
    if (j > i) i = j;
    if (i != recp->shift) recp->shift = BN_reciprocal(&recp->Nr, &recp->N, i, ctx);
    if (recp->shift == -1) goto err;

    // d = floor(floor(m / 2^nb) * Nr / 2^(i - nb)) is short of the true
    // quotient by a few units at most.
    if (!BN_rshift(a, m, recp->num_bits)) goto err;
    if (!BN_mul(b, a, &recp->Nr, ctx)) goto err;
    if (!BN_rshift(d, b, i - recp->num_bits)) goto err;
    d->neg = 0;
    if (!BN_mul(b, &recp->N, d, ctx)) goto err;
    if (!BN_usub(r, m, b)) goto err;
    r->neg = 0;
    int corrections = 0;
    while (BN_ucmp(r, &recp->N) >= 0) {
      if (corrections++ > 2) {
        ERR_raise(ERR_LIB_BN, BN_R_BAD_RECIPROCAL);
        goto err;
      }
      if (!BN_usub(r, r, &recp->N)) goto err;
      if (!BN_add_word(d, 1)) goto err;
    }
    r->neg = BN_is_zero(r) ? 0 : m->neg;
    d->neg = m->neg ^ recp->N.neg;
  }
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

int BN_mod_mul_reciprocal(BIGNUM *r, const BIGNUM *x, const BIGNUM *y, BN_RECP_CTX *recp,
                          BN_CTX *ctx) {
  int ret = 0;
  const BIGNUM *ca;
  BN_CTX_start(ctx);
  BIGNUM *a = BN_CTX_get(ctx);
  if (a == nullptr) goto err;
  if (y != nullptr) {
    if (x == y) {
      if (!BN_sqr(a, x, ctx)) goto err;
    } else {
      if (!BN_mul(a, x, y, ctx)) goto err;
    }
    ca = a;
  } else {
    ca = x;
  }
  ret = BN_div_recp(nullptr, r, ca, recp, ctx);
err:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
