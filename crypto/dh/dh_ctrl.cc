// The DH and DHX settings of a key context: parameter generation, the
// padding of the shared secret and the X9.42 key derivation. Numbered
// controls go through the context, which translates them for a provider;
// the parameter setters hand one record to the operation strictly, so an
// operation that does not know it answers -2.
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_setters.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

using krvn::pkey_setters::set_one;

constexpr int kGenOps = KRVN_PKEY_OP_TYPE_GEN;
constexpr int kDerive = EVP_PKEY_OP_DERIVE;

// A legacy context answers only for DH or DHX; a key manager decides for
// itself.
int dh_keytype_check(const EVP_PKEY_CTX *ctx) {
  if (ctx->keymgmt != nullptr) return 1;
  const int id = ctx->pmeth != nullptr ? ctx->pmeth->pkey_id : EVP_PKEY_NONE;
  return id == EVP_PKEY_DH || id == EVP_PKEY_DHX ? 1 : -1;
}

int dh_paramgen_check(const EVP_PKEY_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & kGenOps) == 0, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED,
                       -2);
  return dh_keytype_check(ctx);
}

int dh_param_derive_check(const EVP_PKEY_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & kDerive) == 0, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED,
                       -2);
  return dh_keytype_check(ctx);
}

// The DH and DHX records share every control and the translation has rows
// for both, so a control wrapper names the context's own key type: neither
// kind of context refuses a setting the other takes.
int dh_gen_ctrl(EVP_PKEY_CTX *ctx, int optype, int cmd, int p1) {
  if (ctx != nullptr) {
    if (const int ok = dh_keytype_check(ctx); ok <= 0) return ok;
  }
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, p1, nullptr);
}

int set_paramgen(EVP_PKEY_CTX *ctx, KRVN_PARAM record) {
  if (const int ok = dh_paramgen_check(ctx); ok <= 0) return ok;
  return set_one(ctx, record);
}

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_dh_paramgen_generator(EVP_PKEY_CTX *ctx, int gen) {
  return set_paramgen(ctx, KRVN_PARAM_construct_int("safeprime-generator", &gen));
}

int EVP_PKEY_CTX_set_dh_paramgen_gindex(EVP_PKEY_CTX *ctx, int gindex) {
  return set_paramgen(ctx, KRVN_PARAM_construct_int("gindex", &gindex));
}

int EVP_PKEY_CTX_set_dh_paramgen_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen) {
  return set_paramgen(ctx, KRVN_PARAM_construct_octet_string("seed", const_cast<unsigned char *>(seed), seedlen));
}

int EVP_PKEY_CTX_set_dh_paramgen_prime_len(EVP_PKEY_CTX *ctx, int pbits) {
  size_t bits = static_cast<size_t>(pbits);
  return set_paramgen(ctx, KRVN_PARAM_construct_size_t("pbits", &bits));
}

int EVP_PKEY_CTX_set_dh_paramgen_subprime_len(EVP_PKEY_CTX *ctx, int qbits) {
  size_t bits = static_cast<size_t>(qbits);
  return set_paramgen(ctx, KRVN_PARAM_construct_size_t("qbits", &bits));
}

int EVP_PKEY_CTX_set_dh_paramgen_type(EVP_PKEY_CTX *ctx, int type) {
  return dh_gen_ctrl(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_PARAMGEN_TYPE, type);
}

int EVP_PKEY_CTX_set_dh_rfc5114(EVP_PKEY_CTX *ctx, int gen) {
  return dh_gen_ctrl(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_RFC5114, gen);
}

int EVP_PKEY_CTX_set_dhx_rfc5114(EVP_PKEY_CTX *ctx, int gen) { return EVP_PKEY_CTX_set_dh_rfc5114(ctx, gen); }

int EVP_PKEY_CTX_set_dh_nid(EVP_PKEY_CTX *ctx, int nid) {
  return dh_gen_ctrl(ctx, kGenOps, EVP_PKEY_CTRL_DH_NID, nid);
}

int EVP_PKEY_CTX_set_dh_pad(EVP_PKEY_CTX *ctx, int pad) {
  // Any key manager or legacy method may take the padding choice.
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & kDerive) == 0, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED,
                       -2);
  unsigned int value = static_cast<unsigned int>(pad);
  return set_one(ctx, KRVN_PARAM_construct_uint("pad", &value));
}

int EVP_PKEY_CTX_set_dh_kdf_type(EVP_PKEY_CTX *ctx, int kdf) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_DH_KDF_TYPE, kdf, nullptr);
}

int EVP_PKEY_CTX_get_dh_kdf_type(EVP_PKEY_CTX *ctx) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_DH_KDF_TYPE, -2, nullptr);
}

int EVP_PKEY_CTX_set0_dh_kdf_oid(EVP_PKEY_CTX *ctx, ASN1_OBJECT *oid) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_DH_KDF_OID, 0, oid);
}

int EVP_PKEY_CTX_get0_dh_kdf_oid(EVP_PKEY_CTX *ctx, ASN1_OBJECT **oid) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_GET_DH_KDF_OID, 0, oid);
}

int EVP_PKEY_CTX_set_dh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_DH_KDF_MD, 0, const_cast<EVP_MD *>(md));
}

int EVP_PKEY_CTX_get_dh_kdf_md(EVP_PKEY_CTX *ctx, const EVP_MD **md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DHX, kDerive, EVP_PKEY_CTRL_GET_DH_KDF_MD, 0, md);
}

int EVP_PKEY_CTX_set_dh_kdf_outlen(EVP_PKEY_CTX *ctx, int len) {
  if (const int ok = dh_param_derive_check(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::set_kdf_outlen(ctx, len, __func__);
}

int EVP_PKEY_CTX_get_dh_kdf_outlen(EVP_PKEY_CTX *ctx, int *len) {
  if (const int ok = dh_param_derive_check(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::get_kdf_outlen(ctx, len, -1, __func__);
}

int EVP_PKEY_CTX_set0_dh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len) {
  if (len < 0) return -1;
  if (const int ok = dh_param_derive_check(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::set0_kdf_ukm(ctx, ukm, len, __func__);
}

int EVP_PKEY_CTX_get0_dh_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm) {
  if (const int ok = dh_param_derive_check(ctx); ok <= 0) return ok;
  return krvn::pkey_setters::get0_kdf_ukm(ctx, ukm, -1, __func__);
}

}  // extern "C"
