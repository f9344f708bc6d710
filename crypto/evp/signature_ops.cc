// The signature operations of a key context: starting sign, verify,
// verify-recover and the two message forms, and the one-shot run calls.
// A provider's method is preferred; a context whose key no provider can
// hold falls back to its legacy method record.
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

namespace ev = krvn::evp;

// Every refusal of an init is recorded under this name, whichever entry
// the caller came through.
constexpr char kInit[] = "evp_pkey_signature_init";

// A method that lists the key types it signs with must list one the
// context answers to; one without a list must answer to the key
// manager's name or to the name the key manager gives signing.
bool serves_key_type(EVP_PKEY_CTX *ctx, const EVP_SIGNATURE *signature) {
  if (signature->query_key_types != nullptr) {
    const char **names = krvn_call(signature->query_key_types);
    for (; names != nullptr && *names != nullptr; ++names)
      if (EVP_PKEY_CTX_is_a(ctx, *names) != 0) return true;
    return false;
  }
  return EVP_SIGNATURE_is_a(signature, EVP_KEYMGMT_get0_name(ctx->keymgmt)) != 0 ||
         EVP_SIGNATURE_is_a(signature, evp_keymgmt_util_query_operation_name(ctx->keymgmt, KRVN_OP_SIGNATURE)) != 0;
}

// The caller's method: its provider must hold the key and the method must
// serve the key's type. On 1 the context's reference on it is taken.
int take_given_method(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *signature, ev::TempKeymgmt &tmp, void **provkey) {
  // Matching a method to a key goes by the key manager's name; a context
  // on the legacy path has none to go by, with a key or without.
  if (ctx->keymgmt == nullptr) return ev::not_supported(kInit);
  KRVN_RAISE_FOR_RETURN_IF(ctx->pkey == nullptr, kInit, ERR_LIB_EVP, EVP_R_NO_KEY_SET, 0);
  *provkey = ev::export_into_provider(ctx, ctx->pkey, signature->prov, tmp);
  if (*provkey == nullptr) return 0;
  KRVN_RAISE_FOR_RETURN_IF(!serves_key_type(ctx, signature), kInit, ERR_LIB_EVP,
                           EVP_R_SIGNATURE_TYPE_AND_KEY_TYPE_INCOMPATIBLE, -2);
  EVP_SIGNATURE_up_ref(signature);
  return 1;
}

enum class Found { provider, legacy, refused };

// The method of the key manager's signing name whose provider can hold
// the key. The error mark set here stays for the legacy path to pop.
Found find_method(EVP_PKEY_CTX *ctx, ev::TempKeymgmt &tmp, EVP_SIGNATURE **method, void **provkey) {
  ERR_set_mark();
  if (ctx->keymgmt == nullptr) return Found::legacy;
  const char *name = ev::usable_operation_name(ctx, KRVN_OP_SIGNATURE, kInit);
  if (name == nullptr) {
    ERR_clear_last_mark();
    return Found::refused;
  }
  if (ev::bind_method(ctx, name, EVP_SIGNATURE_fetch, evp_signature_fetch_from_prov, method, provkey, tmp) !=
      ev::BindEnd::bound)
    return Found::legacy;
  // What the attempts on the way raised is no failure of this init.
  ERR_pop_to_mark();
  return Found::provider;
}

// The context takes over the method's reference and the provider starts
// the operation on the key; any cached distinguishing identifier follows.
int start_provider(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *method, void *provkey, int operation,
                   const KRVN_PARAM params[]) {
  if (!ev::start_op_state(ctx, method, kInit)) return 0;
  KRVN_FUNC_signature_init_fn *init = nullptr;
  switch (operation) {
    case EVP_PKEY_OP_SIGN: init = method->sign_init; break;
    case EVP_PKEY_OP_SIGNMSG: init = method->sign_message_init; break;
    case EVP_PKEY_OP_VERIFY: init = method->verify_init; break;
    case EVP_PKEY_OP_VERIFYMSG: init = method->verify_message_init; break;
    case EVP_PKEY_OP_VERIFYRECOVER: init = method->verify_recover_init; break;
    default: KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR); return 0;
  }
  if (init == nullptr) return ev::not_supported(kInit);
  const int ret = krvn_call(init, ctx->algctx, provkey, params);
  return ret > 0 ? evp_pkey_ctx_use_cached_data(ctx) : ret;
}

// The legacy record serves an operation it can run; its own init, when it
// has one, may still refuse the context. The message forms have no
// legacy counterpart.
int start_legacy(EVP_PKEY_CTX *ctx, int operation) {
  const EVP_PKEY_METHOD *pmeth = ctx->pmeth;
  if (pmeth == nullptr) return ev::not_supported(kInit);
  int (*init)(EVP_PKEY_CTX *) = nullptr;
  switch (operation) {
    case EVP_PKEY_OP_SIGN:
      if (pmeth->sign == nullptr) return ev::not_supported(kInit);
      init = pmeth->sign_init;
      break;
    case EVP_PKEY_OP_VERIFY:
      if (pmeth->verify == nullptr) return ev::not_supported(kInit);
      init = pmeth->verify_init;
      break;
    case EVP_PKEY_OP_VERIFYRECOVER:
      if (pmeth->verify_recover == nullptr) return ev::not_supported(kInit);
      init = pmeth->verify_recover_init;
      break;
    default: KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR); return 0;
  }
  if (init == nullptr) return 1;
  const int ret = krvn_call(init, ctx);
  return ret > 0 ? evp_pkey_ctx_use_cached_data(ctx) : ret;
}

// The provider's method when the operation runs in a provider; null on
// the legacy path.
const EVP_SIGNATURE *running_signature(const EVP_PKEY_CTX *ctx) {
  return ctx->algctx != nullptr ? static_cast<const EVP_SIGNATURE *>(ctx->op.method) : nullptr;
}

}  // namespace

extern "C" {

int evp_pkey_signature_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *signature, int operation, const KRVN_PARAM params[]) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, -1);
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = operation;
  // Holds the key manager the provider key was exported into until the
  // init is over, on every path.
  ev::TempKeymgmt tmp;
  EVP_SIGNATURE *method = nullptr;
  void *provkey = nullptr;
  if (signature != nullptr) {
    const int taken = take_given_method(ctx, signature, tmp, &provkey);
    if (taken <= 0) return ev::abandon_operation(ctx, taken);
    method = signature;
  } else {
    switch (find_method(ctx, tmp, &method, &provkey)) {
      case Found::refused: return ev::abandon_operation(ctx, 0);
      case Found::legacy: {
        ERR_pop_to_mark();
        tmp.reset();
        const int ret = start_legacy(ctx, operation);
        return ret > 0 ? ret : ev::abandon_operation(ctx, ret);
      }
      case Found::provider: break;
    }
  }
  const int ret = start_provider(ctx, method, provkey, operation, params);
  return ret > 0 ? ret : ev::abandon_operation(ctx, ret);
}

int EVP_PKEY_sign_init(EVP_PKEY_CTX *ctx) { return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_SIGN, nullptr); }

int EVP_PKEY_sign_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_SIGN, params);
}

int EVP_PKEY_sign_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, algo, EVP_PKEY_OP_SIGN, params);
}

int EVP_PKEY_sign_message_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, algo, EVP_PKEY_OP_SIGNMSG, params);
}

int EVP_PKEY_verify_init(EVP_PKEY_CTX *ctx) {
  return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_VERIFY, nullptr);
}

int EVP_PKEY_verify_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_VERIFY, params);
}

int EVP_PKEY_verify_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, algo, EVP_PKEY_OP_VERIFY, params);
}

int EVP_PKEY_verify_message_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, algo, EVP_PKEY_OP_VERIFYMSG, params);
}

int EVP_PKEY_verify_recover_init(EVP_PKEY_CTX *ctx) {
  return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_VERIFYRECOVER, nullptr);
}

int EVP_PKEY_verify_recover_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, nullptr, EVP_PKEY_OP_VERIFYRECOVER, params);
}

int EVP_PKEY_verify_recover_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]) {
  return evp_pkey_signature_init(ctx, algo, EVP_PKEY_OP_VERIFYRECOVER, params);
}

int EVP_PKEY_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_SIGN | EVP_PKEY_OP_SIGNMSG, __func__)) return -1;
  if (const EVP_SIGNATURE *s = running_signature(ctx)) {
    if (s->sign == nullptr) return ev::not_supported(__func__);
    return krvn_call(s->sign, ctx->algctx, sig, siglen, ev::out_capacity(sig, siglen), tbs, tbslen);
  }
  if (ctx->pmeth == nullptr || ctx->pmeth->sign == nullptr) return ev::not_supported(__func__);
  if (const auto answer = ev::legacy_output_size_answer(ctx, sig, siglen, __func__)) return *answer;
  return krvn_call(ctx->pmeth->sign, ctx, sig, siglen, tbs, tbslen);
}

int EVP_PKEY_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                    size_t tbslen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_VERIFY | EVP_PKEY_OP_VERIFYMSG, __func__)) return -1;
  if (const EVP_SIGNATURE *s = running_signature(ctx)) {
    if (s->verify == nullptr) return ev::not_supported(__func__);
    return krvn_call(s->verify, ctx->algctx, sig, siglen, tbs, tbslen);
  }
  if (ctx->pmeth == nullptr || ctx->pmeth->verify == nullptr) return ev::not_supported(__func__);
  return krvn_call(ctx->pmeth->verify, ctx, sig, siglen, tbs, tbslen);
}

int EVP_PKEY_verify_recover(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig,
                            size_t siglen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_VERIFYRECOVER, __func__)) return -1;
  if (const EVP_SIGNATURE *s = running_signature(ctx)) {
    if (s->verify_recover == nullptr) return ev::not_supported(__func__);
    return krvn_call(s->verify_recover, ctx->algctx, rout, routlen, ev::out_capacity(rout, routlen), sig, siglen);
  }
  if (ctx->pmeth == nullptr || ctx->pmeth->verify_recover == nullptr) return ev::not_supported(__func__);
  if (const auto answer = ev::legacy_output_size_answer(ctx, rout, routlen, __func__)) return *answer;
  return krvn_call(ctx->pmeth->verify_recover, ctx, rout, routlen, sig, siglen);
}

}  // extern "C"
