// MAC contexts: one running computation inside a provider implementation,
// its parameters and sizes, the two finals and the one-shot.
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/evp/evp_method_ctx.h"
#include "crypto/evp/mac_local.h"
#include "include/internal/err.h"
#include "include/internal/provider.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// A size the implementation reports, 0 when it reports none. The
// context's own answer is asked for first, the method's only when the
// implementation has no context answers.
size_t get_size_t_ctx_param(EVP_MAC_CTX *ctx, const char *name) {
  // Without an implementation context there is nothing to ask, and the answer is the same 0 as for
  // an unreported size.
  if (ctx->algctx == nullptr) return 0;
  // Starts at 0 so that an implementation which succeeds but does not know the parameter also
  // yields 0.
  size_t sz = 0;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(name, &sz), KRVN_PARAM_construct_end()};
  int ok = 0;
  // The choice depends on which function exists, not on whether it succeeds: a failing
  // get_ctx_params gives 0 and get_params is not tried.
  if (ctx->meth->get_ctx_params != nullptr)
    ok = krvn_call(ctx->meth->get_ctx_params, ctx->algctx, params);
  else if (ctx->meth->get_params != nullptr)
    ok = krvn_call(ctx->meth->get_params, params);
  else
    return 0;
  return ok != 0 ? sz : 0;
}

// Shared end of EVP_MAC_final, EVP_MAC_finalXOF and the one-shot. With a null out it only reports
// the size; otherwise it checks the buffer, switches on extendable output if asked, and runs the
// implementation's final. Returns 0 on its own failures, else what the implementation returned.
int evp_mac_final(EVP_MAC_CTX *ctx, int xof, unsigned char *out, size_t *outl, size_t outsize) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->meth == nullptr, ERR_LIB_EVP, EVP_R_INVALID_NULL_ALGORITHM, 0);
  KRVN_RAISE_RETURN_IF(ctx->meth->final == nullptr, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  const size_t macsize = get_size_t_ctx_param(ctx, KRVN_MAC_PARAM_SIZE);
  // A size query returns before the implementation's final is reached, so the computation can
  // still be finished afterwards; q_mac_run relies on this.
  if (out == nullptr) {
    KRVN_RAISE_RETURN_IF(outl == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
    *outl = macsize;
    return 1;
  }
  // Checked before final runs, so a short buffer costs nothing but the call. With a reported size
  // of 32, an outsize of 16 fails here and the caller may retry with a larger buffer.
  KRVN_RAISE_RETURN_IF(outsize < macsize, ERR_LIB_EVP, EVP_R_BUFFER_TOO_SMALL, 0);
  if (xof != 0 && ctx->meth->set_ctx_params != nullptr) {
    int one = 1;
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_int(KRVN_MAC_PARAM_XOF, &one), KRVN_PARAM_construct_end()};
    // The parameter has to reach the implementation before final, because final produces the
    // output. Zero and negative results both count as failure.
    KRVN_RAISE_RETURN_IF(krvn_call(ctx->meth->set_ctx_params, ctx->algctx, params) <= 0, ERR_LIB_EVP,
                         EVP_R_SETTING_XOF_FAILED, 0);
  }
  // Stays 0 if final fails without setting it, so outl then receives 0 and not a stale value.
  size_t len = 0;
  const int ret = krvn_call(ctx->meth->final, ctx->algctx, out, &len, outsize);
  if (outl != nullptr) *outl = len;
  return ret;
}

// The settable name a sub-algorithm is passed under: "digest" or
// "cipher", whichever the method takes (null for neither).
const char *subalg_param_name(const EVP_MAC *mac) {
  const KRVN_PARAM *settable = EVP_MAC_settable_ctx_params(mac);
  // Digest is looked for first, so a method that lists both names gets the sub-algorithm as its
  // digest.
  if (KRVN_PARAM_locate_const(settable, KRVN_MAC_PARAM_DIGEST) != nullptr) return KRVN_MAC_PARAM_DIGEST;
  if (KRVN_PARAM_locate_const(settable, KRVN_MAC_PARAM_CIPHER) != nullptr) return KRVN_MAC_PARAM_CIPHER;
  return nullptr;
}

// Init, update and the finals of the one-shot on a fresh context; the
// result as EVP_Q_mac returns it.
unsigned char *q_mac_run(EVP_MAC_CTX *ctx, const KRVN_PARAM *subalg, const KRVN_PARAM *params,
                         const unsigned char *key, size_t keylen, const unsigned char *data, size_t datalen,
                         unsigned char *out, size_t outsize, size_t *outlen) {
  const EVP_MAC *mac = ctx->meth;
  // The sub-algorithm goes in before the caller's parameters and both before init, so that the
  // digest or cipher is chosen when the key arrives. A digest or cipher in params comes later than
  // subalg.
  if (mac->set_ctx_params != nullptr && (krvn_call(mac->set_ctx_params, ctx->algctx, subalg) == 0 ||
                                         krvn_call(mac->set_ctx_params, ctx->algctx, params) == 0))
    return nullptr;
  if (krvn_call(mac->init, ctx->algctx, key, keylen, params) == 0 ||
      krvn_call(mac->update, ctx->algctx, data, datalen) == 0)
    return nullptr;
  size_t len = 0;
  // With an output buffer this is the real final. With a null out it just stores the size in len,
  // and the real final follows below.
  if (evp_mac_final(ctx, 0, out, &len, outsize) == 0) return nullptr;
  unsigned char *res = out;
  if (res == nullptr) {
    // The caller takes over this buffer and has to free it. If the size is reported as 32, len is
    // 32, 32 bytes are allocated and the second final gets 32 as its limit.
    res = static_cast<unsigned char *>(KRVN_malloc(len));
    if (res == nullptr) return nullptr;
    if (evp_mac_final(ctx, 0, res, nullptr, len) == 0) {
      // Wiped before release, since a failed final may have left part of a result in it.
      KRVN_clear_free(res, len);
      return nullptr;
    }
  }
  // Written on success alone; on the failure paths it keeps the 0 that EVP_Q_mac stored.
  if (outlen != nullptr) *outlen = len;
  return res;
}

}  // namespace

extern "C" {

// The context takes its own reference through EVP_MAC_up_ref, so the caller still has to free the
// one it holds, as EVP_Q_mac does.
EVP_MAC_CTX *EVP_MAC_CTX_new(EVP_MAC *mac) {
  return krvn::evp::provider_ctx_new<EVP_MAC_CTX, EVP_MAC, EVP_MAC_up_ref>(mac, false);
}

void EVP_MAC_CTX_free(EVP_MAC_CTX *ctx) { krvn::evp::provider_ctx_free<EVP_MAC_CTX, EVP_MAC, EVP_MAC_free>(ctx); }

EVP_MAC_CTX *EVP_MAC_CTX_dup(const EVP_MAC_CTX *src) {
  return krvn::evp::provider_ctx_dup<EVP_MAC_CTX, EVP_MAC, EVP_MAC_up_ref, EVP_MAC_CTX_free>(src);
}

// The pointer is borrowed from the context: no reference is added, so take one with EVP_MAC_up_ref
// to keep it beyond the context.
EVP_MAC *EVP_MAC_CTX_get0_mac(EVP_MAC_CTX *ctx) { return ctx->meth; }

int EVP_MAC_CTX_get_params(EVP_MAC_CTX *ctx, KRVN_PARAM *params) {
  return krvn::evp::provider_ctx_get_params(ctx, params);
}

int EVP_MAC_CTX_set_params(EVP_MAC_CTX *ctx, const KRVN_PARAM *params) {
  return krvn::evp::provider_ctx_set_params(ctx, params);
}

// The member pointer tells the shared helper which of the method's list functions to call; the
// settable variant differs in that argument alone.
const KRVN_PARAM *EVP_MAC_CTX_gettable_params(EVP_MAC_CTX *ctx) {
  return krvn::evp::provider_ctx_param_list(ctx, &EVP_MAC::gettable_ctx_params);
}

const KRVN_PARAM *EVP_MAC_CTX_settable_params(EVP_MAC_CTX *ctx) {
  return krvn::evp::provider_ctx_param_list(ctx, &EVP_MAC::settable_ctx_params);
}

size_t EVP_MAC_CTX_get_mac_size(EVP_MAC_CTX *ctx) { return get_size_t_ctx_param(ctx, KRVN_MAC_PARAM_SIZE); }
size_t EVP_MAC_CTX_get_block_size(EVP_MAC_CTX *ctx) {
  return get_size_t_ctx_param(ctx, KRVN_MAC_PARAM_BLOCK_SIZE);
}

// Calls init without testing it, which holds because take_functions accepts no method that lacks
// init, update or final. The context itself must not be null.
int EVP_MAC_init(EVP_MAC_CTX *ctx, const unsigned char *key, size_t keylen, const KRVN_PARAM *params) {
  return krvn_call(ctx->meth->init, ctx->algctx, key, keylen, params);
}

int EVP_MAC_update(EVP_MAC_CTX *ctx, const unsigned char *data, size_t datalen) {
  return krvn_call(ctx->meth->update, ctx->algctx, data, datalen);
}

int EVP_MAC_final(EVP_MAC_CTX *ctx, unsigned char *out, size_t *outl, size_t outsize) {
  return evp_mac_final(ctx, 0, out, outl, outsize);
}

int EVP_MAC_finalXOF(EVP_MAC_CTX *ctx, unsigned char *out, size_t outsize) {
  // The null outl means that a null out is an error here and not a size query, so the caller must
  // already know how much output it wants.
  return evp_mac_final(ctx, 1, out, nullptr, outsize);
}

// Runs fetch, context, init, update and final in one call. The result is out itself, or a new
// buffer the caller must free when out is null; null means failure. The fetched method and the
// context are both released before returning.
unsigned char *EVP_Q_mac(KRVN_LIB_CTX *libctx, const char *name, const char *propq, const char *subalg,
                         const KRVN_PARAM *params, const void *key, size_t keylen, const unsigned char *data,
                         size_t datalen, unsigned char *out, size_t outsize, size_t *outlen) {
  EVP_MAC *mac = EVP_MAC_fetch(libctx, name, propq);
  // Both entries start as terminators, so without a sub-algorithm the list is valid and empty;
  // with one, entry 0 is replaced and entry 1 still ends it.
  KRVN_PARAM subalg_param[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  // Done before the fetch is checked, so that each failure leaves a length of 0.
  if (outlen != nullptr) *outlen = 0;
  if (mac == nullptr) return nullptr;
  if (subalg != nullptr) {
    const char *param_name = subalg_param_name(mac);
    if (param_name == nullptr) {
      ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
      EVP_MAC_free(mac);
      return nullptr;
    }
    // The parameter refers to the caller's string, which outlives the run below. The cast is there
    // for the constructor's signature.
    subalg_param[0] = KRVN_PARAM_construct_utf8_string(param_name, const_cast<char *>(subalg), 0);
  }
  // A zero-length key still needs an address for the implementation.
  if (key == nullptr && keylen == 0) key = data;
  unsigned char *res = nullptr;
  if (EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac); ctx != nullptr) {
    res = q_mac_run(ctx, subalg_param, params, static_cast<const unsigned char *>(key), keylen, data, datalen, out,
                    outsize, outlen);
    // Drops the context's reference; the one from the fetch is dropped separately, also when no
    // context could be made.
    EVP_MAC_CTX_free(ctx);
  }
  EVP_MAC_free(mac);
  return res;
}

}  // extern "C"
