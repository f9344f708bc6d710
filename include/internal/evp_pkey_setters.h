// The typed key-context setters' shared steps: one value handed to a key
// context either as one parameter record or as the equivalent numbered
// control, and the one-record set and get the modules' setters build on.
#ifndef QUORIX_INTERNAL_EVP_PKEY_SETTERS_H
#define QUORIX_INTERNAL_EVP_PKEY_SETTERS_H

#include <cstdint>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

extern "C" {

// Each answers -2 ("command not supported") for a null context or one whose
// operation is outside optype; otherwise the control's or the parameter
// setter's answer.
int evp_pkey_ctx_set1_octet_string(EVP_PKEY_CTX *ctx, int use_ctrl, const char *param, int optype, int cmd,
                                   const unsigned char *data, int datalen);
int evp_pkey_ctx_set_md(EVP_PKEY_CTX *ctx, const EVP_MD *md, int use_ctrl, const char *param, int optype, int cmd);
int evp_pkey_ctx_set_uint64(EVP_PKEY_CTX *ctx, const char *param, int optype, int cmd, uint64_t value);
}

namespace krvn::pkey_setters {

// Whether the context's operation runs in a provider; otherwise a value
// travels as a numbered control.
inline bool provided(const EVP_PKEY_CTX *ctx) { return evp_pkey_ctx_state(ctx) == KRVN_PKEY_STATE_PROVIDER; }

// One record, set strictly (an operation that does not list it answers -2)
// or plainly.
inline int set_one(EVP_PKEY_CTX *ctx, KRVN_PARAM record, bool strict = true) {
  KRVN_PARAM params[2] = {record, KRVN_PARAM_construct_end()};
  return strict ? evp_pkey_ctx_set_params_strict(ctx, params) : EVP_PKEY_CTX_set_params(ctx, params);
}

// One record read back into `record`, whose return size then tells what
// the operation answered.
inline int get_one(EVP_PKEY_CTX *ctx, KRVN_PARAM &record, bool strict = true) {
  KRVN_PARAM params[2] = {record, KRVN_PARAM_construct_end()};
  const int ret = strict ? evp_pkey_ctx_get_params_strict(ctx, params) : EVP_PKEY_CTX_get_params(ctx, params);
  record = params[0];
  return ret;
}

// The derivation output length and user keying material that DH and ECDH
// contexts share, after the module's own context check. A -2 from the
// operation is recorded against func; the getters then answer `unsupported`.
// A set0 of the material frees it once the operation has taken its copy.
int set_kdf_outlen(EVP_PKEY_CTX *ctx, int len, const char *func);
int get_kdf_outlen(EVP_PKEY_CTX *ctx, int *len, int unsupported, const char *func);
int set0_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char *ukm, int len, const char *func);
int get0_kdf_ukm(EVP_PKEY_CTX *ctx, unsigned char **ukm, int unsupported, const char *func);

}  // namespace krvn::pkey_setters

#endif
