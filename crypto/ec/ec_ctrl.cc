// The EC and SM2 settings of a key context: curve and parameter encoding
// for generation, and the cofactor mode and X9.63 key derivation of ECDH.
// Numbered controls go through the context, which translates them for a
// provider; the parameter setters and getters hand one record to the
// operation strictly, so an operation that does not know it answers -2.
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_setters.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

using krvn::pkey_setters::get_one;
using krvn::pkey_setters::set_one;

constexpr int kGenOps = KRVN_PKEY_OP_TYPE_GEN;
constexpr int kDerive = EVP_PKEY_OP_DERIVE;

// Only a pure legacy context of another key type is refused.
int evp_pkey_ctx_getset_ecdh_param_checks(const EVP_PKEY_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & kDerive) == 0, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED,
                       -2);
  return ctx->keymgmt == nullptr && ctx->pmeth != nullptr && ctx->pmeth->pkey_id != EVP_PKEY_EC ? -1 : 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_ec_paramgen_curve_nid(EVP_PKEY_CTX *ctx, int nid) {
  // SM2's curve is served by the SM2 rows of the translation.
  const int keytype = nid == EVP_PKEY_SM2 ? EVP_PKEY_SM2 : EVP_PKEY_EC;
  return EVP_PKEY_CTX_ctrl(ctx, keytype, kGenOps, EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID, nid, nullptr);
}

int EVP_PKEY_CTX_set_ec_param_enc(EVP_PKEY_CTX *ctx, int param_enc) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, kGenOps, EVP_PKEY_CTRL_EC_PARAM_ENC, param_enc, nullptr);
}

int EVP_PKEY_CTX_set_ecdh_cofactor_mode(EVP_PKEY_CTX *ctx, int cofactor_mode) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  // -1 asks for the curve's own default.
  if (cofactor_mode < -1 || cofactor_mode > 1) return -2;
  const int ret = set_one(ctx, KRVN_PARAM_construct_int("ecdh-cofactor-mode", &cofactor_mode));
  if (ret == -2) ERR_raise(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
  return ret;
}

int EVP_PKEY_CTX_get_ecdh_cofactor_mode(EVP_PKEY_CTX *ctx) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  int mode = -1;
  KRVN_PARAM record = KRVN_PARAM_construct_int("ecdh-cofactor-mode", &mode);
  const int ret = get_one(ctx, record);
  KRVN_RAISE_RETURN_IF(ret == -2, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  return ret == 1 && (mode == 0 || mode == 1) ? mode : -1;
}

int EVP_PKEY_CTX_set_ecdh_kdf_type(EVP_PKEY_CTX *ctx, int kdf) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, kDerive, EVP_PKEY_CTRL_EC_KDF_TYPE, kdf, nullptr);
}

int EVP_PKEY_CTX_get_ecdh_kdf_type(EVP_PKEY_CTX *ctx) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, kDerive, EVP_PKEY_CTRL_EC_KDF_TYPE, -2, nullptr);
}

int EVP_PKEY_CTX_set_ecdh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, kDerive, EVP_PKEY_CTRL_EC_KDF_MD, 0, const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_get_ecdh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD **md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, kDerive, EVP_PKEY_CTRL_GET_EC_KDF_MD, 0, md);
}

int EVP_PKEY_CTX_set_ecdh_kdf_outlen(EVP_PKEY_CTX *ctx, int len) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::set_kdf_outlen(ctx, len, __func__);
}

int EVP_PKEY_CTX_get_ecdh_kdf_outlen(EVP_PKEY_CTX *ctx, int *len) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::get_kdf_outlen(ctx, len, -2, __func__);
}

int EVP_PKEY_CTX_set0_ecdh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  // A negative length would describe most of the address space.
  if (len < 0) return -1;
  return krvn::pkey_setters::set0_kdf_ukm(ctx, ukm, len, __func__);
}

int EVP_PKEY_CTX_get0_ecdh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm) {
  if (const int ok = evp_pkey_ctx_getset_ecdh_param_checks(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::get0_kdf_ukm(ctx, ukm, -2, __func__);
}

}  // extern "C"
