// The verification context's default policy check: the policy tree over
// the built chain, kept on the context, and its verdict reported through
// the context's callback.
#include "include/internal/x509_cert.h"
#include "include/internal/x509_policy.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// Reports 42 for each certificate whose policy extensions are invalid.
int report_invalid(X509_STORE_CTX *ctx) {
  int found = 0;
  for (int i = 0; i < sk_X509_num(ctx->chain); i++) {
    X509 *x = sk_X509_value(ctx->chain, i);
    if (x == nullptr || (x->ex_flags & EXFLAG_INVALID_POLICY) == 0) continue;
    ++found;
    if (krvn_x509_report_cert_error(ctx, x, i, X509_V_ERR_INVALID_POLICY_EXTENSION) == 0) return 0;
  }
  if (found == 0) {
    ERR_raise(ERR_LIB_X509, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" int krvn_x509_check_policy(X509_STORE_CTX *ctx) {
  // A CRL issuer's chain answers only for the CRL, not for the policies
  // the caller asked of its own chain.
  if (ctx->parent != nullptr) return 1;
  // The key a bare trust anchor signed with stands at the top of the path
  // as an anchor the tree does not read.
  if (ctx->bare_ta_signed != 0 && sk_X509_push(ctx->chain, nullptr) == 0) {
    ERR_raise(ERR_LIB_X509, ERR_R_CRYPTO_LIB);
    ctx->error = X509_V_ERR_OUT_OF_MEM;
    return -1;
  }
  X509_policy_tree_free(ctx->tree);
  ctx->tree = nullptr;
  int explicit_policy = 0;
  const int ret = X509_policy_check(&ctx->tree, &explicit_policy, ctx->chain, ctx->param->policies, ctx->param->flags);
  ctx->explicit_policy = explicit_policy;
  if (ctx->bare_ta_signed != 0) sk_X509_pop(ctx->chain);

  switch (ret) {
    case X509_PCY_TREE_INTERNAL:
      ERR_raise(ERR_LIB_X509, ERR_R_X509_LIB);
      ctx->error = X509_V_ERR_OUT_OF_MEM;
      return -1;
    case X509_PCY_TREE_INVALID:
      return report_invalid(ctx);
    case X509_PCY_TREE_FAILURE:
      ctx->current_cert = nullptr;
      ctx->error = X509_V_ERR_NO_EXPLICIT_POLICY;
      return krvn_call(ctx->verify_cb, 0, ctx);
    case X509_PCY_TREE_VALID:
      break;
    default:
      ERR_raise(ERR_LIB_X509, ERR_R_INTERNAL_ERROR);
      return 0;
  }
  if ((ctx->param->flags & X509_V_FLAG_NOTIFY_POLICY) != 0) {
    // An error the callback accepted earlier stays recorded: the
    // notification does not clear it.
    ctx->current_cert = nullptr;
    if (krvn_call(ctx->verify_cb, 2, ctx) == 0) return 0;
  }
  return 1;
}
