// The checks of a DSA key's parameters and values that key validation
// runs; each first refuses parameters too large or misshapen to check.
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"

namespace {

// Checks DSA groups and key values before they are relied on. Each krvn_dsa_check_ function goes
// through dsa_precheck_params first, so the costly arithmetic behind it never starts on a missing
// p or q or on an oversized p. The return value tells pass from fail, and *ret carries the reason
// bits where a caller supplies it.
constexpr int kMaxModulusBits = 10000;
constexpr int kQuickCheck = 1;

}  // namespace

extern "C" {

// The first test that fails decides the error raised. A 2048-bit p with a 256-bit q passes, while
// a q of 2048 bits is refused for not being shorter than p. On success *ret is left as it was.
int dsa_precheck_params(const DSA *dsa, int *ret) {
  const BIGNUM *p = dsa->params.p, *q = dsa->params.q;
  int reason = 0;
  if (p == nullptr || q == nullptr)
    reason = DSA_R_BAD_FFC_PARAMETERS;
  else if (BN_num_bits(p) > kMaxModulusBits)
    reason = DSA_R_MODULUS_TOO_LARGE;
  else if (BN_num_bits(q) >= BN_num_bits(p))
    reason = DSA_R_BAD_Q_VALUE;
  if (reason == 0) return 1;
  ERR_raise(ERR_LIB_DSA, reason);
  *ret = FFC_CHECK_INVALID_PQ;
  return 0;
}

int krvn_dsa_check_params(const DSA *dsa, int checktype, int *ret) {
  if (!dsa_precheck_params(dsa, ret)) return 0;
  // Only the value 1 picks the short validation; any other checktype runs the full one.
  if (checktype == kQuickCheck)
    return krvn_ffc_params_simple_validate(dsa->libctx, &dsa->params, FFC_PARAM_TYPE_DSA, ret);
  return krvn_ffc_params_full_validate(dsa->libctx, &dsa->params, FFC_PARAM_TYPE_DSA, ret);
}

int krvn_dsa_check_pub_key(const DSA *dsa, const BIGNUM *pub_key, int *ret) {
  if (!dsa_precheck_params(dsa, ret)) return 0;
  // A nonzero return is not enough: reason bits left in *ret fail the key too.
  return krvn_ffc_validate_public_key(&dsa->params, pub_key, ret) && *ret == 0;
}

int krvn_dsa_check_pub_key_partial(const DSA *dsa, const BIGNUM *pub_key, int *ret) {
  if (!dsa_precheck_params(dsa, ret)) return 0;
  return krvn_ffc_validate_public_key_partial(&dsa->params, pub_key, ret) && *ret == 0;
}

int krvn_dsa_check_priv_key(const DSA *dsa, const BIGNUM *priv_key, int *ret) {
  *ret = 0;
  if (!dsa_precheck_params(dsa, ret)) return 0;
  // The value is judged against q alone; p matters only to the precheck.
  return krvn_ffc_validate_private_key(dsa->params.q, priv_key, ret);
}

// Works out g^priv mod p afresh and compares it with the stored public value. With p = 23, q = 11,
// g = 4 and a private value of 3, 64 mod 23 makes 18 the only public value that matches. A failed
// allocation also gives 0, just like a mismatch.
int krvn_dsa_check_pairwise(const DSA *dsa) {
  int res = 0;
  if (!dsa_precheck_params(dsa, &res) || dsa->params.g == nullptr || dsa->priv_key == nullptr ||
      dsa->pub_key == nullptr)
    return 0;
  krvn::Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new_ex(dsa->libctx));
  krvn::Owned<BIGNUM, BN_free> pub(BN_new());
  return ctx && pub && krvn_dsa_generate_public_key(ctx.get(), dsa, dsa->priv_key, pub.get()) &&
         BN_cmp(pub.get(), dsa->pub_key) == 0;
}

}  // extern "C"
