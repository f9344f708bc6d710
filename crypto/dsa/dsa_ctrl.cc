// The DSA parameter-generation settings of a key context: sizes, digest,
// method, index and seed as parameter records, and the digest object as
// the numbered control the context translates for a provider.
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_setters.h"
#include "include/korvane/dsa.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

using krvn::pkey_setters::set_one;

// A legacy method of another key type cannot take DSA settings, even
// beside a key manager.
int dsa_paramgen_check(const EVP_PKEY_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & KRVN_PKEY_OP_TYPE_GEN) == 0, ERR_LIB_EVP,
                       EVP_R_COMMAND_NOT_SUPPORTED, -2);
  return ctx->pmeth != nullptr && ctx->pmeth->pkey_id != EVP_PKEY_DSA ? -1 : 1;
}

int set_paramgen(EVP_PKEY_CTX *ctx, KRVN_PARAM record) {
  if (const int ok = dsa_paramgen_check(ctx); ok <= 0) return ok;
  return set_one(ctx, record, false);
}

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_dsa_paramgen_bits(EVP_PKEY_CTX *ctx, int nbits) {
  size_t bits = static_cast<size_t>(nbits);
  return set_paramgen(ctx, KRVN_PARAM_construct_size_t("pbits", &bits));
}

int EVP_PKEY_CTX_set_dsa_paramgen_q_bits(EVP_PKEY_CTX *ctx, int qbits) {
  size_t bits = static_cast<size_t>(qbits);
  return set_paramgen(ctx, KRVN_PARAM_construct_size_t("qbits", &bits));
}

int EVP_PKEY_CTX_set_dsa_paramgen_md_props(EVP_PKEY_CTX *ctx, const char *md_name, const char *md_properties) {
  if (const int ok = dsa_paramgen_check(ctx); ok <= 0) return ok;
  KRVN_PARAM params[3] = {KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(md_name), 0),
                          KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  if (md_properties != nullptr)
    params[1] = KRVN_PARAM_construct_utf8_string("properties", const_cast<char *>(md_properties), 0);
  return EVP_PKEY_CTX_set_params(ctx, params);
}

int EVP_PKEY_CTX_set_dsa_paramgen_type(EVP_PKEY_CTX *ctx, const char *name) {
  return set_paramgen(ctx, KRVN_PARAM_construct_utf8_string("type", const_cast<char *>(name), 0));
}

int EVP_PKEY_CTX_set_dsa_paramgen_gindex(EVP_PKEY_CTX *ctx, int gindex) {
  return set_paramgen(ctx, KRVN_PARAM_construct_int("gindex", &gindex));
}

int EVP_PKEY_CTX_set_dsa_paramgen_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen) {
  return set_paramgen(ctx, KRVN_PARAM_construct_octet_string("seed", const_cast<unsigned char *>(seed), seedlen));
}

int EVP_PKEY_CTX_set_dsa_paramgen_md(EVP_PKEY_CTX *ctx, const EVP_MD *md) {
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DSA_PARAMGEN_MD, 0,
                           const_cast<EVP_MD *>(md));
}

}  // extern "C"
