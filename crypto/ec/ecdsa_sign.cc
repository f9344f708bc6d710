// ECDSA signing: the nonce set-up (random, hedged with the digest, or
// RFC 6979), the signing equation with its bounded retry, and the front
// ends and default key-method hooks that reach them.
//
// Every value that depends on k or d keeps the order's width: k lives in
// secure memory sized to bits(n) + 1 before it is drawn, its zero test
// reads every word, k·G takes the ladder (on P-256 the generator's table),
// k^-1 is the group's constant-time inverse, and s = k^-1 (m + r d) is
// built from Montgomery products and a masked modular addition; only the
// final product normalises s.
#include <cstdint>

#include "include/internal/bn_modular.h"
#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/deterministic_nonce.h"
#include "include/internal/ec_signing.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Below this the nonce loop is not bounded by the chance of a bad draw.
constexpr int kMinOrderBits = 64;
constexpr int kSigningAttempts = 10;

using OwnedBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedPoint = krvn::Owned<EC_POINT, EC_POINT_clear_free>;
using OwnedSig = krvn::Owned<ECDSA_SIG, ECDSA_SIG_free>;

// k in [1, n). A deterministic draw that was refused (r came out zero)
// moves on to the generator's next candidate instead of repeating itself.
bool draw_k(BIGNUM *k, const BIGNUM *n, const BIGNUM *d, BN_CTX *ctx, const unsigned char *dgst,
            int dlen, unsigned int nonce_type, const char *mdname, KRVN_LIB_CTX *libctx,
            const char *propq, size_t refused) {
  const size_t len = static_cast<size_t>(dlen);
  if (dgst == nullptr) return krvn_bn_priv_rand_range_fixed_top(k, n, 0, ctx) != 0;
  if (nonce_type == KRVN_ECDSA_NONCE_RFC6979)
    return krvn_gen_deterministic_nonce_rfc6979_nth(k, n, d, dgst, len, mdname, libctx, propq,
                                                    refused) != 0;
  return krvn_bn_gen_dsa_nonce_fixed_top(k, n, d, dgst, len, ctx) != 0;
}

int ecdsa_sign_setup(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp,
                     const unsigned char *dgst, int dlen, unsigned int nonce_type,
                     const char *mdname, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(eckey == nullptr || eckey->group == nullptr, ERR_LIB_EC,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(eckey->priv_key == nullptr, ERR_LIB_EC, EC_R_MISSING_PRIVATE_KEY, 0);
  KRVN_RAISE_RETURN_IF(!EC_KEY_can_sign(eckey), ERR_LIB_EC, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING, 0);
  const EC_GROUP *group = eckey->group;
  OwnedCtx own_ctx;
  BN_CTX *ctx = ctx_in;
  if (ctx == nullptr) {
    own_ctx.reset(BN_CTX_new_ex(eckey->libctx));
    ctx = own_ctx.get();
    KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EC, ERR_R_BN_LIB, 0);
  }
  OwnedBn k(BN_secure_new()), r(BN_new()), X(BN_new()), kinv(BN_new());
  KRVN_RAISE_RETURN_IF(!k || !r || !X || !kinv, ERR_LIB_EC, ERR_R_BN_LIB, 0);
  OwnedPoint point(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(!point, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  KRVN_RAISE_RETURN_IF(order == nullptr, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  const int bits = BN_num_bits(order);
  if (bits < kMinOrderBits || !krvn_ec_nonce_prepare(k.get(), order) || !BN_set_bit(r.get(), bits))
    return 0;
  for (size_t refused = 0;; ++refused) {
    KRVN_RAISE_RETURN_IF(!draw_k(k.get(), order, eckey->priv_key, ctx, dgst, dlen, nonce_type,
                                 mdname, libctx, propq, refused),
                         ERR_LIB_EC, EC_R_RANDOM_NUMBER_GENERATION_FAILED, 0);
    // A zero draw is refused whatever the next one is: the verdict is public.
    if (krvn::ct::declassify(krvn_bn_is_word_fixed_top(k.get(), 0)) != 0) continue;
    KRVN_RAISE_RETURN_IF(!krvn_ec_nonce_point_x(group, point.get(), k.get(), X.get(), ctx),
                         ERR_LIB_EC, ERR_R_EC_LIB, 0);
    KRVN_RAISE_RETURN_IF(!BN_nnmod(r.get(), X.get(), order, ctx), ERR_LIB_EC, ERR_R_BN_LIB, 0);
    if (!BN_is_zero(r.get())) break;
  }
  KRVN_RAISE_RETURN_IF(!krvn_ec_group_inverse_ord_fixed_top(group, kinv.get(), k.get(), ctx),
                       ERR_LIB_EC, ERR_R_BN_LIB, 0);
  BN_clear_free(*rp);
  BN_clear_free(*kinvp);
  *rp = r.release();
  *kinvp = kinv.release();
  return 1;
}

// s = k^-1 (m + r d) mod n with m already below n. r is brought into
// Montgomery form, so its Montgomery product with d is the plain r d, and
// the same holds for the last product with k^-1.
bool signing_equation(BIGNUM *s, const BIGNUM *r, const BIGNUM *d, const BIGNUM *m,
                      const BIGNUM *kinv, const BIGNUM *order, BN_MONT_CTX *mont, BN_CTX *ctx) {
  return krvn_ec_mul_mod_order_fixed_top(s, r, d, mont, ctx) &&
         bn_mod_add_fixed_top(s, s, m, order) && bn_to_mont_fixed_top(s, s, mont, ctx) &&
         krvn_ec_mont_mul_publish(s, s, kinv, mont, ctx);
}

}  // namespace

extern "C" {

// Values handed to the caller take their usual form; inside the signer
// k^-1 keeps the order's width.
int krvn_ecdsa_simple_sign_setup(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp) {
  if (!ecdsa_sign_setup(eckey, ctx_in, kinvp, rp, nullptr, 0, KRVN_ECDSA_NONCE_RANDOM, nullptr,
                        nullptr, nullptr))
    return 0;
  bn_correct_top(*kinvp);
  return 1;
}

ECDSA_SIG *krvn_ecdsa_simple_sign_sig(const unsigned char *dgst, int dgst_len,
                                      const BIGNUM *in_kinv, const BIGNUM *in_r, EC_KEY *eckey) {
  const EC_GROUP *group = eckey->group;
  KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const BIGNUM *d = eckey->priv_key;
  KRVN_RAISE_RETURN_IF(d == nullptr, ERR_LIB_EC, EC_R_MISSING_PRIVATE_KEY, nullptr);
  KRVN_RAISE_RETURN_IF(!EC_KEY_can_sign(eckey), ERR_LIB_EC, EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING,
                       nullptr);
  KRVN_RAISE_RETURN_IF(dgst_len < 0 || (dgst == nullptr && dgst_len > 0), ERR_LIB_EC,
                       ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  OwnedSig ret(ECDSA_SIG_new());
  KRVN_RAISE_RETURN_IF(!ret, ERR_LIB_EC, ERR_R_ECDSA_LIB, nullptr);
  ret->r = BN_new();
  ret->s = BN_new();
  OwnedCtx ctx(BN_CTX_new_ex(eckey->libctx));
  OwnedBn m(BN_new());
  KRVN_RAISE_RETURN_IF(ret->r == nullptr || ret->s == nullptr || !ctx || !m, ERR_LIB_EC,
                       ERR_R_BN_LIB, nullptr);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  BN_MONT_CTX *mont = EC_GROUP_get_mont_data(group);
  KRVN_RAISE_RETURN_IF(order == nullptr || mont == nullptr, ERR_LIB_EC, ERR_R_EC_LIB, nullptr);
  const int bits = BN_num_bits(order);
  const int cut = 8 * dgst_len > bits ? (bits + 7) / 8 : dgst_len;
  // m < 2^bits < 2n, so one subtraction brings it below n as the masked
  // addition needs; the digest is no secret.
  KRVN_RAISE_RETURN_IF(!krvn_ecdsa_digest_to_bn(m.get(), order, dgst, dgst_len) ||
                           (BN_ucmp(m.get(), order) >= 0 && !BN_usub(m.get(), m.get(), order)),
                       ERR_LIB_EC, ERR_R_BN_LIB, nullptr);
  const bool given = in_kinv != nullptr && in_r != nullptr;
  OwnedBn kinv;
  for (int attempt = 1;; ++attempt) {
    const BIGNUM *use_kinv = in_kinv;
    if (given) {
      KRVN_RAISE_RETURN_IF(BN_copy(ret->r, in_r) == nullptr, ERR_LIB_EC, ERR_R_BN_LIB, nullptr);
    } else {
      BIGNUM *fresh = kinv.release();
      const int set = ecdsa_sign_setup(eckey, ctx.get(), &fresh, &ret->r, dgst, cut,
                                       KRVN_ECDSA_NONCE_RANDOM, nullptr, nullptr, nullptr);
      kinv.reset(fresh);
      KRVN_RAISE_RETURN_IF(!set, ERR_LIB_EC, ERR_R_ECDSA_LIB, nullptr);
      use_kinv = kinv.get();
    }
    KRVN_RAISE_RETURN_IF(!signing_equation(ret->s, ret->r, d, m.get(), use_kinv, order, mont,
                                           ctx.get()),
                         ERR_LIB_EC, ERR_R_BN_LIB, nullptr);
    if (!BN_is_zero(ret->s)) return ret.release();
    KRVN_RAISE_RETURN_IF(given, ERR_LIB_EC, EC_R_NEED_NEW_SETUP_VALUES, nullptr);
    KRVN_RAISE_RETURN_IF(attempt >= kSigningAttempts, ERR_LIB_EC, EC_R_TOO_MANY_RETRIES, nullptr);
  }
}

int krvn_ecdsa_sign_setup(EC_KEY *eckey, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp) {
  const EC_GROUP *group = eckey->group;
  KRVN_RAISE_RETURN_IF(group == nullptr || group->meth->ecdsa_sign_setup == nullptr, ERR_LIB_EC,
                       EC_R_CURVE_DOES_NOT_SUPPORT_ECDSA, 0);
  return group->meth->ecdsa_sign_setup(eckey, ctx_in, kinvp, rp);
}

ECDSA_SIG *krvn_ecdsa_sign_sig(const unsigned char *dgst, int dgst_len, const BIGNUM *in_kinv,
                               const BIGNUM *in_r, EC_KEY *eckey) {
  const EC_GROUP *group = eckey->group;
  KRVN_RAISE_RETURN_IF(group == nullptr || group->meth->ecdsa_sign_sig == nullptr, ERR_LIB_EC,
                       EC_R_CURVE_DOES_NOT_SUPPORT_ECDSA, nullptr);
  return group->meth->ecdsa_sign_sig(dgst, dgst_len, in_kinv, in_r, eckey);
}

// The value's DER form at the start of sig; the value is freed.
static int write_der(ECDSA_SIG *value, unsigned char *sig, unsigned int *siglen) {
  unsigned char *p = sig;
  const int len = value != nullptr ? i2d_ECDSA_SIG(value, &p) : -1;
  ECDSA_SIG_free(value);
  *siglen = len < 0 ? 0 : static_cast<unsigned int>(len);
  return len < 0 ? 0 : 1;
}

int krvn_ecdsa_sign(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
                    unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *r, EC_KEY *eckey) {
  (void)type;
  if (sig == nullptr && (kinv == nullptr || r == nullptr)) {
    *siglen = static_cast<unsigned int>(ECDSA_size(eckey));
    return 1;
  }
  // Nothing would say how much room the signature may take.
  KRVN_RAISE_RETURN_IF(sig == nullptr, ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER, 0);
  return write_der(ECDSA_do_sign_ex(dgst, dlen, kinv, r, eckey), sig, siglen);
}

int krvn_ecdsa_deterministic_sign(const unsigned char *dgst, int dlen, unsigned char *sig,
                                  unsigned int *siglen, EC_KEY *eckey, unsigned int nonce_type,
                                  const char *digestname, KRVN_LIB_CTX *libctx,
                                  const char *propq) {
  KRVN_RAISE_RETURN_IF(sig == nullptr, ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(digestname == nullptr, ERR_LIB_EC, EC_R_INVALID_DIGEST, 0);
  *siglen = 0;
  BIGNUM *kinv = nullptr, *r = nullptr;
  if (!ecdsa_sign_setup(eckey, nullptr, &kinv, &r, dgst, dlen, nonce_type, digestname, libctx,
                        propq))
    return 0;
  // An application's hook is handed the usual form; the built-in one keeps
  // k^-1 at the order's width.
  if (eckey->meth->sign_sig != krvn_ecdsa_sign_sig) bn_correct_top(kinv);
  const int ok = write_der(ECDSA_do_sign_ex(dgst, dlen, kinv, r, eckey), sig, siglen);
  BN_clear_free(kinv);
  BN_clear_free(r);
  return ok;
}

// A table an application built may leave a hook empty: the call then
// fails instead of jumping through null.
ECDSA_SIG *ECDSA_do_sign_ex(const unsigned char *dgst, int dgstlen, const BIGNUM *kinv,
                            const BIGNUM *rp, EC_KEY *eckey) {
  KRVN_RAISE_RETURN_IF(eckey->meth->sign_sig == nullptr, ERR_LIB_EC, EC_R_OPERATION_NOT_SUPPORTED,
                       nullptr);
  return krvn_call(eckey->meth->sign_sig, dgst, dgstlen, kinv, rp, eckey);
}

ECDSA_SIG *ECDSA_do_sign(const unsigned char *dgst, int dgst_len, EC_KEY *eckey) {
  return ECDSA_do_sign_ex(dgst, dgst_len, nullptr, nullptr, eckey);
}

int ECDSA_sign_ex(int type, const unsigned char *dgst, int dgstlen, unsigned char *sig,
                  unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *rp, EC_KEY *eckey) {
  KRVN_RAISE_RETURN_IF(eckey->meth->sign == nullptr, ERR_LIB_EC, EC_R_OPERATION_NOT_SUPPORTED, 0);
  return krvn_call(eckey->meth->sign, type, dgst, dgstlen, sig, siglen, kinv, rp, eckey);
}

int ECDSA_sign(int type, const unsigned char *dgst, int dgstlen, unsigned char *sig,
               unsigned int *siglen, EC_KEY *eckey) {
  return ECDSA_sign_ex(type, dgst, dgstlen, sig, siglen, nullptr, nullptr, eckey);
}

int ECDSA_sign_setup(EC_KEY *eckey, BN_CTX *ctx, BIGNUM **kinv, BIGNUM **rp) {
  KRVN_RAISE_RETURN_IF(eckey->meth->sign_setup == nullptr, ERR_LIB_EC,
                       EC_R_OPERATION_NOT_SUPPORTED, 0);
  return krvn_call(eckey->meth->sign_setup, eckey, ctx, kinv, rp);
}

}  // extern "C"
