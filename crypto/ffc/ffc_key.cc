// Keys over finite-field domain parameters: private-value generation
// (FIPS 186-4 B.1.2), the range and order checks of public and private
// values (SP 800-56A 5.6.2.3), and the order check of a generator.
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"

namespace {

// Draws private values, and checks private values, public values and generators against the domain
// parameters. The public-key checks return 1 even for a key that is out of range or of the wrong
// order, so a caller must read the bits in *ret as well. The full check runs the partial one first
// and adds the order test only if that set no bit. CtxScope gives these checks a context of their
// own and closes and frees it on every exit.
struct CtxScope {
  BN_CTX *ctx;
  explicit CtxScope(BN_CTX *c) : ctx(c) {
    if (ctx != nullptr) BN_CTX_start(ctx);
  }
  ~CtxScope() {
    if (ctx != nullptr) {
      BN_CTX_end(ctx);
      BN_CTX_free(ctx);
    }
  }
  CtxScope(const CtxScope &) = delete;
  CtxScope &operator=(const CtxScope &) = delete;
};

}  // namespace

extern "C" {

int krvn_ffc_params_validate_unverifiable_g(BN_CTX *ctx, BN_MONT_CTX *mont, const BIGNUM *p,
                                            const BIGNUM *q, const BIGNUM *g, BIGNUM *tmp,
                                            int *ret) {
  // 1 < g < p: tmp = p - 1 is the first value out of range.
  if (BN_copy(tmp, p) == nullptr || BN_sub_word(tmp, 1) == 0) return 0;
  if (BN_cmp(g, BN_value_one()) <= 0 || BN_cmp(g, tmp) >= 0) {
    *ret |= FFC_ERROR_NOT_SUITABLE_GENERATOR;
    return 0;
  }
  // g must have order q, so g^q mod p has to be 1. For p = 23 and q = 11, g = 2 passes, as 2048 =
  // 89 * 23 + 1, while g = 5 gives 22.
  if (BN_mod_exp_mont(tmp, g, q, p, ctx, mont) == 0) return 0;
  if (BN_is_one(tmp) == 0) {
    *ret |= FFC_ERROR_NOT_SUITABLE_GENERATOR;
    return 0;
  }
  return 1;
}

int krvn_ffc_generate_private_key(BN_CTX *ctx, const FFC_PARAMS *params, int N, int s,
                                  BIGNUM *priv) {
  if (s == 0 || params->q == nullptr) return 0;
  // With s = 112, a keylength of 225 gives N = 225 and a keylength of 0 gives N = 224.
  if (N == 0) N = params->keylength != 0 ? params->keylength : 2 * s;
  const int qbits = BN_num_bits(params->q);
  if (N < 2 * s || N > qbits) return 0;
  BN_CTX_start(ctx);
  BIGNUM *two_powN = BN_CTX_get(ctx);
  int ok = 0;
  if (two_powN != nullptr && BN_set_word(two_powN, 0) != 0 && BN_set_bit(two_powN, N) != 0) {
    const BIGNUM *m = BN_cmp(two_powN, params->q) > 0 ? params->q : two_powN;
    // Adding 1 to a draw from 0 to 2^N - 1 and keeping it only below m gives keys from 1 to m - 1.
    // Drawing again, instead of reducing modulo m, keeps them evenly spread.
    for (;;) {
      if (BN_priv_rand_ex(priv, N, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY,
                          static_cast<unsigned int>(s), ctx) == 0 ||
          BN_add_word(priv, 1) == 0) {
        break;
      }
      if (BN_cmp(priv, m) < 0) {
        ok = 1;
        break;
      }
    }
  }
  BN_CTX_end(ctx);
  return ok;
}

int krvn_ffc_validate_public_key_partial(const FFC_PARAMS *params, const BIGNUM *pub_key,
                                         int *ret) {
  *ret = 0;
  if (params == nullptr || pub_key == nullptr || params->p == nullptr) {
    *ret = FFC_ERROR_PASSED_NULL_PARAM;
    return 1;
  }
  CtxScope scope(BN_CTX_new_ex(nullptr));
  BIGNUM *tmp = scope.ctx != nullptr ? BN_CTX_get(scope.ctx) : nullptr;
  if (tmp == nullptr || BN_set_word(tmp, 1) == 0) return 0;
  if (BN_cmp(pub_key, tmp) <= 0) *ret |= FFC_ERROR_PUBKEY_TOO_SMALL;
  if (BN_copy(tmp, params->p) == nullptr || BN_sub_word(tmp, 1) == 0) return 0;
  if (BN_cmp(pub_key, tmp) >= 0) *ret |= FFC_ERROR_PUBKEY_TOO_LARGE;
  return 1;
}

int krvn_ffc_validate_public_key(const FFC_PARAMS *params, const BIGNUM *pub_key, int *ret) {
  if (krvn_ffc_validate_public_key_partial(params, pub_key, ret) == 0) return 0;
  if (*ret != 0 || params->q == nullptr) return 1;
  CtxScope scope(BN_CTX_new_ex(nullptr));
  BIGNUM *tmp = scope.ctx != nullptr ? BN_CTX_get(scope.ctx) : nullptr;
  if (tmp == nullptr || BN_mod_exp(tmp, pub_key, params->q, params->p, scope.ctx) == 0) return 0;
  if (BN_is_one(tmp) == 0) *ret |= FFC_ERROR_PUBKEY_INVALID;
  return 1;
}

// upper is exclusive. Unlike the public-key checks, this one returns 0 for a bad value as well as
// setting its bit.
int krvn_ffc_validate_private_key(const BIGNUM *upper, const BIGNUM *priv, int *ret) {
  *ret = 0;
  if (upper == nullptr || priv == nullptr) {
    *ret = FFC_ERROR_PASSED_NULL_PARAM;
    return 0;
  }
  if (BN_cmp(priv, BN_value_one()) < 0) {
    *ret |= FFC_ERROR_PRIVKEY_TOO_SMALL;
    return 0;
  }
  if (BN_cmp(priv, upper) >= 0) {
    *ret |= FFC_ERROR_PRIVKEY_TOO_LARGE;
    return 0;
  }
  return 1;
}

}  // extern "C"
