// ECDSA verification: the range checks on r and s, u1·G + u2·Q in one
// product, the strict DER front end, and the hooks that reach them. All
// inputs are public, so plain modular arithmetic serves.
#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/internal/ec_signing.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

using OwnedCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedPoint = krvn::Owned<EC_POINT, EC_POINT_free>;
using OwnedSig = krvn::Owned<ECDSA_SIG, ECDSA_SIG_free>;

bool in_range(const BIGNUM *v, const BIGNUM *order) {
  return !BN_is_zero(v) && !BN_is_negative(v) && BN_ucmp(v, order) < 0;
}

// s⁻¹ mod n for a public s: a named curve's order is prime, so Euclid's
// inverse on limbs is the one the constant-time power would give, at a
// fraction of its cost. A group of the caller's own parameters keeps the
// power, whose answer for an order that is not prime stays as it was.
bool public_inverse(const EC_GROUP *group, BIGNUM *r, const BIGNUM *s, BN_CTX *ctx) {
  if (group->curve_name == 0) return krvn_ec_group_do_inverse_ord(group, r, s, ctx) != 0;
  return BN_mod_inverse(r, s, EC_GROUP_get0_order(group), ctx) != nullptr;
}

}  // namespace

extern "C" {

int krvn_ecdsa_digest_to_bn(BIGNUM *m, const BIGNUM *order, const unsigned char *dgst, int dlen) {
  const int bits = BN_num_bits(order);
  if (8 * dlen > bits) dlen = (bits + 7) / 8;
  if (BN_bin2bn(dgst, dlen, m) == nullptr) return 0;
  return 8 * dlen > bits ? BN_rshift(m, m, 8 - (bits & 7)) : 1;
}

int krvn_ecdsa_simple_verify_sig(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig,
                                 EC_KEY *eckey) {
  // A value with a number missing is as incomplete as a missing value.
  KRVN_RAISE_RETURN_IF(eckey == nullptr || eckey->group == nullptr || eckey->pub_key == nullptr ||
                           sig == nullptr || sig->r == nullptr || sig->s == nullptr,
                       ERR_LIB_EC, EC_R_MISSING_PARAMETERS, -1);
  KRVN_RAISE_RETURN_IF(!EC_KEY_can_sign(eckey), ERR_LIB_EC, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING, -1);
  KRVN_RAISE_RETURN_IF(dgst_len < 0 || (dgst == nullptr && dgst_len > 0), ERR_LIB_EC,
                       ERR_R_PASSED_INVALID_ARGUMENT, -1);
  const EC_GROUP *group = eckey->group;
  OwnedCtx ctx(BN_CTX_new_ex(eckey->libctx));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_EC, ERR_R_BN_LIB, -1);
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *u1 = frame.get();
  BIGNUM *u2 = frame.get();
  BIGNUM *m = frame.get();
  BIGNUM *X = frame.get();
  KRVN_RAISE_RETURN_IF(X == nullptr, ERR_LIB_EC, ERR_R_BN_LIB, -1);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  KRVN_RAISE_RETURN_IF(order == nullptr, ERR_LIB_EC, ERR_R_EC_LIB, -1);
  KRVN_RAISE_RETURN_IF(!in_range(sig->r, order) || !in_range(sig->s, order), ERR_LIB_EC,
                       EC_R_BAD_SIGNATURE, 0);
  KRVN_RAISE_RETURN_IF(!public_inverse(group, u2, sig->s, ctx.get()) ||
                           !krvn_ecdsa_digest_to_bn(m, order, dgst, dgst_len) ||
                           !BN_mod_mul(u1, m, u2, order, ctx.get()) ||
                           !BN_mod_mul(u2, sig->r, u2, order, ctx.get()),
                       ERR_LIB_EC, ERR_R_BN_LIB, -1);
  OwnedPoint point(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(!point || !EC_POINT_mul(group, point.get(), u1, eckey->pub_key, u2, ctx.get()) ||
                           !EC_POINT_get_affine_coordinates(group, point.get(), X, nullptr, ctx.get()),
                       ERR_LIB_EC, ERR_R_EC_LIB, -1);
  KRVN_RAISE_RETURN_IF(!BN_nnmod(u1, X, order, ctx.get()), ERR_LIB_EC, ERR_R_BN_LIB, -1);
  return BN_ucmp(u1, sig->r) == 0 ? 1 : 0;
}

int krvn_ecdsa_verify_sig(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig,
                          EC_KEY *eckey) {
  const EC_GROUP *group = eckey->group;
  KRVN_RAISE_RETURN_IF(group == nullptr || group->meth->ecdsa_verify_sig == nullptr, ERR_LIB_EC,
                       EC_R_CURVE_DOES_NOT_SUPPORT_ECDSA, 0);
  return group->meth->ecdsa_verify_sig(dgst, dgst_len, sig, eckey);
}

int krvn_ecdsa_verify(int type, const unsigned char *dgst, int dgst_len,
                      const unsigned char *sigbuf, int sig_len, EC_KEY *eckey) {
  (void)type;
  OwnedSig s(ECDSA_SIG_new());
  if (!s || !krvn_ecdsa_sig_d2i_strict(s.get(), sigbuf, sig_len)) return -1;
  return ECDSA_do_verify(dgst, dgst_len, s.get(), eckey);
}

int ECDSA_do_verify(const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig, EC_KEY *eckey) {
  KRVN_RAISE_RETURN_IF(eckey->meth->verify_sig == nullptr, ERR_LIB_EC,
                       EC_R_OPERATION_NOT_SUPPORTED, -1);
  return krvn_call_or(-1, eckey->meth->verify_sig, dgst, dgst_len, sig, eckey);
}

int ECDSA_verify(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sig,
                 int sig_len, EC_KEY *eckey) {
  KRVN_RAISE_RETURN_IF(eckey->meth->verify == nullptr, ERR_LIB_EC, EC_R_OPERATION_NOT_SUPPORTED,
                       -1);
  return krvn_call_or(-1, eckey->meth->verify, type, dgst, dgst_len, sig, sig_len, eckey);
}

}  // extern "C"
