// Division by a stored reciprocal of the divisor: two products and two
// shifts in place of a long division once the reciprocal is cached.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

// Overwrites the structure without releasing what N and Nr hold, so it suits only storage not yet
// in use.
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

// The structure itself is released only when BN_RECP_CTX_new set the flag; one prepared by
// BN_RECP_CTX_init keeps its storage.
void BN_RECP_CTX_free(BN_RECP_CTX *recp) {
  if (recp == nullptr) return;
  BN_free(&recp->N);
  BN_free(&recp->Nr);
  if ((recp->flags & BN_FLG_MALLOCED) != 0) KRVN_free(recp);
}

// A shift of 0 marks the reciprocal as not yet computed: BN_div_recp asks for at least twice the
// divisor's bit length, so its first long division cannot match 0.
int BN_RECP_CTX_set(BN_RECP_CTX *recp, const BIGNUM *d, BN_CTX *) {
  if (BN_is_zero(d) || BN_copy(&recp->N, d) == nullptr) return 0;
  BN_zero(&recp->Nr);
  recp->num_bits = BN_num_bits(d);
  recp->shift = 0;
  return 1;
}

// Sets r to floor(2^len / m) and returns len for the caller to store as its shift. The -1 of a
// failure matches no length, so a later division computes the reciprocal again.
int BN_reciprocal(BIGNUM *r, const BIGNUM *m, int len, BN_CTX *ctx) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *t = frame.get();
  if (t != nullptr && BN_set_bit(t, len) && BN_div(r, nullptr, t, m, ctx)) return len;
  return -1;
}

// Example: m = 100 and N = 7 give i = 7 and Nr = 128 / 7 = 18; then a = 100 >> 3 = 12, d = 216 >>
// 4 = 13 and r = 9, which one correction turns into 14 and 2.
int BN_div_recp(BIGNUM *dv, BIGNUM *rem, const BIGNUM *m, BN_RECP_CTX *recp, BN_CTX *ctx) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *d = dv != nullptr ? dv : frame.get();
  BIGNUM *r = rem != nullptr ? rem : frame.get();
  BIGNUM *a = frame.get();
  BIGNUM *b = frame.get();
  if (d == nullptr || r == nullptr || a == nullptr || b == nullptr) return 0;
  if (BN_ucmp(m, &recp->N) < 0) {
    BN_zero(d);
    return BN_copy(r, m) != nullptr ? 1 : 0;
  }
  // The reciprocal needs at least twice the divisor's precision.
  int i = BN_num_bits(m);
  const int j = recp->num_bits << 1;
  if (j > i) i = j;
  // Dividends up to twice the divisor's length share one cached reciprocal; a longer one replaces
  // it.
  if (i != recp->shift) recp->shift = BN_reciprocal(&recp->Nr, &recp->N, i, ctx);
  if (recp->shift == -1) return 0;

  // d = floor(floor(m / 2^nb) * Nr / 2^(i - nb)) is short of the true
  // quotient by a few units at most.
  if (!BN_rshift(a, m, recp->num_bits)) return 0;
  if (!BN_mul(b, a, &recp->Nr, ctx)) return 0;
  if (!BN_rshift(d, b, i - recp->num_bits)) return 0;
  d->neg = 0;
  if (!BN_mul(b, &recp->N, d, ctx)) return 0;
  if (!BN_usub(r, m, b)) return 0;
  r->neg = 0;
  int corrections = 0;
  while (BN_ucmp(r, &recp->N) >= 0) {
    // Three corrections are allowed; needing a fourth means the reciprocal does not fit the
    // divisor.
    KRVN_RAISE_RETURN_IF(corrections++ > 2, ERR_LIB_BN, BN_R_BAD_RECIPROCAL, 0);
    if (!BN_usub(r, r, &recp->N)) return 0;
    if (!BN_add_word(d, 1)) return 0;
  }
  r->neg = BN_is_zero(r) ? 0 : m->neg;
  d->neg = m->neg ^ recp->N.neg;
  return 1;
}

// With y null, x alone is reduced.
int BN_mod_mul_reciprocal(BIGNUM *r, const BIGNUM *x, const BIGNUM *y, BN_RECP_CTX *recp,
                          BN_CTX *ctx) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *a = frame.get();
  if (a == nullptr) return 0;
  const BIGNUM *ca = x;
  if (y != nullptr) {
    if (x == y ? !BN_sqr(a, x, ctx) : !BN_mul(a, x, y, ctx)) return 0;
    ca = a;
  }
  return BN_div_recp(nullptr, r, ca, recp, ctx);
}

}  // extern "C"
