// Key encapsulation on a key context, plain or authenticated by a second
// key of the same type. It exists only on the provider path, so an init
// that finds no provider for the key fails instead of falling back.
#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

namespace ev = krvn::evp;

// The provider's name for the variant of encapsulation to run.
constexpr char kKemParamOperation[] = "operation";

// The common path of the four init calls: it binds a provider method to the context's key, exports
// the second key if there is one, starts the operation state and runs the provider's init. A null
// authkey selects the plain form.
int evp_kem_init(EVP_PKEY_CTX *ctx, int operation, const KRVN_PARAM params[], EVP_PKEY *authkey) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->keytype == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  // State left by an earlier operation has to go before this one fills the same context.
  evp_pkey_ctx_free_old_ops(ctx);
  // Recorded early because check_running and EVP_PKEY_CTX_set_kem_op later judge the context by
  // this value.
  ctx->operation = operation;
  if (ctx->pkey == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_KEY_SET);
    return ev::abandon_operation(ctx, 0);
  }
  KRVN_RAISE_RETURN_IF(authkey != nullptr && EVP_PKEY_get_id(authkey) != EVP_PKEY_get_id(ctx->pkey), ERR_LIB_EVP,
                       EVP_R_DIFFERENT_KEY_TYPES, 0);
  const char *name = ev::usable_operation_name(ctx, KRVN_OP_KEM, __func__);
  if (name == nullptr) return ev::abandon_operation(ctx, 0);

  // The attempts' errors stay: with no legacy form to fall back on, they
  // say why the init failed.
  ev::TempKeymgmt tmp;
  EVP_KEM *kem = nullptr;
  void *provkey = nullptr;
  // Only the bound outcome goes on; kem and provkey are used solely after it.
  switch (ev::bind_method(ctx, name, EVP_KEM_fetch, evp_kem_fetch_from_prov, &kem, &provkey, tmp)) {
    case ev::BindEnd::fetch_failed: return ev::abandon_operation(ctx, ev::not_supported(__func__));
    case ev::BindEnd::no_key:
      ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
      return ev::abandon_operation(ctx, 0);
    case ev::BindEnd::bound: break;
  }
  void *provauth = nullptr;
  if (authkey != nullptr) {
    // The provider's init receives both keys in one call, so the second must be exported for the
    // provider already bound to the first.
    provauth = ev::export_beside(ctx, authkey, tmp);
    if (provauth == nullptr) {
      // The method has not yet been handed to the context by start_op_state, so it is released
      // here by hand.
      krvn_pkey_op_method_free(kem);
      ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
      return ev::abandon_operation(ctx, 0);
    }
  }
  if (!ev::start_op_state(ctx, kem, __func__)) return ev::abandon_operation(ctx, 0);
  const bool encapsulating = operation == EVP_PKEY_OP_ENCAPSULATE;
  // The public init calls pass only the two known operations. Without this test any other value
  // would be run as decapsulation, since the choices below look only at encapsulating.
  if (!encapsulating && operation != EVP_PKEY_OP_DECAPSULATE) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
    return ev::abandon_operation(ctx, 0);
  }
  int ret;
  if (authkey != nullptr) {
    KRVN_FUNC_kem_auth_init_fn *init = encapsulating ? kem->auth_encapsulate_init : kem->auth_decapsulate_init;
    // The method rules accept a side without an authenticated init (a count of 2), so a method
    // that works in the plain form can still end here as not supported.
    if (init == nullptr) return ev::abandon_operation(ctx, ev::not_supported(__func__));
    ret = krvn_call(init, ctx->algctx, provkey, provauth, params);
  } else {
    KRVN_FUNC_kem_init_fn *init = encapsulating ? kem->encapsulate_init : kem->decapsulate_init;
    if (init == nullptr) return ev::abandon_operation(ctx, ev::not_supported(__func__));
    ret = krvn_call(init, ctx->algctx, provkey, params);
  }
  // Any positive provider result becomes 1, so 5 is reported as 1; 0 or a negative value goes to
  // abandon_operation.
  return ret > 0 ? 1 : ev::abandon_operation(ctx, ret);
}

// The run calls' checks of the context: the operation it was started for,
// on a provider's state.
int check_running(const EVP_PKEY_CTX *ctx, int operation, const char *func) {
  // The function name comes from the caller, so that the error is raised under the public call's
  // name. The context must already be known to be non-null.
  KRVN_RAISE_FOR_RETURN_IF(ctx->operation != operation, func, ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, -1);
  if (ctx->algctx == nullptr) return ev::not_supported(func);
  return 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_encapsulate_init(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_kem_init(ctx, EVP_PKEY_OP_ENCAPSULATE, params, nullptr);
}

int EVP_PKEY_auth_encapsulate_init(EVP_PKEY_CTX *ctx, EVP_PKEY *authpriv, const KRVN_PARAM params[]) {
  // Refused here because evp_kem_init reads a null key as a request for the plain form; passing it
  // on would quietly drop the authentication the caller asked for.
  if (authpriv == nullptr) return 0;
  return evp_kem_init(ctx, EVP_PKEY_OP_ENCAPSULATE, params, authpriv);
}

int EVP_PKEY_decapsulate_init(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_kem_init(ctx, EVP_PKEY_OP_DECAPSULATE, params, nullptr);
}

int EVP_PKEY_auth_decapsulate_init(EVP_PKEY_CTX *ctx, EVP_PKEY *authpub, const KRVN_PARAM params[]) {
  // As for encapsulation, a null key must not turn into an unauthenticated init.
  if (authpub == nullptr) return 0;
  return evp_kem_init(ctx, EVP_PKEY_OP_DECAPSULATE, params, authpub);
}

int EVP_PKEY_encapsulate(EVP_PKEY_CTX *ctx, unsigned char *wrappedkey, size_t *wrappedkeylen, unsigned char *genkey,
                         size_t *genkeylen) {
  if (ctx == nullptr) return 0;
  const int running = check_running(ctx, EVP_PKEY_OP_ENCAPSULATE, __func__);
  if (running <= 0) return running;
  // A wrapped key is only made together with its secret.
  if (wrappedkey != nullptr && genkey == nullptr) return 0;
  // The cast relies on check_running having matched the operation, which evp_kem_init sets for KEM
  // methods.
  auto *kem = static_cast<EVP_KEM *>(ctx->op.method);
  // A null wrappedkey gets this far and is left for the provider to interpret; its return value is
  // passed on unchanged.
  return krvn_call(kem->encapsulate, ctx->algctx, wrappedkey, wrappedkeylen, genkey, genkeylen);
}

int EVP_PKEY_decapsulate(EVP_PKEY_CTX *ctx, unsigned char *unwrapped, size_t *unwrappedlen,
                         const unsigned char *wrapped, size_t wrappedlen) {
  // Empty input is refused before the provider sees it. A null output buffer is allowed as long as
  // there is a length pointer to report through; with both null there is nowhere to put a result.
  if (ctx == nullptr || wrapped == nullptr || wrappedlen == 0 || (unwrapped == nullptr && unwrappedlen == nullptr))
    return 0;
  const int running = check_running(ctx, EVP_PKEY_OP_DECAPSULATE, __func__);
  if (running <= 0) return running;
  auto *kem = static_cast<EVP_KEM *>(ctx->op.method);
  return krvn_call(kem->decapsulate, ctx->algctx, unwrapped, unwrappedlen, wrapped, wrappedlen);
}

int EVP_PKEY_CTX_set_kem_op(EVP_PKEY_CTX *ctx, const char *op) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || op == nullptr, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
  // The operation is set by the init calls, so one of them must come first; a context on another
  // kind of operation gets -2, distinct from the 0 for null arguments.
  KRVN_RAISE_RETURN_IF(!krvn_pkey_op_is_kem(ctx->operation), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  // The const_cast is there only because the parameter constructor takes a non-const pointer.
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(kKemParamOperation, const_cast<char *>(op), 0),
                               KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, params);
}

}  // extern "C"
