// A key context configured: parameter arrays, numbered and text controls,
// and the distinguishing identifier kept for the next operation. Provider
// operations take parameters, legacy methods controls; the bridge turns
// one into the other where the caller speaks the wrong one.
#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/provider.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// The operation method of a running provider operation of one of the four
// method kinds; null for the generation kind and without operation.
const KRVN_PKEY_OP_METHOD *op_method(const EVP_PKEY_CTX *ctx) {
  const int32_t op = ctx->operation;
  if (krvn_pkey_op_is_derive(op) || krvn_pkey_op_is_sig(op) || krvn_pkey_op_is_crypt(op) || krvn_pkey_op_is_kem(op))
    return ctx->op.method;
  return nullptr;
}

// A parameter call of the running provider operation: the key manager's
// generation function, or the operation method's; 0 when it has none.
template <class P, class GenFn, class OpFn>
int provider_params(EVP_PKEY_CTX *ctx, P *params, GenFn *EVP_KEYMGMT::*gen_fn,
                    int (*gen_call)(const EVP_KEYMGMT *, void *, P *), OpFn *KRVN_PKEY_OP_METHOD::*op_fn) {
  if (krvn_pkey_op_is_gen(ctx->operation)) {
    if (ctx->keymgmt == nullptr || ctx->keymgmt->*gen_fn == nullptr) return 0;
    return gen_call(ctx->keymgmt, ctx->op.genctx, params);
  }
  const KRVN_PKEY_OP_METHOD *m = op_method(ctx);
  if (m == nullptr || m->*op_fn == nullptr) return 0;
  return krvn_call(m->*op_fn, ctx->algctx, params);
}

// The settable or gettable list of the running operation: its method's,
// or the key manager's generation list.
template <class OpList, class GenList>
const KRVN_PARAM *param_list(const EVP_PKEY_CTX *ctx, OpList KRVN_PKEY_OP_METHOD::*op_list,
                             GenList EVP_KEYMGMT::*gen_list) {
  if (const KRVN_PKEY_OP_METHOD *m = op_method(ctx); m != nullptr) {
    if (m->*op_list == nullptr) return nullptr;
    return krvn_call(m->*op_list, ctx->algctx, krvn_provider_ctx(m->prov));
  }
  if (krvn_pkey_op_is_gen(ctx->operation) && ctx->keymgmt != nullptr && ctx->keymgmt->*gen_list != nullptr)
    return krvn_call(ctx->keymgmt->*gen_list, ctx->op.genctx, krvn_provider_ctx(ctx->keymgmt->prov));
  return nullptr;
}

// Whether every record of params is in the list a context with a key
// manager accepts.
bool all_known(const EVP_PKEY_CTX *ctx, const KRVN_PARAM *params, const KRVN_PARAM *known) {
  if (ctx->keymgmt == nullptr) return true;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p)
    if (KRVN_PARAM_locate_const(known, p->key) == nullptr) return false;
  return true;
}

bool is_distid(const char *name) {
  return name != nullptr && (std::strcmp(name, "distid") == 0 || std::strcmp(name, "hexdistid") == 0);
}

// A control is first offered to the cache: -2 is a control the cache does
// not keep, and its errors go. Otherwise the cache's answer stands when it
// failed or when no operation exists yet to pass it on to; *done says so.
int try_cache(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, const char *name, const void *data, size_t len,
              bool *done) {
  ERR_set_mark();
  const int ret = evp_pkey_ctx_store_cached_data(ctx, keytype, optype, cmd, name, data, len);
  if (ret == -2) {
    ERR_pop_to_mark();
    *done = false;
    return ret;
  }
  ERR_clear_last_mark();
  *done = ret <= 0 || ctx->operation == EVP_PKEY_OP_UNDEFINED;
  return ret;
}

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_params(EVP_PKEY_CTX *ctx, const KRVN_PARAM *params) {
  if (evp_pkey_ctx_state(ctx) != KRVN_PKEY_STATE_PROVIDER) return evp_pkey_ctx_set_params_to_ctrl(ctx, params);
  return provider_params(ctx, params, &EVP_KEYMGMT::gen_set_params, evp_keymgmt_gen_set_params,
                         &KRVN_PKEY_OP_METHOD::set_ctx_params);
}

int EVP_PKEY_CTX_get_params(EVP_PKEY_CTX *ctx, KRVN_PARAM *params) {
  if (evp_pkey_ctx_state(ctx) != KRVN_PKEY_STATE_PROVIDER) return evp_pkey_ctx_get_params_to_ctrl(ctx, params);
  return provider_params(ctx, params, &EVP_KEYMGMT::gen_get_params, evp_keymgmt_gen_get_params,
                         &KRVN_PKEY_OP_METHOD::get_ctx_params);
}

const KRVN_PARAM *EVP_PKEY_CTX_gettable_params(const EVP_PKEY_CTX *ctx) {
  return param_list(ctx, &KRVN_PKEY_OP_METHOD::gettable_ctx_params, &EVP_KEYMGMT::gen_gettable_params);
}

const KRVN_PARAM *EVP_PKEY_CTX_settable_params(const EVP_PKEY_CTX *ctx) {
  return param_list(ctx, &KRVN_PKEY_OP_METHOD::settable_ctx_params, &EVP_KEYMGMT::gen_settable_params);
}

// Nothing is set unless the context knows every key: a provider would
// pass over the unknown ones in silence.
int evp_pkey_ctx_set_params_strict(EVP_PKEY_CTX *ctx, KRVN_PARAM *params) {
  if (ctx == nullptr || params == nullptr) return 0;
  if (!all_known(ctx, params, EVP_PKEY_CTX_settable_params(ctx))) return -2;
  return EVP_PKEY_CTX_set_params(ctx, params);
}

int evp_pkey_ctx_get_params_strict(EVP_PKEY_CTX *ctx, KRVN_PARAM *params) {
  if (ctx == nullptr || params == nullptr) return 0;
  if (!all_known(ctx, params, EVP_PKEY_CTX_gettable_params(ctx))) return -2;
  return EVP_PKEY_CTX_get_params(ctx, params);
}

int evp_pkey_ctx_ctrl_int(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2) {
  // A method that customises digests takes controls before its operation.
  if (ctx->pmeth == nullptr || ctx->pmeth->digest_custom == nullptr) {
    KRVN_RAISE_RETURN_IF(ctx->operation == EVP_PKEY_OP_UNDEFINED, ERR_LIB_EVP, EVP_R_NO_OPERATION_SET, -1);
    KRVN_RAISE_RETURN_IF(optype != -1 && (ctx->operation & optype) == 0, ERR_LIB_EVP, EVP_R_INVALID_OPERATION, -1);
  }
  if (evp_pkey_ctx_state(ctx) == KRVN_PKEY_STATE_PROVIDER)
    return evp_pkey_ctx_ctrl_to_param(ctx, keytype, optype, cmd, p1, p2);
  KRVN_RAISE_RETURN_IF(ctx->pmeth == nullptr || ctx->pmeth->ctrl == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED,
                       -2);
  if (keytype != -1 && ctx->pmeth->pkey_id != keytype) return -1;
  const int ret = krvn_call(ctx->pmeth->ctrl, ctx, cmd, p1, p2);
  if (ret == -2) ERR_raise(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED);
  return ret;
}

int EVP_PKEY_CTX_ctrl(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  KRVN_RAISE_RETURN_IF(cmd == EVP_PKEY_CTRL_SET1_ID && p1 < 0, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  bool done = false;
  // Only control 15 is cached, and its integer is the identifier's length.
  const int cached = try_cache(ctx, keytype, optype, cmd, nullptr, p2, static_cast<size_t>(p1), &done);
  if (done) return cached;
  return evp_pkey_ctx_ctrl_int(ctx, keytype, optype, cmd, p1, p2);
}

int EVP_PKEY_CTX_ctrl_uint64(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, uint64_t value) {
  return EVP_PKEY_CTX_ctrl(ctx, keytype, optype, cmd, 0, &value);
}

int evp_pkey_ctx_ctrl_str_int(EVP_PKEY_CTX *ctx, const char *name, const char *value) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (evp_pkey_ctx_state(ctx) == KRVN_PKEY_STATE_PROVIDER) return evp_pkey_ctx_ctrl_str_to_param(ctx, name, value);
  KRVN_RAISE_RETURN_IF(ctx->pmeth == nullptr || ctx->pmeth->ctrl_str == nullptr, ERR_LIB_EVP,
                       EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (std::strcmp(name, "digest") == 0)
    return EVP_PKEY_CTX_md(ctx, KRVN_PKEY_OP_TYPE_NOGEN, EVP_PKEY_CTRL_MD, value);
  return krvn_call(ctx->pmeth->ctrl_str, ctx, name, value);
}

int EVP_PKEY_CTX_ctrl_str(EVP_PKEY_CTX *ctx, const char *name, const char *value) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  KRVN_RAISE_RETURN_IF(name == nullptr || value == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  bool done = false;
  // A cached text keeps its terminating zero, so that it is text again
  // when it is applied.
  const int cached = try_cache(ctx, -1, -1, -1, name, value, std::strlen(value) + 1, &done);
  if (done) return cached;
  return evp_pkey_ctx_ctrl_str_int(ctx, name, value);
}

int EVP_PKEY_CTX_md(EVP_PKEY_CTX *ctx, int optype, int cmd, const char *md) {
  const EVP_MD *m = md != nullptr ? EVP_get_digestbyname(md) : nullptr;
  KRVN_RAISE_RETURN_IF(m == nullptr, ERR_LIB_EVP, EVP_R_INVALID_DIGEST, 0);
  return EVP_PKEY_CTX_ctrl(ctx, -1, optype, cmd, 0, const_cast<EVP_MD *>(m));
}

int EVP_PKEY_CTX_str2ctrl(EVP_PKEY_CTX *ctx, int cmd, const char *str) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->ctrl == nullptr, ERR_LIB_EVP,
                       EVP_R_COMMAND_NOT_SUPPORTED, -2);
  KRVN_RAISE_RETURN_IF(str == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  const size_t len = std::strlen(str);
  if (len > INT_MAX) return -1;
  return krvn_call(ctx->pmeth->ctrl, ctx, cmd, static_cast<int>(len), const_cast<char *>(str));
}

int EVP_PKEY_CTX_hex2ctrl(EVP_PKEY_CTX *ctx, int cmd, const char *hex) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->ctrl == nullptr, ERR_LIB_EVP,
                       EVP_R_COMMAND_NOT_SUPPORTED, -2);
  KRVN_RAISE_RETURN_IF(hex == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  long binlen = 0;
  unsigned char *bin = KORVANE_hexstr2buf(hex, &binlen);
  if (bin == nullptr) return 0;
  const int ret = binlen <= INT_MAX ? krvn_call(ctx->pmeth->ctrl, ctx, cmd, static_cast<int>(binlen), bin) : -1;
  KRVN_free(bin);
  return ret;
}

int EVP_PKEY_CTX_set1_id(EVP_PKEY_CTX *ctx, const void *id, int len) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_SET1_ID, len, const_cast<void *>(id));
}

int EVP_PKEY_CTX_get1_id(EVP_PKEY_CTX *ctx, void *id) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_GET1_ID, 0, id);
}

int EVP_PKEY_CTX_get1_id_len(EVP_PKEY_CTX *ctx, size_t *id_len) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_GET1_ID_LEN, 0, id_len);
}

int evp_pkey_ctx_store_cached_data(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, const char *name,
                                   const void *data, size_t data_len) {
  const bool cacheable = (cmd == -1 && is_distid(name)) || cmd == EVP_PKEY_CTRL_SET1_ID;
  KRVN_RAISE_RETURN_IF(!cacheable, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (keytype != -1) {
    if (evp_pkey_ctx_state(ctx) == KRVN_PKEY_STATE_PROVIDER) {
      KRVN_RAISE_RETURN_IF(ctx->keymgmt == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
      KRVN_RAISE_RETURN_IF(EVP_KEYMGMT_is_a(ctx->keymgmt, evp_pkey_type2name(keytype)) == 0, ERR_LIB_EVP,
                           EVP_R_INVALID_OPERATION, -1);
    } else {
      KRVN_RAISE_RETURN_IF(ctx->pmeth == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
      KRVN_RAISE_RETURN_IF(EVP_PKEY_type(ctx->pmeth->pkey_id) != EVP_PKEY_type(keytype), ERR_LIB_EVP,
                           EVP_R_INVALID_OPERATION, -1);
    }
  }
  KRVN_RAISE_RETURN_IF(optype != -1 && (ctx->operation & optype) == 0, ERR_LIB_EVP, EVP_R_INVALID_OPERATION, -1);

  KRVN_free(ctx->cached_id_name);
  KRVN_free(ctx->cached_id);
  ctx->cached_id_name = nullptr;
  ctx->cached_id = nullptr;
  ctx->cached_id_len = 0;
  ctx->cached_id_set = 0;
  if (name != nullptr && (ctx->cached_id_name = KRVN_strdup(name)) == nullptr) return 0;
  if (data_len != 0) {
    // A length the record cannot hold is no identifier anyone has.
    KRVN_RAISE_RETURN_IF(data_len > UINT32_MAX, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
    ctx->cached_id = static_cast<unsigned char *>(KRVN_memdup(data, data_len));
    if (ctx->cached_id == nullptr) return 0;
  }
  ctx->cached_id_len = static_cast<uint32_t>(data_len);
  ctx->cached_id_set = 1;
  return 1;
}

int evp_pkey_ctx_use_cached_data(EVP_PKEY_CTX *ctx) {
  if (ctx->cached_id_set == 0) return 1;
  if (ctx->cached_id_name != nullptr)
    return evp_pkey_ctx_ctrl_str_int(ctx, ctx->cached_id_name, reinterpret_cast<const char *>(ctx->cached_id));
  return evp_pkey_ctx_ctrl_int(ctx, -1, ctx->operation, EVP_PKEY_CTRL_SET1_ID, static_cast<int>(ctx->cached_id_len),
                               ctx->cached_id);
}

}  // extern "C"
