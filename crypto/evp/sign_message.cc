// Signing and verifying a message given in pieces. Only a provider's
// method streams; the signature a streamed verification checks reaches
// the provider beforehand as a context parameter.
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

namespace ev = krvn::evp;

// The slot of the running provider method that streams the operation;
// null when none runs or it lacks the slot.
template <class F>
F *streaming_slot(const EVP_PKEY_CTX *ctx, F *EVP_SIGNATURE::*slot) {
  if (ctx->algctx == nullptr) return nullptr;
  return static_cast<const EVP_SIGNATURE *>(ctx->op.method)->*slot;
}

}  // namespace

extern "C" {

int EVP_PKEY_sign_message_update(EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_SIGNMSG, __func__)) return -1;
  auto *update = streaming_slot(ctx, &EVP_SIGNATURE::sign_message_update);
  if (update == nullptr) return ev::not_supported(__func__);
  return krvn_call(update, ctx->algctx, in, inlen);
}

int EVP_PKEY_sign_message_final(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_SIGNMSG, __func__)) return -1;
  auto *final = streaming_slot(ctx, &EVP_SIGNATURE::sign_message_final);
  if (final == nullptr) return ev::not_supported(__func__);
  return krvn_call(final, ctx->algctx, sig, siglen, ev::out_capacity(sig, siglen));
}

int EVP_PKEY_verify_message_update(EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_VERIFYMSG, __func__)) return -1;
  auto *update = streaming_slot(ctx, &EVP_SIGNATURE::verify_message_update);
  if (update == nullptr) return ev::not_supported(__func__);
  return krvn_call(update, ctx->algctx, in, inlen);
}

int EVP_PKEY_verify_message_final(EVP_PKEY_CTX *ctx) {
  if (!ev::is_running(ctx, EVP_PKEY_OP_VERIFYMSG, __func__)) return -1;
  auto *final = streaming_slot(ctx, &EVP_SIGNATURE::verify_message_final);
  if (final == nullptr) return ev::not_supported(__func__);
  return krvn_call(final, ctx->algctx);
}

int EVP_PKEY_CTX_set_signature(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The record only points at the caller's bytes; the provider copies
  // what it keeps.
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_octet_string(KRVN_SIGNATURE_PARAM_SIGNATURE, const_cast<unsigned char *>(sig), siglen),
      KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, params);
}

}  // extern "C"
